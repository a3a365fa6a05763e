/*
 * Checks that a HashChainVerifier passed to apply_tx, apply_block or build_candidate_block is
 * asked for the right claim and that its answer decides the outcome. RecordingVerifier notes each
 * question and can remember or force answers. ChannelChain supplies a state with one open channel
 * plus a good and a bad close, and the tests work on copies of that state to compare runs with and
 * without a verifier.
 */
#include "rilo/state/hash_chain_verifier.hpp"

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

#include "channel_fixtures.hpp"
#include "rilo/crypto/hash_chain.hpp"
#include "rilo/state/apply_block.hpp"
#include "rilo/state/candidate.hpp"
#include "rilo/state/chain_state_json.hpp"
#include "rilo/state/genesis.hpp"
#include "rilo/testing/blocks.hpp"
#include "rilo/testing/hash_chain.hpp"
#include "rilo/testing/keys.hpp"
#include "rilo/testing/transactions.hpp"
#include "rilo/wire/decimal.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"

namespace rilo::state {
namespace {

using namespace rilo::testing;
using namespace fixtures;

// Remembers every answer it computed; `forced` overrides the answer (a verifier that breaks
// the contract, to show which answer the rules take).
class RecordingVerifier final : public HashChainVerifier {
 public:
  using Claim = std::tuple<Hash32, Hash32, std::uint32_t>;
  // The call is noted before a forced answer returns, so calls counts questions even when nothing
  // is hashed. Otherwise only a claim not met before is hashed, and a false result is remembered
  // just like a true one.
  bool verify(const Hash32& root, const Hash32& preimage, std::uint32_t steps) const override {
    calls.emplace_back(root, preimage, steps);
    if (forced) return *forced;
    const Claim claim{root, preimage, steps};
    auto it = remembered.find(claim);
    if (it == remembered.end()) {
      ++hashed;
      it = remembered.emplace(claim, crypto::verify_keccak_chain(root, preimage, steps)).first;
    }
    return it->second;
  }
  std::optional<bool> forced;
  // Mutable because verify is const yet has to record what it was asked.
  mutable std::vector<Claim> calls;
  mutable std::map<Claim, bool> remembered;
  mutable int hashed = 0;
};

TEST(HashChainVerifier, PlainAndNullAnswerAsVerifyKeccakChain) {
  const TestHashChain chain(3);
  const PlainHashChainVerifier plain;
  const RecordingVerifier recording;
  // The expected value comes from verify_keccak_chain, so the test assumes nothing about 0 steps.
  // Four steps go past the length of this chain of 3.
  for (std::uint32_t steps : {0u, 1u, 2u, 3u, 4u}) {
    for (std::size_t from = 0; from < chain.element.size(); ++from) {
      const Hash32& root = chain.element.back();
      const Hash32& preimage = chain.element[from];
      const bool expected = crypto::verify_keccak_chain(root, preimage, steps);
      EXPECT_EQ(verify_chain_with(nullptr, root, preimage, steps), expected);
      EXPECT_EQ(verify_chain_with(&plain, root, preimage, steps), expected);
      EXPECT_EQ(verify_chain_with(&recording, root, preimage, steps), expected);
    }
  }
}

// A chain with one open channel from 1 to 2 (10 steps of 0.5 RILO) at height 1, and a close
// of 3 steps by its recipient.
struct ChannelChain {
  TestHashChain chain{10};
  ChainState s{TEST_CHAIN_ID};
  // Members are initialized in declaration order: the id needs the chain, and both closes need the
  // id.
  std::string id = channel_key(1, 2, 0, chain);
  wire::SignedTransaction good_close = close_tx(2, id, chain.preimage_hex(3), 3, 0);
  // Claims 3 steps with a preimage 4 hashes from the root, so only the chain is wrong.
  wire::SignedTransaction bad_close = close_tx(2, id, chain.preimage_hex(4), 3, 0);

  ChannelChain() {
    // Sender 1 has no other source of funds than this genesis block, so it must be applied before
    // the channel is opened. EXPECT is used because ASSERT can't return from a constructor.
    EXPECT_TRUE(
        s.apply_block(ChainState::genesis_block(TEST_CHAIN_ID, test_address(1), TX_TIME)).ok());
    const auto open =
        signed_tx(test_key(1), TEST_CHAIN_ID, 0, open_payload(1, 2, 5 * RILO, chain, 10, RILO / 2));
    const Block block = next_block(s, test_address(0), {open}, TX_TIME + 10);
    // Building a block can leave a transaction out without an error, so the open is checked to be
    // in it.
    EXPECT_EQ(block.txs.size(), 1u);
    EXPECT_TRUE(s.apply_block(block).ok());
  }
};

TEST(HashChainVerifier, ApplyTxAsksItForExactlyTheClaimAndAnswersTheSame) {
  ChannelChain c;
  RecordingVerifier v;
  for (const auto& tx : {c.bad_close, c.good_close}) {
    ChainState plain = c.s;
    ChainState through = c.s;
    const auto a = plain.apply_tx(tx, 2, TX_TIME + 20);
    const auto b = through.apply_tx(tx, 2, TX_TIME + 20, nullptr, &v);
    ASSERT_EQ(a.ok(), b.ok());
    if (!a.ok()) {
      EXPECT_EQ(a.error().display(), b.error().display());
    }
    // Holds for the refused close as well: both copies must end up equal whichever way the chain
    // was verified.
    EXPECT_EQ(plain, through);
  }
  const auto& close = std::get<wire::CloseChannel>(c.good_close.payload);
  ASSERT_EQ(v.calls.size(), 2u);
  // The bad close ran first, so the good one is the second call.
  EXPECT_EQ(v.calls[1],
            (RecordingVerifier::Claim{c.chain.element.back(),
                                      wire::decode_hex32(close.final_preimage_hex).value(), 3}));

  // The second time the same close is met, the verifier answers from memory.
  ChainState again = c.s;
  ASSERT_TRUE(again.apply_tx(c.good_close, 2, TX_TIME + 20, nullptr, &v).ok());
  // Still 2, one for the bad and one for the good close, although the verifier has now been asked
  // three times.
  EXPECT_EQ(v.hashed, 2);
  EXPECT_EQ(v.calls.size(), 3u);
}

TEST(HashChainVerifier, CandidateAndBlockApplicationTakeItsAnswer) {
  ChannelChain c;
  RecordingVerifier refuses;
  refuses.forced = false;

  // A candidate built through a verifier that refuses the chain leaves the close out.
  const auto dropped =
      c.s.build_candidate_block(test_address(0), {c.good_close}, TX_TIME + 20, nullptr, &refuses);
  EXPECT_TRUE(dropped.value().block.txs.empty());
  EXPECT_EQ(refuses.calls.size(), 1u);

  // A block holding it is refused through that verifier and accepted without one.
  const Block block = next_block(c.s, test_address(0), {c.good_close}, TX_TIME + 20);
  ASSERT_EQ(block.txs.size(), 1u);
  ChainState s = c.s;
  const auto refused = s.apply_block(block, nullptr, &refuses);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().display(), "hashchain verification failed");
  // The refused block left no trace, which lets the same state take the block again below.
  EXPECT_EQ(s, c.s);
  RecordingVerifier honest;
  ASSERT_TRUE(s.apply_block(block, nullptr, &honest).ok());
  EXPECT_EQ(honest.calls.size(), 1u);
  EXPECT_EQ(s.channels.at(c.id).status, ChannelStatus::Closed);
}

}  // namespace
}  // namespace rilo::state
