// The miner loop.
//
// mine_one_block_sync (a NodeShared member, miner.cpp): timestamp = now; copy the mempool;
// build the candidate on the committed state for miner_address; search the nonce on the
// blocking pool with no lock held (the first qualifying nonce from 0, exactly as a one-by-one
// search would find it); hand the block to acceptance; on "stored" announce it on the gossip
// channel and return it. Failures: the assembly error's text, the search task's failure
// description, "mined block became stale" (the tip reached its height meanwhile), or the
// acceptance refusal text.
//
// run_miner_loop never returns. Each successful cycle prints
//   "[miner] mined block height={} tip={} burned={} mempool={}"
// to standard output (the chain_info members "height", "tipHash", "totalBurnedPulse",
// "mempoolCount" as JSON text), then waits until one pace after the previous cycle's tick
// (pace 0 counts as 1 second); when a cycle overran the pace the next starts at once and the
// schedule restarts from then. A failed cycle prints "[miner] warning: {text}" to standard
// error and waits MINER_RETRY_DELAY before the next.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>

#include "node/shared.hpp"

namespace rilo::node {

inline constexpr std::chrono::seconds MINER_RETRY_DELAY{2};

boost::asio::awaitable<void> run_miner_loop(std::shared_ptr<NodeShared> shared,
                                            std::uint64_t block_pace_secs,
                                            boost::asio::any_io_executor blocking);

// The loop with its timing and output made explicit (tests use short paces). Stops after
// `max_cycles` cycles when given.
struct MinerSchedule {
  std::chrono::steady_clock::duration pace;
  std::chrono::steady_clock::duration retry_delay;
};
struct MinerOutput {
  std::ostream& out;
  std::ostream& err;
};
boost::asio::awaitable<void> run_miner_cycles(std::shared_ptr<NodeShared> shared,
                                              MinerSchedule schedule,
                                              boost::asio::any_io_executor blocking,
                                              MinerOutput output,
                                              std::optional<std::uint64_t> max_cycles);

// The proof-of-work search: puts into the header the first nonce, counting up from the
// header's own, whose work hash meets the header's difficulty, and sets the block's pow_hash
// and hash for it. Blocking (run it on the blocking pool).
void seal_block(state::Block& block);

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

// The pace of block_pace_secs: at least one second.
std::chrono::seconds miner_pace(std::uint64_t block_pace_secs);

}  // namespace rilo::node
