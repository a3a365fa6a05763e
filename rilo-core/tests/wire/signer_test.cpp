// The signer of a transaction is read exactly as transaction application reads it: every key
// text gives an address precisely when apply_tx gets past the key.
#include "rilo/wire/signer.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

#include "rilo/crypto/keys.hpp"
#include "rilo/state/chain_state.hpp"
#include "rilo/state/state_error.hpp"
#include "rilo/testing/keys.hpp"
#include "rilo/testing/transactions.hpp"
#include "rilo/wire/hex.hpp"

namespace rilo::wire {
namespace {

using namespace rilo::testing;

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A close signed by key 1, with the key written as `key_hex` (the signature does not cover it).
SignedTransaction close_with_key(std::string key_hex) {
  SignedTransaction tx =
      signed_tx(test_key(1), TEST_CHAIN_ID, 0,
                CloseChannel{std::string(64, 'a'), std::string(64, 'b'), 1, "100000000"});
  tx.public_key_hex = std::move(key_hex);
  return tx;
}

TEST(Signer, KeyTextsAgreeWithApplyTx) {
  const std::string key = to_hex(test_key(1).public_key);
  struct Case {
    const char* name;
    std::string key_hex;
    bool derives;
  };
  const Case cases[] = {
      {"plain", key, true},
      {"0x prefix", "0x" + key, true},
      {"upper-case digits", upper(key), true},
      {"0X is no prefix", "0X" + key, false},
      {"odd length", key + "0", false},
      {"1951 bytes", key.substr(2), false},
      {"1953 bytes", key + "00", false},
      {"non-hex character", "zz" + key.substr(2), false},
      {"empty", "", false},
      {"lone 0x", "0x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SignedTransaction tx = close_with_key(c.key_hex);
    const std::optional<std::string> signer = signer_address(tx);
    EXPECT_EQ(signer, c.derives ? std::optional(test_address(1)) : std::nullopt);
    EXPECT_EQ(sender_of(tx), signer);  // a close names no sender

    // apply_tx gets past the key exactly when the signer derives: the close then fails on the
    // missing channel, after the signature check.
    state::ChainState s(TEST_CHAIN_ID);
    const auto applied = s.apply_tx(tx, 1, 0);
    ASSERT_FALSE(applied.ok());
    const bool past_key = applied.error().kind == state::StateError::Kind::ChannelNotFound;
    EXPECT_EQ(past_key, c.derives) << applied.error().display();
  }
}

TEST(Signer, SenderOfNamedSenderKindsIsThePayloadSender) {
  SignedTransaction transfer = signed_transfer(test_key(1), TEST_CHAIN_ID, 0, test_address(2), 5);
  transfer.public_key_hex = to_hex(test_key(3).public_key);  // not the sender's key
  EXPECT_EQ(sender_of(transfer), test_address(1));
  EXPECT_EQ(signer_address(transfer), test_address(3));

  SignedTransaction open = transfer;
  open.payload = OpenChannel{
      "not an address", test_address(2), "1", std::string(64, '0'), 1, "1", 0, "100000000"};
  open.public_key_hex = "odd";
  EXPECT_EQ(sender_of(open), "not an address");
  EXPECT_EQ(signer_address(open), std::nullopt);

  SignedTransaction refund = transfer;
  refund.payload = RefundChannel{std::string(64, 'c'), "100000000"};
  EXPECT_EQ(sender_of(refund), test_address(3));
}

}  // namespace
}  // namespace rilo::wire
