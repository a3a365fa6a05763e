#include "node/miner.hpp"

#include <iostream>
#include <stdexcept>
#include <string>

#include "node/metrics.hpp"
#include "node/parallel_search.hpp"
#include "rilo/state/candidate.hpp"
#include "rilo/wire/hex.hpp"
#include "runtime/task.hpp"

namespace rilo::node {

namespace asio = boost::asio;

namespace {

// Nonces tried per search call; the search resumes after them until one qualifies.
constexpr std::uint64_t NONCE_BATCH = 1u << 16;
// Nonces per call of an interruptible search on one thread: the pace rule is looked at between
// calls (the tip rule stops a call itself, through the flag).
constexpr std::uint64_t INTERRUPTIBLE_BATCH = 1u << 10;
// The same per thread when there are several: a call ends only once every thread has finished
// its last chunk, so on a busy machine one descheduled thread idles the others; longer calls
// (a quarter of a second) make that rarer.
constexpr std::uint64_t INTERRUPTIBLE_BATCH_PER_THREAD = 1u << 13;

std::string member_text(const wire::json::Value& info, const char* name) {
  const wire::json::Value* v = info.find(name);
  return v ? wire::json::to_compact(*v) : "null";
}

std::string mined_line(const wire::json::Value& info) {
  return "[miner] mined block height=" + member_text(info, "height") +
         " tip=" + member_text(info, "tipHash") +
         " burned=" + member_text(info, "totalBurnedPulse") +
         " mempool=" + member_text(info, "mempoolCount");
}

void write_line(std::ostream& os, const std::string& line) {
  os << line + "\n" << std::flush;  // one write per line: lines from tasks never interleave
}

}  // namespace

namespace {

// Searches in batches of `batch` nonces on `threads` threads until one qualifies (true) or
// `interrupt` says stop (false); throws when the nonce space runs out.
bool search_in_batches(state::Block& block, std::uint64_t batch, SearchInterrupt* interrupt,
                       std::size_t threads) {
  const Bytes input = block.header.pow_input_bytes();
  std::uint64_t start = block.header.nonce;
  for (;;) {
    if (interrupt && interrupt->poll()) return false;
    const std::uint64_t room = UINT64_MAX - start;
    const std::uint64_t count = room < batch ? room + 1 : batch;
    auto outcome = search_nonce_parallel(input, block.header.difficulty, start, count, threads,
                                         interrupt ? interrupt->flag() : nullptr);
    metrics().record_miner_attempts(outcome.tried);
    if (outcome.found) {
      block.header.nonce = outcome.found->nonce;
      block.pow_hash = wire::to_hex(outcome.found->pow_hash);
      block.hash = block.header.block_hash_hex();
      return true;
    }
    if (room < batch && !(interrupt && interrupt->poll()))
      throw std::runtime_error("nonce space exhausted");
    start += count;  // covered in full: nothing qualified and nothing stopped the call
  }
}

}  // namespace

void seal_block(state::Block& block) {
  (void)search_in_batches(block, NONCE_BATCH, nullptr, 1);
}

bool seal_block_unless_interrupted(state::Block& block, SearchInterrupt& interrupt,
                                   std::size_t threads) {
  if (threads <= 1) return search_in_batches(block, INTERRUPTIBLE_BATCH, &interrupt, 1);
  return search_in_batches(block, INTERRUPTIBLE_BATCH_PER_THREAD * threads, &interrupt, threads);
}

PaceStep pace_after_success(std::chrono::steady_clock::time_point tick,
                            std::chrono::steady_clock::duration pace,
                            std::chrono::steady_clock::time_point now) {
  const auto next = tick + pace;
  if (now < next) return {next, true};
  return {now, false};
}

std::chrono::steady_clock::duration store_retry_after(
    const MinerSchedule& schedule, std::optional<std::chrono::steady_clock::duration> previous) {
  if (!previous) return std::min(schedule.retry_delay, schedule.max_store_retry_delay);
  return std::min(2 * *previous, schedule.max_store_retry_delay);
}

std::chrono::seconds miner_pace(std::uint64_t block_pace_secs) {
  return std::chrono::seconds(block_pace_secs == 0 ? 1 : block_pace_secs);
}

asio::awaitable<void> run_miner_cycles(std::shared_ptr<Node> node, MinerSchedule schedule,
                                       asio::any_io_executor blocking, MinerOutput output,
                                       std::optional<std::uint64_t> max_cycles) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point next_tick = Clock::now();
  // The wait after the last failed cycle of a row while the store cannot write.
  std::optional<Clock::duration> store_wait;
  for (std::uint64_t cycle = 0; !max_cycles || cycle < *max_cycles; ++cycle) {
    auto mined = co_await node->mine_and_accept_block(blocking, schedule.pace);
    if (!mined.ok() && co_await node->store_writes_failing()) {
      // Mining on cannot help a store that cannot write: one line, and longer waits.
      if (!store_wait) write_line(output.err, "[miner] warning: " + mined.error());
      store_wait = store_retry_after(schedule, store_wait);
      co_await runtime::sleep_for(*store_wait);
      next_tick = Clock::now();
      continue;
    }
    store_wait.reset();
    if (mined.ok()) {
      write_line(output.out, mined_line(co_await node->chain_info()));
      const PaceStep step = pace_after_success(next_tick, schedule.pace, Clock::now());
      next_tick = step.next_tick;
      if (step.sleep) co_await runtime::sleep_until(next_tick);
    } else {
      write_line(output.err, "[miner] warning: " + mined.error());
      co_await runtime::sleep_for(schedule.retry_delay);
      next_tick = Clock::now();
    }
  }
}

asio::awaitable<void> run_miner_loop(std::shared_ptr<Node> node, std::uint64_t block_pace_secs,
                                     asio::any_io_executor blocking, bool wait_for_sync) {
  if (wait_for_sync) co_await node->wait_for_first_sync(INITIAL_SYNC_WAIT);
  co_await run_miner_cycles(std::move(node), {miner_pace(block_pace_secs), MINER_RETRY_DELAY},
                            std::move(blocking), {std::cout, std::cerr}, std::nullopt);
}

}  // namespace rilo::node
