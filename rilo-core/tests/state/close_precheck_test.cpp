/*
 * Checks that precheck_close and apply_tx give the same answer to a channel close, apart from the
 * hash chain, which precheck only hands back as a claim to verify. The Ledger builds its channels
 * through apply_tx, cases() turns it into a table of transactions with their expected refusals,
 * and the test runs each one through both paths. Where precheck lets a close pass, the test
 * verifies the claim itself and derives from it what apply_tx must have said. The nonces in the
 * table depend on what the Ledger constructor has already applied.
 */
#include "rilo/state/close_precheck.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channel_fixtures.hpp"
#include "rilo/crypto/hash_chain.hpp"
#include "rilo/state/apply_tx.hpp"
#include "rilo/state/chain_state_json.hpp"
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
using wire::SignedTransaction;

// Sender 1 has channels to 2 (10 steps of 1 RILO, open), to 3 (10 steps of 1 pulse: the
// settlement never covers a fee; 3 has no account) and a second one to 2, already closed.
struct Ledger {
  TestHashChain chain{10};
  ChainState s{TEST_CHAIN_ID};
  std::string open_id, small_id, closed_id;

  // The order fixes the nonces, and through them the channel ids: sender 1 opens with 0, 1 and 2,
  // so its next nonce is 3. Recipient 2 spends nonce 0 on the close, so its next is 1, while 3 has
  // sent nothing and starts at 0.
  Ledger() {
    s.accounts[test_address(1)] = {100 * RILO, 0};
    s.accounts[test_address(2)] = {10 * RILO, 0};
    apply(signed_tx(test_key(1), TEST_CHAIN_ID, 0, open_payload(1, 2, 10 * RILO, chain, 10, RILO)));
    apply(signed_tx(test_key(1), TEST_CHAIN_ID, 1, open_payload(1, 3, 10, chain, 10, 1)));
    apply(signed_tx(test_key(1), TEST_CHAIN_ID, 2, open_payload(1, 2, 10 * RILO, chain, 10, RILO)));
    // The two channels to 2 share chain and terms; only the opening nonce, 0 or 2, tells their ids
    // apart.
    open_id = channel_key(1, 2, 0, chain);
    small_id = channel_key(1, 3, 1, chain);
    closed_id = channel_key(1, 2, 2, chain);
    apply(close_tx(2, closed_id, chain.preimage_hex(10), 10, 0));
  }
  // ASSERT_TRUE returns from the enclosing function, so it needs one that returns void and can't
  // stand in the constructor itself.
  void apply(const SignedTransaction& tx) { ASSERT_TRUE(s.apply_tx(tx, TX_HEIGHT, TX_TIME).ok()); }
  // Takes the claimed steps apart from the preimage's real distance to the root, so a case can
  // claim 3 steps with a preimage 4 hashes away.
  SignedTransaction close(std::uint8_t signer, const std::string& id, std::uint32_t steps,
                          std::uint64_t nonce, std::uint32_t preimage_steps) const {
    return close_tx(signer, id, chain.preimage_hex(preimage_steps), steps, nonce);
  }
};

// Precheck means both paths refuse with the same text. Chain and AfterChain pass precheck and fail
// in apply_tx, at the hash chain or at the fee. Applies and NotAClose succeed, the latter without
// any claim to verify.
enum class Stage { Precheck, Chain, AfterChain, Applies, NotAClose };

struct Case {
  const char* name;
  SignedTransaction tx;
  Stage refused_at;                // where apply_tx's answer is decided
  std::string apply_tx;            // apply_tx's refusal text; empty when it applies
  std::string fee_uncovered = {};  // the refusal precheck expects should the chain hold
};

// Apart from the stale one, each row uses its signer's next nonce (3 for key 1, 1 for key 2, 0 for
// key 3), so the refusal comes from the fault the row is named for.
std::vector<Case> cases(const Ledger& l) {
  const std::string missing(64, 'a');
  SignedTransaction other_chain = l.close(2, l.open_id, 3, 1, 3);
  other_chain.chain_id = TEST_CHAIN_ID + 1;
  SignedTransaction forged_on_missing = l.close(2, missing, 3, 1, 3);
  // Swapping one digit for another that is sure to differ keeps the signature valid hex. The
  // channel is missing too, so the expected text shows that the signature is checked first.
  forged_on_missing.signature_hex[10] = forged_on_missing.signature_hex[10] == '0' ? '1' : '0';
  // Built without close_tx, which always pays the base fee; this one is properly signed with a fee
  // one pulse short, 99999999.
  SignedTransaction low_fee = signed_tx(
      test_key(2), TEST_CHAIN_ID, 1,
      wire::CloseChannel{l.open_id, l.chain.preimage_hex(3), 3, wire::format_u128(FEE - 1)});
  SignedTransaction bad_preimage_hex = l.close(2, l.open_id, 3, 1, 3);
  std::get<wire::CloseChannel>(bad_preimage_hex.payload).final_preimage_hex = "0x12";
  return {
      {"valid", l.close(2, l.open_id, 3, 1, 3), Stage::Applies, ""},
      {"valid, all steps", l.close(2, l.open_id, 10, 1, 10), Stage::Applies, ""},
      {"wrong preimage", l.close(2, l.open_id, 3, 1, 4), Stage::Chain,
       "hashchain verification failed"},
      {"other chain id", other_chain, Stage::Precheck, "wrong chain_id: expected 1, got 2"},
      {"fee below base", low_fee, Stage::Precheck, "fee 99999999 below BASE_TX_FEE_PULSE"},
      {"preimage not hex", bad_preimage_hex, Stage::Precheck,
       "wire error: invalid hex field: expected 32 bytes, got 1"},
      {"forged signature before a missing channel", forged_on_missing, Stage::Precheck,
       "invalid ML-DSA-65 signature"},
      {"missing channel", l.close(2, missing, 3, 1, 3), Stage::Precheck,
       "channel not found: " + missing},
      {"closed channel", l.close(2, l.closed_id, 3, 1, 3), Stage::Precheck, "channel is not OPEN"},
      {"signed by the sender", l.close(1, l.open_id, 3, 3, 3), Stage::Precheck,
       "invalid public key or signer address mismatch"},
      {"zero steps", l.close(2, l.open_id, 0, 1, 1), Stage::Precheck,
       "invalid transaction parameters: invalid steps count"},
      {"steps above max", l.close(2, l.open_id, 11, 1, 1), Stage::Precheck,
       "invalid transaction parameters: invalid steps count"},
      {"stale nonce", l.close(2, l.open_id, 3, 0, 3), Stage::Precheck,
       "invalid nonce: expected 1, got 0"},
      {"settlement below fee", l.close(3, l.small_id, 10, 0, 10), Stage::AfterChain,
       "insufficient balance: have 10, need 100000000",
       "insufficient balance: have 10, need 100000000"},
      // The chain comes before the fee check, so a wrong chain wins over a fee not covered.
      {"settlement below fee, wrong preimage", l.close(3, l.small_id, 10, 0, 9), Stage::Chain,
       "hashchain verification failed", "insufficient balance: have 10, need 100000000"},
      {"not a close", signed_transfer(test_key(1), TEST_CHAIN_ID, 3, test_address(2), RILO),
       Stage::NotAClose, ""},
  };
}

TEST(ClosePrecheck, AgreesWithApplyTxUpToTheChain) {
  const Ledger l;
  for (const Case& c : cases(l)) {
    SCOPED_TRACE(c.name);
    // apply_tx changes the state it runs on, so each case gets its own copy and precheck still
    // sees the untouched ledger.
    ChainState copy = l.s;
    const auto applied = copy.apply_tx(c.tx, TX_HEIGHT, TX_TIME);
    ASSERT_EQ(applied.ok(), c.apply_tx.empty()) << (applied.ok() ? "" : applied.error().display());
    if (!applied.ok()) {
      EXPECT_EQ(applied.error().display(), c.apply_tx);
    }

    const auto pre = precheck_close(l.s, c.tx);
    ASSERT_EQ(pre.ok(), c.refused_at != Stage::Precheck);
    if (!pre.ok()) {
      EXPECT_EQ(pre.error().display(), c.apply_tx);  // precheck refuses exactly as apply_tx
      continue;
    }
    ASSERT_EQ(pre->chain.has_value(), c.refused_at != Stage::NotAClose);
    if (!pre->chain) continue;
    const auto& close = std::get<wire::CloseChannel>(c.tx.payload);
    EXPECT_EQ(pre->chain->steps, close.steps);
    EXPECT_EQ(wire::to_hex(pre->chain->preimage), close.final_preimage_hex);
    // The root must come from the stored channel, since the close itself carries only the preimage
    // and the step count.
    EXPECT_EQ(wire::to_hex(pre->chain->root), l.s.channels.at(close.channel_id_hex).root_hash_hex);

    // apply_tx's answer follows from the claim alone.
    const bool holds =
        crypto::verify_keccak_chain(pre->chain->root, pre->chain->preimage, pre->chain->steps);
    EXPECT_EQ(holds, c.refused_at != Stage::Chain);
    EXPECT_EQ(pre->refusal_if_chain_holds ? pre->refusal_if_chain_holds->display() : "",
              c.fee_uncovered);
    // Stays empty when the close applies. A failed chain outranks the fee: with 10 steps of 1
    // pulse and a wrong preimage, both refusals are known but the chain's text is predicted.
    std::string predicted;
    if (!holds) {
      predicted = "hashchain verification failed";
    } else if (pre->refusal_if_chain_holds) {
      predicted = pre->refusal_if_chain_holds->display();
    }
    EXPECT_EQ(predicted, c.apply_tx);
  }
}

}  // namespace
}  // namespace rilo::state
