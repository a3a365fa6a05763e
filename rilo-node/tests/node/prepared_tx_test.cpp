/*
 * Compares prepare_tx with the separate wire and state functions it stands in for: over a mix of
 * good and damaged transactions, the hash, sender, fee, JSON size and signer it reports must match
 * what those functions give for the same transaction. A second test feeds one prepared result to
 * PreparedSigner and shows that the signer is looked up by object identity, not by equal content.
 */
#include "node/prepared_tx.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/test_node.hpp"
#include "node/signature_cache.hpp"
#include "rilo/state/tx_signer.hpp"
#include "rilo/wire/preimage.hpp"
#include "rilo/wire/signer.hpp"
#include "rilo/wire/transaction_json.hpp"

namespace rilo::node {
namespace {

using ::rilo::testing::signed_tx;
using testing::signed_transfer;
using testing::TEST_CHAIN_ID;
using testing::test_key;

// Transactions of every kind, good and bad, as admission meets them.
std::vector<wire::SignedTransaction> assorted() {
  const std::string id(64, 'c'), root(64, 'a');
  const std::string from = test_key(1).address, to = test_key(2).address;
  std::vector<wire::SignedTransaction> txs = {
      signed_transfer(test_key(1), 0, to, 5),
      signed_tx(test_key(1), TEST_CHAIN_ID, 1,
                wire::OpenChannel{from, to, "900", root, 9, "100", 50, "100000000"}),
      signed_tx(test_key(2), TEST_CHAIN_ID, 2, wire::CloseChannel{id, root, 3, "100000000"}),
      signed_tx(test_key(1), TEST_CHAIN_ID, 3, wire::RefundChannel{id, "100000001"}),
  };
  auto prefixed_key = txs[2];  // the close's sender is read from a "0x", upper-case key
  // Upper-cased before the prefix goes on, so the x of "0x" stays lower-case.
  for (char& c : prefixed_key.public_key_hex) c = static_cast<char>(std::toupper(c));
  prefixed_key.public_key_hex = "0x" + prefixed_key.public_key_hex;
  auto short_key = txs[3];  // no sender can be derived
  // Two hex digits are one byte, so the key is still readable hex but a byte short.
  short_key.public_key_hex.resize(short_key.public_key_hex.size() - 2);
  auto bad_signature = txs[0];
  // The digit is swapped for one that surely differs, so the signature keeps its length and stays
  // hex.
  bad_signature.signature_hex[8] = bad_signature.signature_hex[8] == '0' ? '1' : '0';
  auto unreadable_fee = txs[3];  // still hashes: a refund's fee is in no address
  std::get<wire::RefundChannel>(unreadable_fee.payload).fee_pulse = "12x";
  auto escaped = txs[0];  // text the JSON writer escapes
  // Four characters that take more than four in JSON, so a size counted from raw lengths would
  // miss the one expected below.
  escaped.signature_hex = "\"\\\n\x01";
  auto bad_recipient = txs[0];  // no hash: the recipient is not an address
  std::get<wire::Transfer>(bad_recipient.payload).recipient = "rilo1qqq";
  for (auto* tx :
       {&prefixed_key, &short_key, &bad_signature, &unreadable_fee, &escaped, &bad_recipient})
    txs.push_back(*tx);
  return txs;
}

TEST(PreparedTx, MeasuresWhatTheLockedCodeComputed) {
  // One cache serves the whole list, and each transaction is prepared both without a verifier and
  // with it.
  SignatureCache cache;
  for (const auto& tx : assorted()) {
    const auto label = wire::to_json(tx).substr(0, 120);
    for (const state::SignatureVerifier* signatures :
         {static_cast<const state::SignatureVerifier*>(nullptr),
          static_cast<const state::SignatureVerifier*>(&cache)}) {
      const PreparedTx prepared = prepare_tx(tx, signatures);
      EXPECT_EQ(prepared.tx, tx) << label;
      const auto hash = wire::tx_hash_hex(tx);
      // Without a hash just the error text and the missing signer are compared; the other fields
      // are left unchecked.
      if (!hash.ok()) {
        EXPECT_EQ(prepared.hash_error, hash.error().display()) << label;
        EXPECT_FALSE(prepared.signer.has_value()) << label;
        continue;
      }
      EXPECT_FALSE(prepared.hash_error.has_value()) << label;
      EXPECT_EQ(prepared.hash_hex, hash.value()) << label;
      EXPECT_EQ(prepared.sender, wire::sender_of(tx)) << label;
      const auto fee = wire::fee_pulse(tx);
      // A fee that cannot be read counts as 0, as with the "12x" refund.
      EXPECT_EQ(prepared.fee, fee.ok() ? fee.value() : 0) << label;
      EXPECT_EQ(prepared.bytes, wire::to_json(tx).size()) << label;
      // The check without a cache is the yardstick: a signer is expected when it passes and
      // prepare_tx was given a verifier.
      const auto plain = state::check_tx_signer(tx, nullptr);
      if (signatures != nullptr && plain.ok()) {
        EXPECT_EQ(prepared.signer, plain.value()) << label;
      } else {
        EXPECT_FALSE(prepared.signer.has_value()) << label;  // apply_tx checks it again
      }
    }
  }
}

TEST(PreparedTx, ItsSignerStandsForItsOwnObjectOnly) {
  SignatureCache cache;
  const PreparedTx prepared =
      prepare_tx(signed_transfer(test_key(1), 0, test_key(2).address, 5), &cache);
  ASSERT_TRUE(prepared.signer.has_value());
  const PreparedSigner signatures(prepared, nullptr);
  // Pointers are compared, so the answer must be the signer inside `prepared` itself, not an equal
  // copy.
  EXPECT_EQ(signatures.known_signer(prepared.tx), &*prepared.signer);
  const wire::SignedTransaction copy = prepared.tx;
  EXPECT_EQ(signatures.known_signer(copy), nullptr);  // apply_tx checks another object itself
}

}  // namespace
}  // namespace rilo::node
