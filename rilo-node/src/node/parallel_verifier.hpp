#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>
#include <cstddef>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "node/prepared_blocks.hpp"
#include "node/signature_cache.hpp"
#include "rilo/common/types.hpp"
#include "rilo/state/block.hpp"
#include "rilo/wire/transaction.hpp"

namespace rilo::node {

// The bytes apply_tx hands its signature verifier for `tx`: the signing preimage, the decoded
// signature and the decoded public key. Nothing when apply_tx would refuse `tx` before it
// reaches the signature (a hex field that does not decode, a preimage that cannot be built).
struct SignatureClaim {
  Bytes message;
  Bytes signature;
  Bytes public_key;
};
std::optional<SignatureClaim> signature_claim(const wire::SignedTransaction& tx);

// ParallelVerifier: checks transaction signatures ahead of the locks, spread over a fixed pool
// of worker threads, and enters every signature that verifies in a SignatureCache. apply_tx,
// run later under the chain lock with that cache, then finds each good signature there; a bad
// one is simply not cached, so apply_tx recomputes it and refuses in its own words. Answers
// therefore never change, only where the work is done.
//
// The workers (`threads`, 0 meaning one per logical processor) start on first use and are
// joined when the verifier is destroyed. Thread-safe.
class ParallelVerifier {
 public:
  explicit ParallelVerifier(std::size_t threads = 0);
  ParallelVerifier(const ParallelVerifier&) = delete;
  ParallelVerifier& operator=(const ParallelVerifier&) = delete;
  ~ParallelVerifier();

  // Verifies the signatures of `txs` on the workers (each worker takes the next unchecked
  // transaction, so a single one runs on one worker without fan-out) and caches the good ones.
  // Stops handing out work after the first signature that fails: what follows would not be
  // asked about by an in-order apply. Resumes the caller on its own executor once every worker
  // is done. `txs` and `cache` must outlive the call; nothing else is touched.
  boost::asio::awaitable<void> preverify(std::span<const wire::SignedTransaction> txs,
                                         SignatureCache& cache);
  // The same for every transaction of `blocks`, in block order.
  boost::asio::awaitable<void> preverify(std::span<const state::Block> blocks,
                                         SignatureCache& cache);
  // For every transaction of `blocks`, on the workers: state::check_tx_signer (signatures
  // through `cache`, the good ones entered in it) and its compact JSON; then, back on the
  // caller's executor, the signers that passed and the texts of the blocks whose every
  // transaction passed. Stops handing out work after the first transaction that fails its
  // check. `blocks` and `cache` must outlive the result.
  boost::asio::awaitable<PreparedBlocks> prepare(std::span<const state::Block> blocks,
                                                 SignatureCache& cache);

  std::size_t threads() const { return threads_; }

 private:
  boost::asio::awaitable<void> verify_all(std::vector<const wire::SignedTransaction*> txs,
                                          SignatureCache& cache);
  boost::asio::thread_pool& pool();

  const std::size_t threads_;
  std::once_flag started_;
  std::optional<boost::asio::thread_pool> pool_;
};

}  // namespace rilo::node
