#include "node/chain_indexes.hpp"

#include <gtest/gtest.h>

#include "../support/indexed_chain.hpp"
#include "node/tx_direction.hpp"

namespace rilo::node {
namespace {

using testing::ChainStep;
using testing::TempDir;
using testing::test_key;

std::optional<PersistentChain> open_chain(const TempDir& dir) {
  auto chain = PersistentChain::open(dir.str(), testing::TEST_CHAIN_ID, test_key(0).address);
  EXPECT_TRUE(chain.ok()) << (chain.ok() ? "" : chain.error());
  if (!chain.ok()) return std::nullopt;
  return std::move(chain).value();
}

// What a scan of the stored main chain from the tip downward answers, as a text per lookup:
// the definition the indexes must keep to.
struct ScanAnswers {
  const PersistentChain& chain;

  std::vector<state::Block> from_tip() const {
    return chain.recent_blocks(chain.state().height + 1);
  }
  std::string tx(const Hash32& hash) const {
    for (const auto& block : from_tip()) {
      for (std::size_t i = 0; i < block.txs.size(); ++i) {
        if (wire::tx_hash(block.txs[i]).value() == hash)
          return block.hash + "#" + std::to_string(i) + "@" + std::to_string(chain.state().height);
      }
    }
    return "-";
  }
  std::string address(const std::string& address, std::uint64_t limit) const {
    std::string out;
    std::uint64_t concerning = 0;
    for (const auto& block : from_tip()) {
      if (concerning >= limit) break;
      const auto before = concerning;
      for (const auto& tx : block.txs) concerning += tx_direction(tx, address).has_value();
      if (concerning != before) out += std::to_string(block.header.height) + ",";
    }
    return out;
  }
  std::string block(const Hash32& hash) const {
    for (const auto& block : from_tip())
      if (block.hash == wire::to_hex(hash)) return "held " + block.hash;
    return "-";
  }
};

struct IndexAnswers {
  ChainIndexes indexes;

  std::string tx(const Hash32& hash) const {
    auto found = indexes.find_confirmed(hash);
    if (!found) return "-";
    return found->block.hash + "#" + std::to_string(found->position) + "@" +
           std::to_string(found->tip_height);
  }
  std::string address(const std::string& address, std::uint64_t limit) const {
    std::string out;
    for (const auto& block : indexes.blocks_concerning(address, limit))
      out += std::to_string(block.header.height) + ",";
    return out;
  }
  std::string block(const Hash32& hash) const {
    auto found = indexes.find_block(hash);
    if (indexes.holds_block(hash) != found.has_value()) return "holds_block disagrees";
    return found ? "held " + found->hash : "-";
  }
};

// Every transaction and block hash of every step, an absent one of each, every address with
// limits 1, 2 and 100, an absent address and one that begins a real one.
template <typename Answers>
std::vector<std::string> answers(const Answers& answers, const std::vector<ChainStep>& steps,
                                 const state::Block& genesis) {
  std::vector<Hash32> txs{Hash32{}}, blocks{Hash32{}, wire::decode_hex32(genesis.hash).value()};
  for (const auto& step : steps) {
    for (const auto& block : step.blocks) {
      blocks.push_back(wire::decode_hex32(block.hash).value());
      for (const auto& tx : block.txs) txs.push_back(wire::tx_hash(tx).value());
    }
  }
  std::vector<std::string> out;
  for (const auto& hash : txs) out.push_back(answers.tx(hash));
  for (const auto& hash : blocks) out.push_back(answers.block(hash));
  std::vector<std::string> addresses{"nobody", test_key(3).address.substr(0, 10)};
  for (std::uint8_t k = 0; k < 6; ++k) addresses.push_back(test_key(k).address);
  for (const auto& address : addresses) {
    for (std::uint64_t limit : {1, 2, 100}) out.push_back(answers.address(address, limit));
  }
  return out;
}

// The lookups answer what the scan answers on the genesis alone (nothing indexed yet), after
// every change of the main chain, and after a reopen.
TEST(ChainIndexes, AnswerWhatAScanFromTheTipAnswersThroughReorganisations) {
  TempDir dir;
  std::optional<PersistentChain> opened = open_chain(dir);
  PersistentChain& chain = *opened;
  const state::Block genesis = *chain.get_block(0);
  const auto steps = testing::reorg_steps(chain.state());
  auto expect_scan_answers = [&](const PersistentChain& c) {
    const auto expected = answers(ScanAnswers{c}, steps, genesis);
    EXPECT_EQ(answers(IndexAnswers{ChainIndexes(c)}, steps, genesis), expected);
    EXPECT_LT(static_cast<std::size_t>(std::count(expected.begin(), expected.end(), "-")),
              expected.size());
  };
  expect_scan_answers(chain);
  for (const ChainStep& step : steps) {
    SCOPED_TRACE(step.name);
    ASSERT_TRUE(chain.switch_chain(step.kept, step.blocks, false, nullptr, nullptr, nullptr).ok());
    expect_scan_answers(chain);
  }
  opened.reset();
  opened = open_chain(dir);
  expect_scan_answers(*opened);
}

// An entry whose block cannot be read any more: the transaction is sought by scanning, the
// block by hash is absent, and the rest of the chain still answers.
TEST(ChainIndexes, AnUnreadableIndexedBlockIsPassedOver) {
  TempDir dir;
  std::optional<PersistentChain> chain = open_chain(dir);
  const auto steps = testing::reorg_steps(chain->state());
  for (const ChainStep& step : {steps[0], steps[1]})
    ASSERT_TRUE(chain->switch_chain(step.kept, step.blocks, false, nullptr, nullptr, nullptr).ok());
  const state::Block lost = *chain->get_block(2);
  ASSERT_TRUE(chain->store().write_synced({{block_key(2), "not json"}}).ok());
  chain.reset();  // reopened, so that no parsed copy of the block is left
  chain = open_chain(dir);
  const ChainIndexes indexes(*chain);
  const Hash32 lost_hash = wire::decode_hex32(lost.hash).value();
  EXPECT_FALSE(indexes.find_block(lost_hash).has_value());
  EXPECT_TRUE(indexes.holds_block(lost_hash));  // the entry alone answers, as before
  EXPECT_FALSE(indexes.find_confirmed(wire::tx_hash(lost.txs[0]).value()).has_value());
  auto first = indexes.find_confirmed(wire::tx_hash(steps[0].blocks[0].txs[0]).value());
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->block.header.height, 1u);
  const auto concerning = indexes.blocks_concerning(test_key(0).address, 100);
  ASSERT_EQ(concerning.size(), 1u);
  EXPECT_EQ(concerning[0].header.height, 1u);
}

}  // namespace
}  // namespace rilo::node
