// Block application over ledgers of 1,000 and 100,000 accounts, with 1, 100 and 1,000
// transfers, and the state root alone. Baseline for the 1,000-transfer block: the same
// 1,000 signature verifications plus one state root, measured in the same run. A channel
// close of 10^6 steps applied with its hash chain hashed, and through a verifier that has
// met it before.
#include <benchmark/benchmark.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "rilo/crypto/address.hpp"
#include "rilo/crypto/hash_chain.hpp"
#include "rilo/crypto/keccak.hpp"
#include "rilo/crypto/keys.hpp"
#include "rilo/state/apply_block.hpp"
#include "rilo/state/candidate.hpp"
#include "rilo/state/chain_state_json.hpp"
#include "rilo/state/hash_chain_verifier.hpp"
#include "rilo/state/state_journal.hpp"
#include "rilo/testing/blocks.hpp"
#include "rilo/testing/keys.hpp"
#include "rilo/testing/transactions.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"

namespace {

using rilo::u128;
using rilo::state::Block;
using rilo::state::ChainState;
using rilo::wire::SignedTransaction;

using rilo::testing::RILO;
constexpr std::uint64_t CHAIN = rilo::testing::TEST_CHAIN_ID;
constexpr int SENDERS = 20;

const rilo::crypto::KeyPair& sender(int i) {
  return rilo::testing::test_key(static_cast<std::uint8_t>(i % SENDERS));
}

std::string filler_address(int i) {
  const std::string text = std::to_string(i);
  const auto hash =
      rilo::crypto::sha3_256({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  return rilo::crypto::hash32_to_address(hash).value();
}

// A ledger of `accounts` entries (the senders funded among them) after some blocks.
ChainState ledger(int accounts) {
  ChainState s(CHAIN);
  s.height = 10;
  s.tip_hash = std::string(64, 'a');
  s.difficulty = 4;
  for (int i = 0; i < accounts - SENDERS; ++i) s.accounts[filler_address(i)] = {RILO, 0};
  for (int i = 0; i < SENDERS; ++i) s.accounts[sender(i).address] = {1'000'000 * RILO, 0};
  return s;
}

// `count` transfers, spread over the senders, each to a filler account.
std::vector<SignedTransaction> transfers(int count) {
  std::vector<SignedTransaction> txs;
  for (int i = 0; i < count; ++i) {
    txs.push_back(rilo::testing::signed_transfer(
        sender(i), CHAIN, static_cast<std::uint64_t>(i / SENDERS), filler_address(i), 1000));
  }
  return txs;
}

const std::vector<SignedTransaction>& all_transfers() {
  static const std::vector<SignedTransaction> txs = transfers(1000);
  return txs;
}

const ChainState& shared_ledger(int accounts) {
  static std::map<int, ChainState> ledgers;
  auto it = ledgers.find(accounts);
  if (it == ledgers.end()) it = ledgers.emplace(accounts, ledger(accounts)).first;
  return it->second;
}

Block mined_block(const ChainState& s, int tx_count) {
  std::vector<SignedTransaction> txs(all_transfers().begin(), all_transfers().begin() + tx_count);
  return rilo::testing::mined(
      s.build_candidate_block(filler_address(0), std::move(txs), 1'700'000'000).value().block);
}

void BM_ApplyBlock(benchmark::State& st) {
  const ChainState& base = shared_ledger(static_cast<int>(st.range(0)));
  const Block block = mined_block(base, static_cast<int>(st.range(1)));
  if (block.txs.size() != static_cast<std::size_t>(st.range(1))) st.SkipWithError("txs dropped");
  for (auto _ : st) {
    st.PauseTiming();
    ChainState s = base;
    st.ResumeTiming();
    if (!s.apply_block(block).ok()) st.SkipWithError("block refused");
    benchmark::DoNotOptimize(s.height);
    st.PauseTiming();
    { ChainState drop = std::move(s); }  // freeing the copy is not part of the cost
    st.ResumeTiming();
  }
}
BENCHMARK(BM_ApplyBlock)
    ->ArgNames({"accounts", "txs"})
    ->ArgsProduct({{1'000, 100'000}, {1, 100, 1'000}})
    ->Unit(benchmark::kMillisecond);

void BM_ComputeStateRoot(benchmark::State& st) {
  const ChainState& s = shared_ledger(static_cast<int>(st.range(0)));
  for (auto _ : st) benchmark::DoNotOptimize(s.compute_state_root());
}
// Acceptance as a node does it, apart from the store: apply the block and write the snapshot
// text of the state after it. Baseline: on a copy of the ledger; measured: in place under a
// journal (rolled back untimed after each iteration so that the next one starts alike).
void BM_AcceptBlockByCopy(benchmark::State& st) {
  const ChainState& base = shared_ledger(100'000);
  const Block block = mined_block(base, static_cast<int>(st.range(0)));
  for (auto _ : st) {
    ChainState next = base;
    if (!next.apply_block(block).ok()) st.SkipWithError("block refused");
    benchmark::DoNotOptimize(rilo::state::to_json(next));
  }
}
BENCHMARK(BM_AcceptBlockByCopy)->ArgName("txs")->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_AcceptBlockInPlace(benchmark::State& st) {
  ChainState s = shared_ledger(100'000);
  const Block block = mined_block(s, static_cast<int>(st.range(0)));
  for (auto _ : st) {
    rilo::state::StateJournal journal(s);
    if (!journal.apply_block(block).ok()) st.SkipWithError("block refused");
    benchmark::DoNotOptimize(rilo::state::to_json(s));
    st.PauseTiming();
    journal.rollback();
    st.ResumeTiming();
  }
}
BENCHMARK(BM_AcceptBlockInPlace)->ArgName("txs")->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ComputeStateRoot)
    ->ArgName("accounts")
    ->Arg(1'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond);

// Baseline of BM_ApplyBlock/accounts:100000/txs:1000: the 1,000 signature verifications
// and the one state root that it cannot avoid.
void BM_Baseline1000VerificationsPlusStateRoot(benchmark::State& st) {
  const ChainState& s = shared_ledger(100'000);
  std::vector<std::pair<rilo::Bytes, rilo::Bytes>> signed_messages;
  for (const auto& tx : all_transfers()) {
    signed_messages.emplace_back(rilo::wire::signing_preimage(tx).value(),
                                 rilo::wire::decode_hex(tx.signature_hex).value());
  }
  for (auto _ : st) {
    for (std::size_t i = 0; i < signed_messages.size(); ++i) {
      const auto& key = sender(static_cast<int>(i)).public_key;
      if (!rilo::crypto::verify_signature(signed_messages[i].first, signed_messages[i].second,
                                          key)) {
        st.SkipWithError("verification failed");
      }
    }
    benchmark::DoNotOptimize(s.compute_state_root());
  }
}
BENCHMARK(BM_Baseline1000VerificationsPlusStateRoot)->Unit(benchmark::kMillisecond);

// What a node's cache does, without the locking and the bound: remember each answer.
class RememberingVerifier final : public rilo::state::HashChainVerifier {
 public:
  bool verify(const rilo::Hash32& root, const rilo::Hash32& preimage,
              std::uint32_t steps) const override {
    const auto claim = std::tuple{root, preimage, steps};
    auto it = known_.find(claim);
    if (it == known_.end()) {
      it = known_.emplace(claim, rilo::crypto::verify_keccak_chain(root, preimage, steps)).first;
    }
    return it->second;
  }

 private:
  mutable std::map<std::tuple<rilo::Hash32, rilo::Hash32, std::uint32_t>, bool> known_;
};

// A ledger holding one open channel of 10^6 steps to sender(1), and its full close.
struct LongChannel {
  static constexpr std::uint32_t STEPS = 1'000'000;
  ChainState state = shared_ledger(1'000);
  SignedTransaction close;

  LongChannel() {
    rilo::Hash32 preimage{};
    preimage.fill(7);
    rilo::Hash32 root = preimage;
    for (std::uint32_t i = 0; i < STEPS; ++i) root = rilo::crypto::keccak_256(root);
    const std::string id(64, 'c');
    rilo::state::ChannelState channel;
    channel.channel_id = id;
    channel.sender = sender(0).address;
    channel.recipient = sender(1).address;
    channel.deposit_pulse = RILO;
    channel.root_hash_hex = rilo::wire::to_hex(root);
    channel.max_steps = STEPS;
    channel.unit_price_pulse = 1;
    state.channels[id] = channel;
    close = rilo::testing::signed_tx(
        sender(1), CHAIN, 0,
        rilo::wire::CloseChannel{id, rilo::wire::to_hex(preimage), STEPS, "100000000"});
  }
};

// verifier:0 hashes the chain on every application; verifier:1 goes through a verifier that
// has already met this close (the node's second and later sightings: mempool views, candidates,
// the block). Both include the signature verification.
void BM_ApplyClose1e6Steps(benchmark::State& st) {
  static LongChannel fixture;
  ChainState& s = fixture.state;
  RememberingVerifier remembering;
  const rilo::state::HashChainVerifier* chains = nullptr;
  if (st.range(0) == 1) {
    chains = &remembering;
    rilo::state::StateJournal warm(s);
    if (!warm.apply_tx(fixture.close, 11, 1'700'000'000, nullptr, chains).ok()) {
      st.SkipWithError("close refused");
    }
  }
  for (auto _ : st) {
    rilo::state::StateJournal journal(s);
    if (!journal.apply_tx(fixture.close, 11, 1'700'000'000, nullptr, chains).ok()) {
      st.SkipWithError("close refused");
    }
    st.PauseTiming();
    journal.rollback();
    st.ResumeTiming();
  }
}
BENCHMARK(BM_ApplyClose1e6Steps)
    ->ArgName("verifier")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
