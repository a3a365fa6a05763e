#include "rilo/pow/nonce_search.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>

#include "rilo/crypto/keccak.hpp"
#include "rilo/crypto/keccak_x4.hpp"
#include "rilo/pow/rx_pow.hpp"
#include "rilo/pow/target.hpp"
#include "rx_pow_lanes.hpp"
#include "rx_pow_overlap_pipeline.hpp"

namespace rilo::pow {

namespace {

using detail::SEARCH_LANES;

void batch_tails(PowKernel kernel, const Hash32* seeds, Hash32* tails, std::uint64_t* pads) {
  switch (kernel) {
    case PowKernel::Portable:
      // Two lanes at a time: enough to overlap the scalar chains, and their two scratchpads
      // (512 KiB) stay in a mid-level cache that four would overflow on some processors.
      for (std::size_t n = 0; n < SEARCH_LANES; n += 2) {
        detail::tails_portable<2>(seeds + n, tails + n, pads);
      }
      return;
    case PowKernel::Vector:
      return detail::tails_vector_baseline(seeds, tails, pads);
    case PowKernel::Avx2:
      return detail::tails_vector_avx2(seeds, tails, pads);
    case PowKernel::Avx512:
      return detail::tails_vector_avx512(seeds, tails, pads);
    case PowKernel::Avx2Overlap:
      break;  // a pipeline (OverlapPipeline), not a batch at a time
  }
}

// The work hashes of a full batch: the final digests four side by side.
std::array<Hash32, SEARCH_LANES> batch_hashes(const Hash32 (&seeds)[SEARCH_LANES],
                                              const Hash32 (&tails)[SEARCH_LANES]) {
  static_assert(SEARCH_LANES % 4 == 0);
  std::array<Hash32, SEARCH_LANES> hashes;
  for (std::size_t group = 0; group < SEARCH_LANES; group += 4) {
    std::array<std::array<std::uint8_t, 64>, 4> finals;
    std::array<ByteView, 4> inputs;
    for (std::size_t i = 0; i < 4; ++i) {
      const std::size_t lane = group + i;
      std::copy(seeds[lane].begin(), seeds[lane].end(), finals[i].begin());
      std::copy(tails[lane].begin(), tails[lane].end(), finals[i].begin() + 32);
      inputs[i] = finals[i];
    }
    const std::array<Hash32, 4> four = crypto::sha3_256_x4(inputs);
    std::copy(four.begin(), four.end(), hashes.begin() + group);
  }
  return hashes;
}

// Nonces first .. first + lanes - 1 (lanes <= SEARCH_LANES) with their seeds and tails.
struct Batch {
  std::uint64_t first = 0;
  std::size_t lanes = 0;
  Hash32 seeds[SEARCH_LANES];
  Hash32 tails[SEARCH_LANES];
};

void make_seeds(Batch& batch, const crypto::Sha3_256& absorbed_input) {
  for (std::size_t i = 0; i < batch.lanes; ++i) {
    batch.seeds[i] = detail::seed_from_absorbed(absorbed_input, batch.first + i);
  }
}

// Work hashes of a batch whose tails are known: a full batch four side by side, a short one (the
// end of a range) one by one.
std::array<Hash32, SEARCH_LANES> batch_work_hashes(const Batch& batch) {
  if (batch.lanes == SEARCH_LANES) return batch_hashes(batch.seeds, batch.tails);
  std::array<Hash32, SEARCH_LANES> hashes{};
  for (std::size_t i = 0; i < batch.lanes; ++i) {
    hashes[i] = detail::work_hash(batch.seeds[i], batch.tails[i]);
  }
  return hashes;
}

// The tails of a batch with a kernel that takes one at a time; a short batch one by one.
void batch_tails_now(PowKernel kernel, Batch& batch, std::uint64_t* pads) {
  if (batch.lanes == SEARCH_LANES) return batch_tails(kernel, batch.seeds, batch.tails, pads);
  for (std::size_t i = 0; i < batch.lanes; ++i) {
    detail::tails_portable<1>(&batch.seeds[i], &batch.tails[i], pads);
  }
}

// Checks a batch with known tails in nonce order, so the first qualifying nonce wins; counts
// what it covers into `outcome`. True when one qualified.
bool settle(const Batch& batch, const Hash32& target, NonceSearchOutcome& outcome) {
  const std::array<Hash32, SEARCH_LANES> hashes = batch_work_hashes(batch);
  for (std::size_t i = 0; i < batch.lanes; ++i) {
    if (hash_meets_target(hashes[i], target)) {
      outcome.found = FoundNonce{batch.first + i, hashes[i]};
      outcome.tried += i + 1;
      return true;
    }
  }
  outcome.tried += batch.lanes;
  return false;
}

}  // namespace

std::uint64_t nonce_search_range(std::uint64_t start_nonce, std::uint64_t max_count) {
  if (max_count == 0) return 0;
  return std::min(max_count - 1, std::numeric_limits<std::uint64_t>::max() - start_nonce) + 1;
}

bool pow_kernel_supported(PowKernel kernel) {
  switch (kernel) {
    case PowKernel::Portable:
    case PowKernel::Vector:
      return true;
    case PowKernel::Avx2:
    case PowKernel::Avx2Overlap:
      return detail::cpu_has_avx2();
    case PowKernel::Avx512:
      return detail::cpu_has_avx512();
  }
  return false;
}

namespace {

// The shortest of a few timings of two batches with `kernel`, after a warm-up batch. The
// shortest, since a busy neighbour on a shared processor only ever makes a timing longer.
std::chrono::steady_clock::duration shortest_timing(PowKernel kernel) {
  const std::uint8_t probe_input[] = {'r', 'i', 'l', 'o'};
  constexpr std::uint64_t NEVER = std::numeric_limits<std::uint64_t>::max();
  (void)search_nonce_with(kernel, probe_input, NEVER, 0, SEARCH_LANES);
  auto shortest = std::chrono::steady_clock::duration::max();
  for (int timing = 0; timing < 3; ++timing) {
    const auto begin = std::chrono::steady_clock::now();
    (void)search_nonce_with(kernel, probe_input, NEVER, 0, 2 * SEARCH_LANES);
    shortest = std::min(shortest, std::chrono::steady_clock::now() - begin);
  }
  return shortest;
}

// Times each supported kernel and keeps the fastest: wide registers do not pay on every
// processor (some split 256-bit operations in two halves).
PowKernel measure_fastest_kernel() {
  PowKernel fastest = PowKernel::Portable;
  auto fastest_time = std::chrono::steady_clock::duration::max();
  for (PowKernel kernel : ALL_POW_KERNELS) {
    if (!pow_kernel_supported(kernel)) continue;
    const auto elapsed = shortest_timing(kernel);
    if (elapsed < fastest_time) {
      fastest = kernel;
      fastest_time = elapsed;
    }
  }
  return fastest;
}

}  // namespace

PowKernel best_pow_kernel() {
  static const PowKernel best = measure_fastest_kernel();
  return best;
}

std::string_view pow_kernel_name(PowKernel kernel) {
  switch (kernel) {
    case PowKernel::Portable:
      return "portable";
    case PowKernel::Vector:
      return "vector";
    case PowKernel::Avx2:
      return "avx2";
    case PowKernel::Avx512:
      return "avx512";
    case PowKernel::Avx2Overlap:
      return "avx2_overlap";
  }
  return "unknown";
}

NonceSearchOutcome search_nonce(ByteView pow_input, std::uint64_t difficulty,
                                std::uint64_t start_nonce, std::uint64_t max_count,
                                const std::atomic<bool>* stop) {
  return search_nonce_with(best_pow_kernel(), pow_input, difficulty, start_nonce, max_count, stop);
}

NonceSearchOutcome search_nonce_with(PowKernel kernel, ByteView pow_input, std::uint64_t difficulty,
                                     std::uint64_t start_nonce, std::uint64_t max_count,
                                     const std::atomic<bool>* stop) {
  if (!pow_kernel_supported(kernel)) kernel = PowKernel::Portable;
  const Hash32 target = difficulty_to_target(difficulty);
  // The input is absorbed once; each nonce forks the hasher.
  crypto::Sha3_256 absorbed_input;
  absorbed_input.update(pow_input);

  NonceSearchOutcome outcome;
  std::uint64_t remaining = nonce_search_range(start_nonce, max_count);
  std::uint64_t* pads = detail::thread_scratchpads(SEARCH_LANES);
  // With the overlapped kernel a full batch is finished by the next one, so `under_way` waits
  // for its tails while `current` starts.
  const bool overlapped = kernel == PowKernel::Avx2Overlap;
  detail::OverlapPipeline pipeline(pads);
  Batch current;
  Batch under_way;
  current.first = start_nonce;
  while (remaining > 0) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) break;
    current.lanes = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, SEARCH_LANES));
    make_seeds(current, absorbed_input);
    if (overlapped && current.lanes == SEARCH_LANES) {
      if (pipeline.push(current.seeds, under_way.tails) && settle(under_way, target, outcome)) {
        return outcome;
      }
      std::copy(std::begin(current.seeds), std::end(current.seeds), under_way.seeds);
      under_way.first = current.first;
      under_way.lanes = current.lanes;
    } else {
      // A short batch ends the range: what is under way comes first.
      if (pipeline.finish(under_way.tails) && settle(under_way, target, outcome)) return outcome;
      batch_tails_now(kernel, current, pads);
      if (settle(current, target, outcome)) return outcome;
    }
    remaining -= current.lanes;
    current.first += current.lanes;
  }
  if (pipeline.finish(under_way.tails)) settle(under_way, target, outcome);
  return outcome;
}

}  // namespace rilo::pow
