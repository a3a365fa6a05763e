/*
 * Applies single transactions to a small hand-funded state and pins down the rules for transfers
 * and payment channels, including which check answers first when several would fail. Two helpers
 * do the comparing: expect_refused checks the exact message and the JSON form of the state before
 * and after, and expect_applied returns the fee split. Accepted transactions advance nonces and
 * balances, so the nonce given in later cases has to follow the state built up so far. Channel
 * tests share a fixture whose open, close and refund helpers use its own state and hash chain, and
 * the last test runs transfers through a journal that is dropped.
 */
#include "rilo/state/apply_tx.hpp"

#include <gtest/gtest.h>

#include <string>

#include "channel_fixtures.hpp"
#include "rilo/crypto/keys.hpp"
#include "rilo/state/chain_state_json.hpp"
#include "rilo/state/signature_verifier.hpp"
#include "rilo/state/state_journal.hpp"
#include "rilo/state/tx_signer.hpp"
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

// Balances are written straight into the map without a genesis, so the amounts are round: account
// 1 has 100 RILO and account 2 has 10, both at nonce 0.
ChainState funded() {
  ChainState s(TEST_CHAIN_ID);
  s.accounts[test_address(1)] = {100 * RILO, 0};
  s.accounts[test_address(2)] = {10 * RILO, 0};
  return s;
}

// Applies `tx`, expects the refusal text and a state unchanged to the byte.
void expect_refused(ChainState& s, const SignedTransaction& tx, const std::string& text,
                    std::uint64_t timestamp = TX_TIME) {
  const std::string before = to_json(s);
  const auto r = s.apply_tx(tx, TX_HEIGHT, timestamp);
  ASSERT_FALSE(r.ok()) << text;
  EXPECT_EQ(r.error().display(), text);
  EXPECT_EQ(to_json(s), before) << text;
}

// Uses EXPECT because ASSERT can't be used in a function that returns a value. The error text is
// read only when the check fails, and a failed call yields an empty fee split so that the result
// is not dereferenced.
AppliedTxFees expect_applied(ChainState& s, const SignedTransaction& tx,
                             std::uint64_t timestamp = TX_TIME) {
  auto r = s.apply_tx(tx, TX_HEIGHT, timestamp);
  EXPECT_TRUE(r.ok()) << r.error().display();
  return r.ok() ? *r : AppliedTxFees{};
}

TEST(ApplyTx, CommonChecksInOrder) {
  ChainState s = funded();
  SignedTransaction good = signed_transfer(test_key(1), TEST_CHAIN_ID, 0, test_address(2), RILO);

  SignedTransaction other_chain = good;
  other_chain.chain_id = 2;
  // The broken fee would be refused as well, so getting the chain id message shows that the chain
  // id is checked before the fee is parsed.
  std::get<wire::Transfer>(other_chain.payload).fee_pulse = "abc";
  expect_refused(s, other_chain, "wrong chain_id: expected 1, got 2");

  // After the chain id, apply_tx and check_tx_signer refuse alike.
  auto expect_refused_alike = [&s](const SignedTransaction& tx, const std::string& text) {
    expect_refused(s, tx, text);
    // check_tx_signer is given neither a state nor an expected chain id, which is why the chain id
    // case above goes through expect_refused alone.
    const auto checked = check_tx_signer(tx, nullptr);
    ASSERT_FALSE(checked.ok()) << text;
    EXPECT_EQ(checked.error().display(), text);
  };
  SignedTransaction bad_fee = good;
  std::get<wire::Transfer>(bad_fee.payload).fee_pulse = "abc";
  expect_refused_alike(bad_fee,
                       "wire error: invalid decimal u128 field: invalid digit found in string");
  expect_refused_alike(
      signed_transfer(test_key(1), TEST_CHAIN_ID, 0, test_address(2), RILO, 99'999'999),
      "fee 99999999 below BASE_TX_FEE_PULSE");

  SignedTransaction odd_key = good;
  odd_key.public_key_hex.pop_back();
  odd_key.signature_hex = "zz";  // the key is read first
  expect_refused_alike(odd_key, "wire error: invalid hex field: Odd number of digits");
  SignedTransaction bad_signature_hex = good;
  // Position 1 is counted after the 0x prefix: in 0g the g is the second digit.
  bad_signature_hex.signature_hex = "0x0g";
  expect_refused_alike(bad_signature_hex,
                       "wire error: invalid hex field: Invalid character 'g' at position 1");

  // Two hex digits make one byte, so the right key is 1952 bytes long. The hex stays valid in both
  // cases, which leaves the length as the reason for the refusal.
  for (int delta : {-2, 2}) {  // 1951 and 1953 bytes
    SignedTransaction wrong_length = good;
    if (delta < 0) {
      wrong_length.public_key_hex.resize(wrong_length.public_key_hex.size() - 2);
    } else {
      wrong_length.public_key_hex += "00";
    }
    expect_refused_alike(wrong_length, "invalid public key or signer address mismatch");
  }

  // A recipient that is not an address fails while the preimage is built, before the signature.
  SignedTransaction bad_recipient = good;
  std::get<wire::Transfer>(bad_recipient.payload).recipient = test_address(2).substr(0, 62) + "q";
  expect_refused_alike(bad_recipient,
                       "wire error: crypto error: invalid rilo1 Bech32m address: invalid checksum");

  SignedTransaction forged = good;
  // One digit is exchanged for another valid one, so the length and the hex parsing pass and the
  // signature check itself has to refuse it.
  forged.signature_hex[10] = forged.signature_hex[10] == '0' ? '1' : '0';
  expect_refused_alike(forged, "invalid ML-DSA-65 signature");
  SignedTransaction other_amount = good;  // the signature no longer covers the preimage
  std::get<wire::Transfer>(other_amount.payload).amount_pulse = "2";
  expect_refused_alike(other_amount, "invalid ML-DSA-65 signature");

  // "0x" prefix and upper-case digits are accepted in the key and the signature.
  SignedTransaction prefixed = good;
  for (char& c : prefixed.public_key_hex) c = static_cast<char>(std::toupper(c));
  prefixed.public_key_hex = "0x" + prefixed.public_key_hex;
  prefixed.signature_hex = "0x" + prefixed.signature_hex;
  expect_applied(s, prefixed);
  // Still answers although the nonce of this transaction was spent just above, because the check
  // is given no account state.
  EXPECT_EQ(check_tx_signer(good, nullptr).value(), (TxSigner{BASE_TX_FEE_PULSE, test_address(1)}));
}

// A verifier that knows one transaction object's signer check.
struct KnownSigner final : SignatureVerifier {
  const SignedTransaction* tx = nullptr;
  TxSigner signer;
  bool verify(ByteView message, ByteView signature, ByteView public_key) const override {
    return crypto::verify_signature(message, signature, public_key);
  }
  // Compares addresses, not contents: an equal copy gets null and goes through the full check. It
  // also means that the transaction must stay in place while the verifier is used.
  const TxSigner* known_signer(const SignedTransaction& t) const override {
    return &t == tx ? &signer : nullptr;
  }
};

// What a verifier knows for that very object is taken as it is (so a node must only hand over
// check_tx_signer's own answers); a copy of the object is checked afresh.
TEST(ApplyTx, AKnownSignerCheckIsTakenForThatObjectOnly) {
  SignedTransaction forged = signed_transfer(test_key(1), TEST_CHAIN_ID, 0, test_address(2), RILO);
  forged.signature_hex[10] = forged.signature_hex[10] == '0' ? '1' : '0';
  KnownSigner verifier;
  verifier.tx = &forged;
  verifier.signer = {BASE_TX_FEE_PULSE, test_address(1)};

  ChainState s = funded();
  const SignedTransaction copy = forged;
  const std::string before = to_json(s);
  auto refused = s.apply_tx(copy, TX_HEIGHT, TX_TIME, &verifier);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().display(), "invalid ML-DSA-65 signature");
  EXPECT_EQ(to_json(s), before);

  // The bad signature passes here because the known answer replaces the signer check; the transfer
  // is carried out and the nonce moves to 1.
  auto taken = s.apply_tx(forged, TX_HEIGHT, TX_TIME, &verifier);
  ASSERT_TRUE(taken.ok()) << taken.error().display();
  EXPECT_EQ(s.get_nonce(test_address(1)), 1u);
  // The chain id is still the state's to check.
  forged.chain_id = TEST_CHAIN_ID + 1;
  EXPECT_FALSE(s.apply_tx(forged, TX_HEIGHT, TX_TIME, &verifier).ok());
}

TEST(ApplyTx, TransferRulesAndFeeSplit) {
  ChainState s = funded();
  expect_refused(
      s,
      signed_tx(test_key(2), TEST_CHAIN_ID, 0,
                wire::Transfer{test_address(1), test_address(2), "1", wire::format_u128(FEE)}),
      "invalid public key or signer address mismatch");
  expect_refused(s, signed_transfer(test_key(1), TEST_CHAIN_ID, 0, test_address(2), 0),
                 "invalid transaction parameters: transfer amount must be > 0");
  expect_refused(s, signed_transfer(test_key(1), TEST_CHAIN_ID, 1, test_address(2), 1),
                 "invalid nonce: expected 0, got 1");
  // Amount plus fee passes the top of the u128 range and is refused; a wrapped sum would come to
  // 99'999'999 and look affordable.
  expect_refused(s, signed_transfer(test_key(1), TEST_CHAIN_ID, 0, test_address(2), U128_MAX),
                 "invalid transaction parameters: u128 overflow");
  expect_refused(
      s, signed_transfer(test_key(1), TEST_CHAIN_ID, 0, test_address(2), 100 * RILO - FEE + 1),
      "insufficient balance: have 100000000000000, need 100000000000001");

  // The first figure is the burned part and the second the miner's: 100'000'000 splits into two
  // halves of 50'000'000. The payment also creates account 3.
  EXPECT_EQ(
      expect_applied(s, signed_transfer(test_key(1), TEST_CHAIN_ID, 0, test_address(3), RILO)),
      (AppliedTxFees{50'000'000, 50'000'000}));
  EXPECT_EQ(s.get_balance(test_address(1)), 99 * RILO - FEE);
  EXPECT_EQ(s.get_nonce(test_address(1)), 1u);
  EXPECT_EQ(s.get_balance(test_address(3)), RILO);
  EXPECT_EQ(s.get_nonce(test_address(3)), 0u);
  EXPECT_EQ(s.total_burned_pulse, 50'000'000u);

  // An odd fee gives the odd pulse to the miner; a self-transfer only pays the fee.
  EXPECT_EQ(expect_applied(
                s, signed_transfer(test_key(1), TEST_CHAIN_ID, 1, test_address(1), 5, FEE + 1)),
            (AppliedTxFees{50'000'000, 50'000'001}));
  EXPECT_EQ(s.get_balance(test_address(1)), 99 * RILO - 2 * FEE - 1);
  EXPECT_EQ(s.get_nonce(test_address(1)), 2u);

  // The whole balance minus the fee empties the account.
  expect_applied(s,
                 signed_transfer(test_key(2), TEST_CHAIN_ID, 0, test_address(1), 10 * RILO - FEE));
  // The emptied account keeps its nonce, so a nonce it has spent stays spent even when its balance
  // is zero.
  EXPECT_EQ(s.get_balance(test_address(2)), 0u);
  EXPECT_EQ(s.get_nonce(test_address(2)), 1u);
  EXPECT_EQ(s.total_burned_pulse, 150'000'000u);
}

TEST(ApplyTx, OpenChannelRules) {
  ChainState s = funded();
  const TestHashChain chain(10);
  const auto open = [&](wire::OpenChannel p, std::uint64_t nonce = 0) {
    return signed_tx(test_key(1), TEST_CHAIN_ID, nonce, std::move(p));
  };
  expect_refused(s, open(open_payload(1, 1, 10, chain, 10, 1)),
                 "invalid transaction parameters: sender and recipient must differ");
  expect_refused(s, open(open_payload(1, 2, 0, chain, 10, 1)),
                 "invalid transaction parameters: invalid channel economics");
  expect_refused(s, open(open_payload(1, 2, 10, chain, 0, 1)),
                 "invalid transaction parameters: invalid channel economics");
  expect_refused(s, open(open_payload(1, 2, 10, chain, 10, 0)),
                 "invalid transaction parameters: invalid channel economics");
  // Two steps at U128_MAX / 2 + 1 = 2^127 make 2^128, one past the largest value, so the capacity
  // is refused before it can be compared with the deposit.
  expect_refused(s, open(open_payload(1, 2, U128_MAX, chain, 2, U128_MAX / 2 + 1)),
                 "invalid transaction parameters: channel capacity overflow");
  expect_refused(s, open(open_payload(1, 2, 10 * RILO - 1, chain, 10, RILO)),
                 "invalid transaction parameters: deposit below max_steps * unit_price");
  expect_refused(s, open(open_payload(1, 2, RILO, chain, 10, 1), 3),
                 "invalid nonce: expected 0, got 3");
  expect_refused(s, open(open_payload(1, 2, U128_MAX, chain, 10, 1)),
                 "invalid transaction parameters: u128 overflow");
  expect_refused(s, open(open_payload(1, 2, 100 * RILO, chain, 10, 1)),
                 "insufficient balance: have 100000000000000, need 100000100000000");

  // Deposit exactly at capacity; the root is stored in normalised form.
  wire::OpenChannel at_capacity = open_payload(1, 2, 10 * RILO, chain, 10, RILO);
  for (char& c : at_capacity.root_hash_hex) c = static_cast<char>(std::toupper(c));
  at_capacity.root_hash_hex = "0x" + at_capacity.root_hash_hex;
  const SignedTransaction tx = open(at_capacity);
  expect_applied(s, tx);
  // The id computed from the plain root finds the channel although the payload gave the root
  // prefixed and in upper case, so the id doesn't depend on how the root was spelled.
  const ChannelState& c = s.channels.at(channel_key(1, 2, 0, chain));
  EXPECT_EQ(c.channel_id, channel_key(1, 2, 0, chain));
  EXPECT_EQ(c.root_hash_hex, chain.root_hex());
  EXPECT_EQ(c.deposit_pulse, 10 * RILO);
  EXPECT_EQ(c.status, ChannelStatus::Open);
  EXPECT_EQ(c.opened_height, TX_HEIGHT);
  EXPECT_EQ(c.expires_at, TX_TIME + 100);
  EXPECT_EQ(s.get_balance(test_address(1)), 90 * RILO - FEE);
  // The same transaction again: the id check comes before the nonce check.
  expect_refused(s, tx, "invalid transaction parameters: channelId already exists");
}

// GoogleTest builds a new object for each test, so each one starts from funded() with no channels.
// Opening consumes a nonce of account 1; the tests therefore go on with nonce 1 for it and nonce 0
// for the recipient.
class ChannelTest : public ::testing::Test {
 protected:
  // Sender 1 opens to recipient `to` a channel of 10 steps at `price`, depositing `deposit`.
  std::string open(std::uint8_t to, u128 deposit, u128 price, std::uint64_t nonce) {
    // apply_tx returns the fee split and not the channel id, so the id is worked out from both
    // parties, the opening nonce and the chain.
    expect_applied(s, signed_tx(test_key(1), TEST_CHAIN_ID, nonce,
                                open_payload(1, to, deposit, chain, 10, price)));
    return channel_key(1, to, nonce, chain);
  }
  SignedTransaction close(std::uint8_t signer, const std::string& id, std::uint32_t steps,
                          std::uint64_t nonce, std::string preimage = {}) {
    // Without an explicit preimage the one belonging to the claimed step count is used, giving an
    // honest close; cases with a wrong count or a mismatched preimage pass their own.
    if (preimage.empty()) preimage = chain.preimage_hex(steps);
    return close_tx(signer, id, preimage, steps, nonce);
  }
  SignedTransaction refund(std::uint8_t signer, const std::string& id, std::uint64_t nonce) {
    return signed_tx(test_key(signer), TEST_CHAIN_ID, nonce,
                     wire::RefundChannel{id, wire::format_u128(FEE)});
  }

  ChainState s = funded();
  TestHashChain chain{10};
};

TEST_F(ChannelTest, CloseRules) {
  const std::string id = open(2, 10 * RILO, RILO, 0);
  expect_refused(s, close(2, std::string(64, 'a'), 3, 0),
                 "channel not found: " + std::string(64, 'a'));
  std::string upper = "0x" + std::string(64, 'A');
  expect_refused(s, close(2, upper, 3, 0), "channel not found: " + std::string(64, 'a'));
  expect_refused(s, close(1, id, 3, 1), "invalid public key or signer address mismatch");
  expect_refused(s, close(2, id, 0, 0, chain.preimage_hex(1)),
                 "invalid transaction parameters: invalid steps count");
  // The channel was opened for 10 steps, so 11 is out of range; a real preimage is passed so that
  // the count is what gets refused.
  expect_refused(s, close(2, id, 11, 0, chain.preimage_hex(1)),
                 "invalid transaction parameters: invalid steps count");
  expect_refused(s, close(2, id, 3, 1), "invalid nonce: expected 0, got 1");
  // A preimage for 4 steps does not prove 3: the number of steps claimed has to match the preimage
  // exactly.
  expect_refused(s, close(2, id, 3, 0, chain.preimage_hex(4)), "hashchain verification failed");

  // Partial settlement: 3 of 10 steps paid, the rest back to the sender. The id may come
  // with a prefix and in upper case.
  std::string id_upper = id;
  for (char& c : id_upper) c = static_cast<char>(std::toupper(c));
  const u128 sender_before = s.get_balance(test_address(1));
  expect_applied(s, close(2, "0x" + id_upper, 3, 0));
  const ChannelState& c = s.channels.at(id);
  EXPECT_EQ(c.status, ChannelStatus::Closed);
  EXPECT_EQ(c.settled_amount_pulse, 3 * RILO);
  EXPECT_EQ(c.steps_settled, 3u);
  EXPECT_EQ(s.get_balance(test_address(2)), 13 * RILO - FEE);
  EXPECT_EQ(s.get_nonce(test_address(2)), 1u);
  EXPECT_EQ(s.get_balance(test_address(1)), sender_before + 7 * RILO);
  EXPECT_EQ(s.get_nonce(test_address(1)), 1u);

  expect_refused(s, close(2, id, 3, 1), "channel is not OPEN");
  // The time is well past expiry, which leaves the closed status as the reason for the refusal.
  expect_refused(s, refund(1, id, 1), "channel is not OPEN", TX_TIME + 1000);
}

TEST_F(ChannelTest, FullSettlementToARecipientWithoutAccount) {
  // Deposit above capacity: a full close pays the capacity and refunds the rest.
  const std::string id = open(3, 12 * RILO, RILO, 0);
  // The recipient has nothing to pay the fee with beforehand, so the close works because the 10
  // RILO being settled count towards the fee.
  ASSERT_EQ(s.accounts.count(test_address(3)), 0u);
  const u128 sender_before = s.get_balance(test_address(1));
  expect_applied(s, close(3, id, 10, 0));
  EXPECT_EQ(s.get_balance(test_address(3)), 10 * RILO - FEE);
  EXPECT_EQ(s.get_nonce(test_address(3)), 1u);
  EXPECT_EQ(s.get_balance(test_address(1)), sender_before + 2 * RILO);
  EXPECT_EQ(s.channels.at(id).settled_amount_pulse, 10 * RILO);
}

TEST_F(ChannelTest, SettlementSmallerThanTheFee) {
  const std::string id = open(3, 10, 1, 0);  // 10 pulse in 10 steps
  // The 10 pulse being settled count as available, hence have 10 and not 0, but they don't cover
  // the fee, and the channel stays open.
  expect_refused(s, close(3, id, 10, 0), "insufficient balance: have 10, need 100000000");
}

TEST_F(ChannelTest, RefundRules) {
  const std::string id = open(2, 10 * RILO, RILO, 0);
  const std::uint64_t expiry = TX_TIME + 100;
  expect_refused(s, refund(2, id, 0), "invalid public key or signer address mismatch", expiry);
  // Expiry is inclusive: the refund is refused one second before it and accepted at that very
  // second, as the applied call further down shows.
  expect_refused(s, refund(1, id, 1), "invalid transaction parameters: channel has not expired yet",
                 expiry - 1);
  expect_refused(s, refund(1, id, 0), "invalid nonce: expected 1, got 0", expiry);
  const u128 before = s.get_balance(test_address(1));
  expect_applied(s, refund(1, id, 1), expiry);
  EXPECT_EQ(s.get_balance(test_address(1)), before + 10 * RILO - FEE);
  EXPECT_EQ(s.get_nonce(test_address(1)), 2u);
  const ChannelState& c = s.channels.at(id);
  EXPECT_EQ(c.status, ChannelStatus::Refunded);
  EXPECT_EQ(c.settled_amount_pulse, 0u);
  EXPECT_EQ(c.steps_settled, 0u);
  expect_refused(s, refund(1, id, 2), "channel is not OPEN", expiry);
  expect_refused(s, close(2, id, 3, 0), "channel is not OPEN");
}

TEST_F(ChannelTest, RefundWhoseFeeExceedsDepositAndBalance) {
  ChainState poor(TEST_CHAIN_ID);
  poor.accounts[test_address(1)] = {FEE + 10, 0};
  // The helpers act on the fixture's s, so the poorer state has to take its place. FEE + 10 covers
  // exactly the deposit of 10 and the opening fee, leaving zero.
  std::swap(s, poor);
  const std::string id = open(2, 10, 1, 0);
  ASSERT_EQ(s.get_balance(test_address(1)), 0u);
  expect_refused(s, refund(1, id, 1), "insufficient balance: have 10, need 100000000",
                 TX_TIME + 100);
}

TEST(ApplyTx, JournalTrialsRollBackWhole) {
  ChainState s = funded();
  const std::string before = to_json(s);
  {
    StateJournal trial(s);
    ASSERT_TRUE(trial
                    .apply_tx(signed_transfer(test_key(1), TEST_CHAIN_ID, 0, test_address(2), RILO),
                              TX_HEIGHT, TX_TIME)
                    .ok());
    ASSERT_TRUE(trial
                    .apply_tx(signed_transfer(test_key(1), TEST_CHAIN_ID, 1, test_address(3), RILO),
                              TX_HEIGHT, TX_TIME)
                    .ok());
    // Nonce 1 was used by the transfer before, so this is refused. The refusal takes back nothing
    // from the two earlier ones, as nonce 2 below shows; leaving the scope without a commit then
    // undoes both.
    EXPECT_FALSE(
        trial
            .apply_tx(signed_transfer(test_key(1), TEST_CHAIN_ID, 1, test_address(3), RILO),
                      TX_HEIGHT, TX_TIME)
            .ok());
    EXPECT_EQ(trial.state().get_nonce(test_address(1)), 2u);
  }
  EXPECT_EQ(to_json(s), before);
}

}  // namespace
}  // namespace rilo::state
