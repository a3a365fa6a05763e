#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>

#include "node/node.hpp"
#include "node/search_interrupt.hpp"

namespace rilo::node {

inline constexpr std::chrono::seconds MINER_RETRY_DELAY{2};
// While the store cannot write, the wait after each failed cycle doubles up to this.
inline constexpr std::chrono::seconds MINER_MAX_STORE_RETRY_DELAY{32};
// How long a mining node with bootnodes and an empty store waits for a first sync round.
inline constexpr std::chrono::seconds INITIAL_SYNC_WAIT{10};

// The miner loop; never returns. Each cycle is Node::mine_and_accept_block. A stored block
// prints "[miner] mined block height={} tip={} burned={} mempool={}" to standard output (the
// chain_info members "height", "tipHash", "totalBurnedPulse", "mempoolCount" as JSON text),
// then waits until one pace (miner_pace) after the previous cycle's tick (pace_after_success).
// A failed cycle prints "[miner] warning: {text}" to standard error and waits
// MINER_RETRY_DELAY. While the store cannot write (Node::store_writes_failing), a row of
// failed cycles prints the line of its first one only, and the wait doubles with each, up to
// MINER_MAX_STORE_RETRY_DELAY (store_retry_after). With `wait_for_sync` the first cycle waits for
// Node::wait_for_first_sync (at most INITIAL_SYNC_WAIT), so a node joining a network does not mine
// its own first block. The searches run on `blocking` (in the program, the runtime's search
// thread).
boost::asio::awaitable<void> run_miner_loop(std::shared_ptr<Node> node,
                                            std::uint64_t block_pace_secs,
                                            boost::asio::any_io_executor blocking,
                                            bool wait_for_sync = false);

// The loop with its timing and output made explicit (tests use short paces). Stops after
// `max_cycles` cycles when given.
struct MinerSchedule {
  std::chrono::steady_clock::duration pace;
  std::chrono::steady_clock::duration retry_delay;
  std::chrono::steady_clock::duration max_store_retry_delay = MINER_MAX_STORE_RETRY_DELAY;
};
struct MinerOutput {
  std::ostream& out;
  std::ostream& err;
};
boost::asio::awaitable<void> run_miner_cycles(std::shared_ptr<Node> node, MinerSchedule schedule,
                                              boost::asio::any_io_executor blocking,
                                              MinerOutput output,
                                              std::optional<std::uint64_t> max_cycles);

// The proof-of-work search: puts into the header the first nonce, counting up from the
// header's own, whose work hash meets the header's difficulty, and sets the block's pow_hash
// and hash for it. Blocking (run it on the blocking pool).
void seal_block(state::Block& block);
// The same search on `threads` threads (search_nonce_parallel), given up as soon as
// `interrupt` says the candidate is out of date: false, and the block's nonce and hashes may be
// anything then. The nonce found does not depend on the thread count.
bool seal_block_unless_interrupted(state::Block& block, SearchInterrupt& interrupt,
                                   std::size_t threads = 1);

// The schedule after a successful cycle that started at tick `tick`: the next cycle may
// start at tick + pace; when that moment has passed already the schedule restarts from `now`
// (missed ticks are not made up). `sleep` says whether to wait until next_tick.
struct PaceStep {
  std::chrono::steady_clock::time_point next_tick;
  bool sleep;
};
PaceStep pace_after_success(std::chrono::steady_clock::time_point tick,
                            std::chrono::steady_clock::duration pace,
                            std::chrono::steady_clock::time_point now);

// The wait after a failed cycle while the store cannot write, `previous` being the wait after
// the failure before it in the same row (none: the first): retry_delay first, then doubling up
// to max_store_retry_delay.
std::chrono::steady_clock::duration store_retry_after(
    const MinerSchedule& schedule, std::optional<std::chrono::steady_clock::duration> previous);

// The pace of block_pace_secs: at least one second.
std::chrono::seconds miner_pace(std::uint64_t block_pace_secs);

}  // namespace rilo::node
