#include "node/tx_direction.hpp"

#include <gtest/gtest.h>

#include "node/chain_indexes.hpp"
#include "rilo/crypto/keys.hpp"
#include "rilo/wire/hex.hpp"

namespace rilo::node {
namespace {

wire::SignedTransaction transfer(std::string from, std::string to) {
  wire::SignedTransaction tx;
  tx.payload = wire::Transfer{std::move(from), std::move(to), "1", "100000000"};
  return tx;
}

wire::SignedTransaction signed_close(const std::string& public_key_hex) {
  wire::SignedTransaction tx;
  tx.payload = wire::CloseChannel{std::string(64, 'a'), std::string(64, 'b'), 1, "100000000"};
  tx.public_key_hex = public_key_hex;
  return tx;
}

TEST(TxDirection, TransfersAndOpeningsCompareSenderAndRecipientTexts) {
  const std::tuple<std::string, std::string, std::string, std::optional<std::string_view>> cases[] =
      {
          {"A", "B", "A", "out"},        {"A", "B", "B", "in"},
          {"A", "A", "A", "self"},       {"A", "B", "C", std::nullopt},
          {"A", "B", "a", std::nullopt}, {"A", "B", " A", std::nullopt},
      };
  for (const auto& [from, to, address, direction] : cases) {
    EXPECT_EQ(tx_direction(transfer(from, to), address), direction) << from << to << address;
    wire::SignedTransaction open;
    open.payload = wire::OpenChannel{from, to, "1", "", 1, "1", 0, "1"};
    EXPECT_EQ(tx_direction(open, address), direction);
  }
}

TEST(TxDirection, ClosesAndRefundsBelongToTheirSigner) {
  std::array<std::uint8_t, 32> seed{};
  auto key = crypto::generate_keypair_from_seed(seed).value();
  const std::string pk = wire::to_hex(key.public_key);
  EXPECT_EQ(tx_direction(signed_close(pk), key.address), "out");
  wire::SignedTransaction refund = signed_close(pk);
  refund.payload = wire::RefundChannel{std::string(64, 'a'), "100000000"};
  EXPECT_EQ(tx_direction(refund, key.address), "out");
  for (const std::string& bad :
       {pk.substr(1), "0x" + pk.substr(2), pk.substr(2), std::string("zz")}) {
    EXPECT_EQ(tx_direction(signed_close(bad), key.address), std::nullopt);
  }
  EXPECT_EQ(tx_direction(signed_close(pk), "someone else"), std::nullopt);

  AddressIndex index;
  std::vector<wire::SignedTransaction> block = {transfer("A", "B"), signed_close(pk),
                                                transfer("B", "B")};
  index.add_block(3, block);
  std::vector<wire::SignedTransaction> later = {transfer("C", "A")};
  index.add_block(7, later);
  EXPECT_EQ(index.next_height(), 8u);
  auto heights = [&](const std::string& a) {
    auto span = index.heights_for(a);
    return std::vector<std::uint64_t>(span.begin(), span.end());
  };
  EXPECT_EQ(heights("A"), (std::vector<std::uint64_t>{3, 7}));
  EXPECT_EQ(heights("B"), (std::vector<std::uint64_t>{3}));
  EXPECT_EQ(heights(key.address), (std::vector<std::uint64_t>{3}));
  EXPECT_EQ(heights("D"), (std::vector<std::uint64_t>{}));
}

}  // namespace
}  // namespace rilo::node
