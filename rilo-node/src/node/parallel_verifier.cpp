#include "node/parallel_verifier.hpp"

#include <algorithm>
#include <atomic>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <memory>
#include <thread>

#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"

namespace rilo::node {

namespace asio = boost::asio;

namespace {

// One preverify call: the transactions, handed out one at a time to whichever worker asks.
struct Batch {
  std::vector<const wire::SignedTransaction*> txs;
  SignatureCache* cache = nullptr;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::atomic<std::size_t> running{0};
};

// False when the signature does not verify; a transaction without a claim is apply_tx's to
// refuse before any signature is asked about, so it counts as no failure here.
bool verify_into_cache(const wire::SignedTransaction& tx, SignatureCache& cache) {
  try {
    const auto claim = signature_claim(tx);
    return !claim || cache.verify(claim->message, claim->signature, claim->public_key);
  } catch (...) {
    return true;  // out of memory, say: apply_tx meets the same transaction and decides
  }
}

void drain(Batch& batch) {
  while (!batch.failed.load(std::memory_order_relaxed)) {
    const std::size_t i = batch.next.fetch_add(1, std::memory_order_relaxed);
    if (i >= batch.txs.size()) return;
    if (!verify_into_cache(*batch.txs[i], *batch.cache))
      batch.failed.store(true, std::memory_order_relaxed);
  }
}

// Keeps the awaiting coroutine's handler until the last worker finishes.
template <typename Handler>
struct Completion {
  Completion(Handler h, asio::any_io_executor on)
      : handler(std::move(h)), resume_on(std::move(on)) {}
  Handler handler;
  asio::any_io_executor resume_on;
};

asio::awaitable<void> run_batch(asio::thread_pool& pool, std::size_t threads,
                                std::shared_ptr<Batch> batch) {
  const std::size_t workers = std::min(threads, batch->txs.size());
  if (workers == 0) co_return;
  batch->running.store(workers);
  auto initiation = [&pool, workers, batch](auto handler) {
    // The last worker may resume the caller, and so free this closure, before the loop ends:
    // from here on only locals are used.
    asio::thread_pool& on = pool;
    const std::size_t count = workers;
    const std::shared_ptr<Batch> work = batch;
    using Handler = decltype(handler);
    asio::any_io_executor resume_on = asio::prefer(asio::get_associated_executor(handler),
                                                   asio::execution::outstanding_work.tracked);
    auto done = std::make_shared<Completion<Handler>>(std::move(handler), std::move(resume_on));
    for (std::size_t w = 0; w < count; ++w) {
      asio::post(on, [batch = work, done] {
        drain(*batch);
        if (batch->running.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        asio::post(done->resume_on, [done] { std::move(done->handler)(); });
      });
    }
  };
  co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(initiation,
                                                                       asio::use_awaitable);
}

}  // namespace

std::optional<SignatureClaim> signature_claim(const wire::SignedTransaction& tx) {
  auto public_key = wire::decode_hex(tx.public_key_hex);
  if (!public_key.ok()) return std::nullopt;
  auto signature = wire::decode_hex(tx.signature_hex);
  if (!signature.ok()) return std::nullopt;
  auto message = wire::signing_preimage(tx);
  if (!message.ok()) return std::nullopt;
  return SignatureClaim{std::move(message).value(), std::move(signature).value(),
                        std::move(public_key).value()};
}

ParallelVerifier::ParallelVerifier(std::size_t threads)
    : threads_(threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency())) {}

ParallelVerifier::~ParallelVerifier() {
  if (!pool_) return;
  pool_->stop();
  pool_->join();
}

asio::thread_pool& ParallelVerifier::pool() {
  std::call_once(started_, [this] { pool_.emplace(threads_); });
  return *pool_;
}

asio::awaitable<void> ParallelVerifier::preverify(std::span<const wire::SignedTransaction> txs,
                                                  SignatureCache& cache) {
  std::vector<const wire::SignedTransaction*> pointers;
  pointers.reserve(txs.size());
  for (const auto& tx : txs) pointers.push_back(&tx);
  co_await verify_all(std::move(pointers), cache);
}

asio::awaitable<void> ParallelVerifier::preverify(std::span<const state::Block> blocks,
                                                  SignatureCache& cache) {
  std::vector<const wire::SignedTransaction*> pointers;
  for (const auto& block : blocks)
    for (const auto& tx : block.txs) pointers.push_back(&tx);
  co_await verify_all(std::move(pointers), cache);
}

asio::awaitable<void> ParallelVerifier::verify_all(std::vector<const wire::SignedTransaction*> txs,
                                                   SignatureCache& cache) {
  // A disabled cache would forget every answer: the work would only be done twice.
  if (txs.empty() || !cache.enabled()) co_return;
  auto batch = std::make_shared<Batch>();
  batch->cache = &cache;
  batch->txs = std::move(txs);
  co_await run_batch(pool(), threads_, std::move(batch));
}

}  // namespace rilo::node
