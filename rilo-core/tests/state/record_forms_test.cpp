// Every consensus record's three JSON forms (compact text, document, reader) agree.
#include <gtest/gtest.h>

#include <string>

#include "rilo/state/block.hpp"
#include "rilo/state/chain_state_json.hpp"
#include "rilo/wire/transaction_json.hpp"

namespace rilo::state {
namespace {

namespace json = wire::json;

// Builds a block for its JSON form only: the hashes are filler that doesn't belong to the header.
// Different fill characters make two swapped hash fields show up.
Block sample_block() {
  Block b;
  b.header = {3,
              1,
              std::string(64, '0'),
              std::string(64, '1'),
              std::string(64, '2'),
              1'700'000'000,
              16,
              42,
              "rilo1miner",
              "50000000000000",
              "0"};
  b.hash = std::string(64, 'a');
  b.pow_hash = std::string(64, 'b');
  // Includes the largest 32-bit and 64-bit values, 4294967295 and ~0ull. A reader that went
  // through a double would round the latter, since a double is exact only up to 2^53.
  const wire::TxPayload payloads[] = {
      wire::Transfer{"rilo1s", "rilo1r", "5", "100000000"},
      wire::OpenChannel{"rilo1s", "rilo1r", "9", std::string(64, 'c'), 4294967295u, "3", ~0ull,
                        "100000000"},
      wire::CloseChannel{std::string(64, 'd'), std::string(64, 'e'), 7, "100000000"},
      wire::RefundChannel{std::string(64, 'd'), "100000000"},
  };
  std::uint64_t nonce = 0;
  for (const auto& payload : payloads) {
    b.txs.push_back({1, nonce++, payload, "ab", "cd"});
  }
  return b;
}

// The deposit-sized U128_MAX checks that 128-bit amounts survive the round trip, and the Refunded
// status covers a state other than the default path of opening and closing.
ChannelState sample_channel() {
  return {std::string(64, 'd'),    "rilo1s", "rilo1r", U128_MAX,
          std::string(64, 'c'),    10,       3,        1'800'000'000,
          ChannelStatus::Refunded, 0,        0,        5};
}

// The compact text, the document's compact text, and the text after a read all match.
template <typename T, typename Read>
void expect_forms_agree(const T& record, const std::string& text, Read read) {
  EXPECT_EQ(json::to_compact(to_json_value(record)), text);
  auto doc = json::parse(text);
  ASSERT_TRUE(doc.ok()) << doc.error();
  // Each record type has its own reader function, so the caller passes it in. The ASSERTs stop
  // before a failed result is dereferenced.
  auto back = read(*doc);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, record);
}

template <typename T>
std::string appended(const T& record) {
  // append_json adds to the end of a string, so starting from an empty one leaves just this
  // record's text.
  std::string out;
  append_json(out, record);
  return out;
}

TEST(RecordForms, EveryRecordsDocumentAndReaderAgreeWithItsText) {
  const Block block = sample_block();
  expect_forms_agree(block, to_json(block), block_from_value);
  expect_forms_agree(block.header, to_json(block.header), block_header_from_value);
  // Each payload is checked inside its transaction and again by itself, because payload_from_value
  // can be called directly.
  for (const auto& tx : block.txs) {
    expect_forms_agree(tx, wire::to_json(tx), wire::transaction_from_value);
    expect_forms_agree(tx.payload, appended(tx.payload), wire::payload_from_value);
  }
  const ChannelState channel = sample_channel();
  expect_forms_agree(channel, appended(channel), channel_state_from_value);
  const AccountState account{U128_MAX, 3};
  expect_forms_agree(account, appended(account), account_state_from_value);
}

}  // namespace
}  // namespace rilo::state
