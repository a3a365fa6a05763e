// Transactions the wallet signs are ones rilo_core's own rules accept.
#include "tx/tx_builder.hpp"

#include <gtest/gtest.h>

#include "rilo/crypto/hash_chain.hpp"
#include "rilo/state/apply_tx.hpp"
#include "rilo/state/chain_state.hpp"
#include "rilo/testing/keys.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"
#include "tx/voucher.hpp"

namespace rilo::wallet {
namespace {

// The wallet key made from shared test seed n is shared test key n.
SigningKey key_of(std::uint8_t n) {
  auto key = SigningKey::from_seed(Secret32(testing::test_seed(n)));
  // EXPECT and not ASSERT, because ASSERT returns from the function without a value and only fits
  // void functions.
  EXPECT_TRUE(key.ok());
  EXPECT_EQ(key->address(), testing::test_address(n));
  return std::move(key).value();
}

TEST(TxBuilder, ChannelLifeAppliesUnderTheChainRules) {
  const SigningKey alice = key_of(1);
  const SigningKey bob = key_of(2);
  const std::uint64_t chain = 71401;
  state::ChainState st = state::ChainState(chain);
  st.accounts[alice.address()].balance_pulse = 1'000'000'000'000;

  // The second number in the braces counts each sender's transactions from zero: Alice uses 0, 1
  // and 2, Bob starts at 0.
  auto pay = build_transfer(alice, {chain, 0, state::BASE_TX_FEE_PULSE}, bob.address(), 5000);
  ASSERT_TRUE(pay.ok()) << pay.error();
  ASSERT_TRUE(st.apply_tx(*pay, 1, 100).ok());
  EXPECT_TRUE(st.get_balance(bob.address()) == 5000);

  Secret32 secret(testing::test_seed(3));
  // The deposit of 10'000'000'000 is exactly 10 steps at 1'000'000'000 each.
  OpenChannelTerms terms{
      bob.address(), 10'000'000'000, chain_root(secret, 10), 10, 1'000'000'000, 200};
  auto open = build_open_channel(alice, {chain, 1, state::BASE_TX_FEE_PULSE}, terms);
  ASSERT_TRUE(open.ok()) << open.error();
  ASSERT_TRUE(st.apply_tx(*open, 2, 100).ok());
  // The 1 is the number the opening transaction was built with; another value would give an id the
  // chain state does not hold.
  auto id = wire::derive_channel_id(chain, alice.address(), bob.address(), 1, terms.root);
  ASSERT_TRUE(id.ok());
  ASSERT_EQ(st.channels.count(wire::to_hex(*id)), 1u);

  auto close = build_close_channel(bob, {chain, 0, state::BASE_TX_FEE_PULSE}, *id,
                                   *voucher_for(secret, 10, 7), 7);
  ASSERT_TRUE(close.ok()) << close.error();
  const u128 alice_before = st.get_balance(alice.address());
  auto applied = st.apply_tx(*close, 3, 100);
  ASSERT_TRUE(applied.ok()) << applied.error().display();
  // Bob has the 5000 from the transfer plus 7 steps at 1'000'000'000, less the fee for his own
  // close.
  EXPECT_TRUE(st.get_balance(bob.address()) == 5000 + 7'000'000'000 - state::BASE_TX_FEE_PULSE);
  // The 3 unused steps go back to Alice, who pays no fee here because Bob sent the close.
  EXPECT_TRUE(st.get_balance(alice.address()) == alice_before + 3'000'000'000);

  auto refund = build_refund_channel(alice, {chain, 2, state::BASE_TX_FEE_PULSE}, *id);
  ASSERT_TRUE(refund.ok());
  // 300 lies past the 200 in the terms, so the refund is not refused for coming too early.
  EXPECT_FALSE(st.apply_tx(*refund, 4, 300).ok());  // already closed
}

TEST(TxBuilder, BadRecipientIsATextNotACrash) {
  const SigningKey alice = key_of(1);
  auto tx = build_transfer(alice, {1, 0, 100000000}, "rilo1notanaddress", 1);
  ASSERT_FALSE(tx.ok());
  EXPECT_NE(tx.error().find("invalid rilo1 Bech32m address"), std::string::npos);
}

}  // namespace
}  // namespace rilo::wallet
