// Transactions the wallet signs are ones rilo_core's own rules accept.
#include "tx/tx_builder.hpp"

#include <gtest/gtest.h>

#include "rilo/crypto/hash_chain.hpp"
#include "rilo/state/apply_tx.hpp"
#include "rilo/state/chain_state.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"
#include "tx/voucher.hpp"

namespace rilo::wallet {
namespace {

Secret32 seed_of(std::uint8_t b) {
  Secret32 s;
  s.bytes.fill(b);
  return s;
}

TEST(TxBuilder, ChannelLifeAppliesUnderTheChainRules) {
  auto alice = SigningKey::from_seed(seed_of(1));
  auto bob = SigningKey::from_seed(seed_of(2));
  ASSERT_TRUE(alice.ok() && bob.ok());
  const std::uint64_t chain = 71401;
  state::ChainState st = state::ChainState(chain);
  st.accounts[alice->address()].balance_pulse = 1'000'000'000'000;

  auto pay = build_transfer(*alice, {chain, 0, state::BASE_TX_FEE_PULSE}, bob->address(), 5000);
  ASSERT_TRUE(pay.ok()) << pay.error();
  ASSERT_TRUE(st.apply_tx(*pay, 1, 100).ok());
  EXPECT_TRUE(st.get_balance(bob->address()) == 5000);

  Secret32 secret = seed_of(3);
  OpenChannelTerms terms{
      bob->address(), 10'000'000'000, chain_root(secret, 10), 10, 1'000'000'000, 200};
  auto open = build_open_channel(*alice, {chain, 1, state::BASE_TX_FEE_PULSE}, terms);
  ASSERT_TRUE(open.ok()) << open.error();
  ASSERT_TRUE(st.apply_tx(*open, 2, 100).ok());
  auto id = wire::derive_channel_id(chain, alice->address(), bob->address(), 1, terms.root);
  ASSERT_TRUE(id.ok());
  ASSERT_EQ(st.channels.count(wire::to_hex(*id)), 1u);

  auto close = build_close_channel(*bob, {chain, 0, state::BASE_TX_FEE_PULSE}, *id,
                                   *voucher_for(secret, 10, 7), 7);
  ASSERT_TRUE(close.ok()) << close.error();
  const u128 alice_before = st.get_balance(alice->address());
  auto applied = st.apply_tx(*close, 3, 100);
  ASSERT_TRUE(applied.ok()) << applied.error().display();
  EXPECT_TRUE(st.get_balance(bob->address()) == 5000 + 7'000'000'000 - state::BASE_TX_FEE_PULSE);
  EXPECT_TRUE(st.get_balance(alice->address()) == alice_before + 3'000'000'000);

  auto refund = build_refund_channel(*alice, {chain, 2, state::BASE_TX_FEE_PULSE}, *id);
  ASSERT_TRUE(refund.ok());
  EXPECT_FALSE(st.apply_tx(*refund, 4, 300).ok());  // already closed
}

TEST(TxBuilder, BadRecipientIsATextNotACrash) {
  auto alice = SigningKey::from_seed(seed_of(1));
  ASSERT_TRUE(alice.ok());
  auto tx = build_transfer(*alice, {1, 0, 100000000}, "rilo1notanaddress", 1);
  ASSERT_FALSE(tx.ok());
  EXPECT_NE(tx.error().find("invalid rilo1 Bech32m address"), std::string::npos);
}

}  // namespace
}  // namespace rilo::wallet
