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
#include <functional>
#include <memory>
#include <thread>

#include "rilo/state/tx_signer.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"
#include "rilo/wire/transaction_json.hpp"

namespace rilo::node {

namespace asio = boost::asio;

namespace {

// One call's work: items 0 .. count-1, handed out one at a time to whichever worker asks;
// `work` answers false for an item whose check failed.
struct Batch {
  std::size_t count = 0;
  std::function<bool(std::size_t)> work;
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
    if (i >= batch.count) return;
    if (!batch.work(i)) batch.failed.store(true, std::memory_order_relaxed);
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
  const std::size_t workers = std::min(threads, batch->count);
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
  batch->count = txs.size();
  batch->work = [txs = std::move(txs), &cache](std::size_t i) {
    return verify_into_cache(*txs[i], cache);
  };
  co_await run_batch(pool(), threads_, std::move(batch));
}

namespace {

// One transaction's share of prepare: its signer check and its text, each in its own slot.
struct TxWork {
  const wire::SignedTransaction* tx = nullptr;
  std::optional<state::TxSigner> signer;
  wire::SignedTransaction checked;  // *tx as it was checked
  std::optional<Hash32> hash;
  std::string text;
};

// Checks and serialises `work`; false when the check refuses it (apply_tx will, in its words).
bool prepare_one(TxWork& work, SignatureCache& cache) {
  try {
    auto signer = state::check_tx_signer(*work.tx, &cache);
    if (!signer.ok()) return false;
    work.checked = *work.tx;
    work.signer = std::move(signer).value();
    auto hash = wire::tx_hash(*work.tx);  // its preimage was built just now: it is there
    if (hash.ok()) work.hash = *hash;
    work.text = wire::to_json(*work.tx);
    return true;
  } catch (...) {
    return true;  // out of memory, say: the slot stays empty and the lock does the work
  }
}

}  // namespace

asio::awaitable<PreparedBlocks> ParallelVerifier::prepare(std::span<const state::Block> blocks,
                                                          SignatureCache& cache) {
  auto work = std::make_shared<std::vector<TxWork>>();
  for (const auto& block : blocks)
    for (const auto& tx : block.txs)
      work->push_back(TxWork{&tx, std::nullopt, {}, std::nullopt, {}});
  if (!work->empty()) {
    auto batch = std::make_shared<Batch>();
    batch->count = work->size();
    batch->work = [work, &cache](std::size_t i) { return prepare_one((*work)[i], cache); };
    co_await run_batch(pool(), threads_, std::move(batch));
  }
  PreparedBlocks prepared(cache);
  prepared.texts.reserve(blocks.size());
  prepared.tx_hashes.reserve(blocks.size());
  std::size_t next = 0;
  for (const auto& block : blocks) {
    std::vector<std::string> texts;
    texts.reserve(block.txs.size());
    std::optional<std::vector<Hash32>> hashes(std::in_place);
    hashes->reserve(block.txs.size());
    for (std::size_t k = 0; k < block.txs.size(); ++k, ++next) {
      TxWork& slot = (*work)[next];
      if (slot.signer)
        prepared.signatures.add(*slot.tx, std::move(slot.checked), std::move(*slot.signer));
      texts.push_back(std::move(slot.text));
      if (!slot.hash) hashes.reset();
      if (hashes) hashes->push_back(*slot.hash);
    }
    prepared.texts.push_back(BlockText::from(block, std::move(texts)));
    prepared.tx_hashes.push_back(std::move(hashes));
  }
  co_return prepared;
}

}  // namespace rilo::node
