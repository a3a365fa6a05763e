// search_nonce_parallel: the nonce search of rilo/pow/nonce_search.hpp spread over threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "rilo/common/types.hpp"
#include "rilo/pow/nonce_search.hpp"

namespace rilo::node {

// Nonces a search thread takes at a time: a few milliseconds of work on one core, so once a
// qualifying nonce is found the other threads end within about that.
inline constexpr std::uint64_t SEARCH_CHUNK_NONCES = 64;

// pow::search_nonce over `threads` threads: the caller and threads - 1 of its own, all ended
// before it returns. The range is cut into chunks of SEARCH_CHUNK_NONCES taken in increasing
// order by whichever thread is free; after a find no chunk above it is started and the ones
// below are finished, so unless stopped the answer is search_nonce's (the lowest qualifying
// nonce, whatever the thread count). `tried` counts every evaluation, those past the found
// nonce too; with no find and no stop it is the whole range. `stop` is polled between batches
// by every thread; once raised the call returns any qualifying nonce found so far (not
// necessarily the lowest), or nothing. threads <= 1, or a range of one chunk, is exactly
// search_nonce. A failure of one thread (one that cannot start, a scratchpad that cannot be
// allocated) ends the others and is rethrown here.
pow::NonceSearchOutcome search_nonce_parallel(ByteView pow_input, std::uint64_t difficulty,
                                              std::uint64_t start_nonce, std::uint64_t max_count,
                                              std::size_t threads,
                                              const std::atomic<bool>* stop = nullptr);

}  // namespace rilo::node
