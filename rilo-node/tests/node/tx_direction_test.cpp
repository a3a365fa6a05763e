/*
 * Checks which way a transaction goes as seen from one address: out, in, self, or no value when
 * the address is not concerned. Transfers and channel openings are judged by the sender and
 * recipient texts they carry, closes and refunds by the address that belongs to the signer's
 * public key. The last part checks that a block's address index entries follow the same rules.
 */
#include "node/tx_direction.hpp"

#include <gtest/gtest.h>

#include <set>

#include "node/store.hpp"
#include "node/stored_indexes.hpp"
#include "rilo/crypto/keys.hpp"
#include "rilo/wire/hex.hpp"

namespace rilo::node {
namespace {

wire::SignedTransaction transfer(std::string from, std::string to) {
  wire::SignedTransaction tx;
  tx.payload = wire::Transfer{std::move(from), std::move(to), "1", "100000000"};
  return tx;
}

// Sets a public key but no signature: the direction depends on the key alone.
wire::SignedTransaction signed_close(const std::string& public_key_hex) {
  wire::SignedTransaction tx;
  tx.payload = wire::CloseChannel{std::string(64, 'a'), std::string(64, 'b'), 1, "100000000"};
  tx.public_key_hex = public_key_hex;
  return tx;
}

TEST(TxDirection, TransfersAndOpeningsCompareSenderAndRecipientTexts) {
  // Texts must match exactly: neither a lower-case a nor an A with a leading space counts as A.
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
  // In turn: an odd number of digits, a non-hex x at full length, one byte too few, and no hex at
  // all. Each gives no direction.
  for (const std::string& bad :
       {pk.substr(1), "0x" + pk.substr(2), pk.substr(2), std::string("zz")}) {
    EXPECT_EQ(tx_direction(signed_close(bad), key.address), std::nullopt);
  }
  EXPECT_EQ(tx_direction(signed_close(pk), "someone else"), std::nullopt);

  // The address entries of a block: each concerned address once, the signer of a close too.
  auto address_entries = [](std::vector<wire::SignedTransaction> txs, std::uint64_t height) {
    state::Block block;
    block.txs = std::move(txs);
    std::set<std::string> out;
    for (const auto& key : index_keys_of(block, height))
      if (key.starts_with(ADDRESS_INDEX_PREFIX)) out.insert(key);
    return out;
  };
  auto entry = [](const std::string& address, std::uint64_t height) {
    return height_key(address_index_prefix(address), height);
  };
  // A and B come from the first transfer and key.address from the close; the transfer from B to
  // itself adds no further address.
  EXPECT_EQ(address_entries({transfer("A", "B"), signed_close(pk), transfer("B", "B")}, 3),
            (std::set<std::string>{entry("A", 3), entry("B", 3), entry(key.address, 3)}));
  EXPECT_EQ(address_entries({transfer("C", "A")}, 7),
            (std::set<std::string>{entry("A", 7), entry("C", 7)}));
  // A key that cannot be read names no address, so this close leaves no address entry.
  EXPECT_EQ(address_entries({signed_close("zz")}, 1), std::set<std::string>{});
}

}  // namespace
}  // namespace rilo::node
