#include "node/parallel_search.hpp"

#include <algorithm>
#include <limits>
#include <vector>

#include "node/joined_threads.hpp"

namespace rilo::node {

namespace {

constexpr std::uint64_t NOTHING_FOUND = std::numeric_limits<std::uint64_t>::max();

// What the search threads share: the range, the next chunk to take and the lowest find.
struct SharedSearch {
  ByteView input;
  std::uint64_t difficulty = 0;
  std::uint64_t start = 0;
  std::uint64_t range = 0;
  std::uint64_t chunks = 0;
  const std::atomic<bool>* stop = nullptr;
  std::atomic<std::uint64_t> next_chunk{0};
  std::atomic<std::uint64_t> lowest_found{NOTHING_FOUND};  // as an offset from start
  std::atomic<bool> failed{false};

  bool stopped() const {
    return failed.load(std::memory_order_relaxed) ||
           (stop != nullptr && stop->load(std::memory_order_relaxed));
  }
  void found_at(std::uint64_t offset) {
    std::uint64_t seen = lowest_found.load();
    while (offset < seen && !lowest_found.compare_exchange_weak(seen, offset)) {
    }
  }
};

// One thread's share: chunks in increasing order until none is left, the next lies above a
// find, or the search is stopped. Chunks are taken in increasing order by every thread, so a
// thread's own find also ends its share.
pow::NonceSearchOutcome search_chunks(SharedSearch& shared) {
  pow::NonceSearchOutcome mine;
  while (!shared.stopped()) {
    const std::uint64_t chunk = shared.next_chunk.fetch_add(1, std::memory_order_relaxed);
    if (chunk >= shared.chunks) break;
    const std::uint64_t offset = chunk * SEARCH_CHUNK_NONCES;
    if (offset > shared.lowest_found.load()) break;
    const std::uint64_t count = std::min(SEARCH_CHUNK_NONCES, shared.range - offset);
    const pow::NonceSearchOutcome outcome = pow::search_nonce(
        shared.input, shared.difficulty, shared.start + offset, count, shared.stop);
    mine.tried += outcome.tried;
    if (outcome.found) {
      shared.found_at(outcome.found->nonce - shared.start);
      mine.found = outcome.found;
      break;
    }
  }
  return mine;
}

}  // namespace

pow::NonceSearchOutcome search_nonce_parallel(ByteView pow_input, std::uint64_t difficulty,
                                              std::uint64_t start_nonce, std::uint64_t max_count,
                                              std::size_t threads, const std::atomic<bool>* stop) {
  const std::uint64_t range = pow::nonce_search_range(start_nonce, max_count);
  const std::uint64_t chunks =
      range / SEARCH_CHUNK_NONCES + (range % SEARCH_CHUNK_NONCES != 0 ? 1 : 0);
  threads = static_cast<std::size_t>(std::min<std::uint64_t>(threads, chunks));
  if (threads <= 1) return pow::search_nonce(pow_input, difficulty, start_nonce, max_count, stop);

  SharedSearch shared;
  shared.input = pow_input;
  shared.difficulty = difficulty;
  shared.start = start_nonce;
  shared.range = range;
  shared.chunks = chunks;
  shared.stop = stop;
  std::vector<pow::NonceSearchOutcome> shares(threads);
  run_joined(
      threads, [&](std::size_t index) { shares[index] = search_chunks(shared); }, shared.failed);

  pow::NonceSearchOutcome total;
  for (const pow::NonceSearchOutcome& share : shares) {
    total.tried += share.tried;
    if (share.found && (!total.found || share.found->nonce < total.found->nonce))
      total.found = share.found;
  }
  return total;
}

}  // namespace rilo::node
