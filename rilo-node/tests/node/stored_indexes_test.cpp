#include "node/stored_indexes.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "../support/indexed_chain.hpp"
#include "node/node_log.hpp"
#include "node/store.hpp"

namespace rilo::node {
namespace {

using testing::ChainStep;
using testing::TempDir;
using testing::test_key;

using Keys = std::vector<std::string>;

Keys stored_index_keys(const PersistentChain& chain) {
  Keys out;
  for (auto& key : chain.store().keys())
    if (is_index_key(key)) out.push_back(std::move(key));
  return out;
}

// The entries the stored main chain calls for.
Keys expected_index_keys(const PersistentChain& chain) {
  std::set<std::string> keys;
  for (std::uint64_t h = 0; h <= chain.state().height; ++h)
    keys.merge(index_keys_of(*chain.get_block(h), h));
  return Keys(keys.begin(), keys.end());
}

std::optional<std::uint64_t> stored_marker(const PersistentChain& chain) {
  auto value = chain.store().get(INDEXED_KEY).value();
  if (!value) return std::nullopt;
  return parse_indexed_count(*value);
}

// Blocks and indexes level: every entry the main chain calls for and no other, and the marker
// covering the whole chain.
void expect_level(const PersistentChain& chain) {
  EXPECT_EQ(stored_index_keys(chain), expected_index_keys(chain));
  EXPECT_EQ(stored_marker(chain), chain.state().height + 1);
  EXPECT_EQ(chain.indexed_count(), chain.state().height + 1);
}

std::vector<std::pair<std::string, std::string>> contents(const PersistentChain& chain) {
  std::vector<std::pair<std::string, std::string>> out;
  for (auto& key : chain.store().keys()) {
    auto value = chain.store().get(key).value().value_or("");
    out.emplace_back(std::move(key), std::move(value));
  }
  return out;
}

PersistentChain open_ok(const TempDir& dir) {
  auto chain = PersistentChain::open(dir.str(), testing::TEST_CHAIN_ID, test_key(0).address);
  EXPECT_TRUE(chain.ok()) << (chain.ok() ? "" : chain.error());
  return std::move(chain).value();
}

// Opens the store, collecting the event lines it logs.
std::pair<PersistentChain, Keys> open_logged(const TempDir& dir) {
  Keys lines;
  set_event_log_sink([&](std::string_view line) {
    const std::string_view tag = "rilo-node: ";
    lines.emplace_back(line.substr(line.find(tag) + tag.size()));
    if (!lines.back().empty() && lines.back().back() == '\n') lines.back().pop_back();
  });
  auto chain = open_ok(dir);
  set_event_log_sink({});
  return {std::move(chain), lines};
}

TEST(StoredIndexKeys, LayoutKeepsHashesAndAddressesApartAndEndsInTheHeight) {
  using namespace std::string_literals;
  Hash32 hash{};
  hash.fill(0xab);
  const std::string hash_bytes(32, '\xab');
  EXPECT_EQ(tx_index_prefix(hash), "txh:" + hash_bytes);
  EXPECT_EQ(block_hash_index_prefix(hash), "blh:" + hash_bytes);
  EXPECT_EQ(address_index_prefix("rilo1x"), "adr:\0\0\0\x06rilo1x"s);
  // One address beginning another never shares its prefix.
  EXPECT_FALSE(height_key(address_index_prefix("ab"), 1).starts_with(address_index_prefix("a")));
  EXPECT_EQ(indexed_height(height_key(tx_index_prefix(hash), 0x0102030405060708)),
            0x0102030405060708u);
  EXPECT_EQ(indexed_height("short"), std::nullopt);
  EXPECT_EQ(INDEXED_KEY, "meta:indexed");
  EXPECT_TRUE(is_index_key(height_key(address_index_prefix(""), 0)));
  EXPECT_FALSE(is_index_key(INDEXED_KEY));
  EXPECT_FALSE(is_index_key(block_key(0)));
  EXPECT_EQ(indexed_count_value(256), "\0\0\0\0\0\0\x01\0"s);
  EXPECT_EQ(parse_indexed_count(indexed_count_value(42)), 42u);
  EXPECT_EQ(parse_indexed_count("1234567"), std::nullopt);
  for (std::string_view prefix : {TX_INDEX_PREFIX, BLOCK_HASH_INDEX_PREFIX, ADDRESS_INDEX_PREFIX}) {
    for (std::string_view chain_key : {BLOCK_KEY_PREFIX, UNDO_KEY_PREFIX, STATE_KEY}) {
      EXPECT_FALSE(chain_key.starts_with(prefix)) << prefix;
      EXPECT_FALSE(prefix.starts_with(chain_key)) << prefix;
    }
  }
}

// Hashes made ahead stand in for the ones the planning would compute; a list that does not
// fit the block is passed over.
TEST(StoredIndexes, HashesMadeAheadGiveTheSameEntries) {
  TempDir dir;
  const auto steps = testing::reorg_steps(open_ok(dir).state());
  const state::Block& block = steps.front().blocks.back();
  ASSERT_FALSE(block.txs.empty());
  std::vector<Hash32> hashes;
  for (const auto& tx : block.txs) hashes.push_back(wire::tx_hash(tx).value());
  const std::vector<Hash32> short_list(hashes.begin(), hashes.end() - 1);
  const auto none = [](std::uint64_t) { return std::optional<state::Block>(); };
  const auto plan = [&](const std::vector<Hash32>* given) {
    const std::vector<const std::vector<Hash32>*> ahead{given};
    return plan_index_batch(5, 5, {}, std::span(&block, 1), 6, none, ahead).added;
  };
  const Keys computed = plan(nullptr);
  EXPECT_EQ(plan(&hashes), computed);
  EXPECT_EQ(plan(&short_list), computed);
}

// Each change writes its entries and deletes those of the blocks taken off in its one batch;
// a change whose write fails leaves every key and value as it was.
TEST(StoredIndexes, WrittenAndTakenOffInTheBlocksBatchAndUntouchedByAFailedWrite) {
  TempDir dir;
  {
    auto chain = open_ok(dir);
    const auto genesis_only = contents(chain);
    EXPECT_EQ(genesis_only.size(), 2u);  // the genesis block waits for the block after it
    for (const ChainStep& step : testing::reorg_steps(chain.state())) {
      SCOPED_TRACE(step.name);
      const auto before = contents(chain);
      const auto indexed_before = chain.indexed_count();
      chain.store().fail_writes_with("disk full");
      auto failed = chain.switch_chain(step.kept, step.blocks, false, nullptr, nullptr, nullptr);
      chain.store().fail_writes_with(std::nullopt);
      ASSERT_FALSE(failed.ok());
      EXPECT_EQ(contents(chain), before);
      EXPECT_EQ(chain.indexed_count(), indexed_before);

      const auto batches = chain.store().batches_written();
      auto switched = chain.switch_chain(step.kept, step.blocks, false, nullptr, nullptr, nullptr);
      ASSERT_TRUE(switched.ok()) << switched.error();
      EXPECT_EQ(chain.store().batches_written(), batches + 1);
      expect_level(chain);
    }
  }
  const auto [reopened, lines] = open_logged(dir);
  EXPECT_EQ(lines, Keys{});
  EXPECT_EQ(reopened.store().batches_written(), 0u);
  expect_level(reopened);
}

// save_block_and_state keeps the indexes level too, replacing a stored block's entries.
TEST(StoredIndexes, SavingOverAStoredBlockReplacesItsEntries) {
  TempDir dir;
  auto chain = open_ok(dir);
  const state::ChainState base = chain.state();
  const auto pay = [&](std::uint8_t to) {
    return testing::signed_transfer(test_key(0), 0, test_key(to).address, 1000);
  };
  for (std::uint8_t to : {3, 4}) {
    const auto block = testing::next_block(base, test_key(1).address, {pay(to)});
    state::ChainState after = base;
    ASSERT_TRUE(after.apply_block(block).ok());
    ASSERT_TRUE(chain.save_block_and_state(block, after).ok());
    expect_level(chain);
  }
  const auto key3 = address_index_prefix(test_key(3).address);
  for (const auto& key : stored_index_keys(chain)) EXPECT_FALSE(key.starts_with(key3));
}

// A store written before the indexes (no entries, no marker) is indexed once at open, with
// progress lines; one whose reindex was cut short resumes from its marker.
TEST(StoredIndexes, AStoreWithoutThemIsIndexedOnceAtOpenAndResumesFromTheMarker) {
  struct Case {
    std::string name;
    std::optional<std::string> marker;  // what "meta:indexed" holds before the reopen
    std::uint64_t entries_below;        // entries kept below this height
    Keys lines;
  };
  const std::vector<Case> cases{
      {"written before the indexes",
       std::nullopt,
       0,
       {"indexing stored blocks: 0/4", "indexing stored blocks: 4/4"}},
      {"cut short at height 2",
       indexed_count_value(2),
       2,
       {"indexing stored blocks: 2/4", "indexing stored blocks: 4/4"}},
      {"unreadable marker",
       std::string("x"),
       3,
       {"indexing stored blocks: 0/4", "indexing stored blocks: 4/4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    {
      auto chain = open_ok(dir);
      for (const ChainStep& step : testing::reorg_steps(chain.state()))
        ASSERT_TRUE(
            chain.switch_chain(step.kept, step.blocks, false, nullptr, nullptr, nullptr).ok());
      Keys erased{std::string(INDEXED_KEY)};
      for (const auto& key : stored_index_keys(chain))
        if (*indexed_height(key) >= c.entries_below) erased.push_back(key);
      std::vector<KvStore::Entry> marker;
      if (c.marker) marker.emplace_back(std::string(INDEXED_KEY), *c.marker);
      ASSERT_TRUE(chain.store().write_synced({}, erased).ok());
      ASSERT_TRUE(chain.store().write_synced(marker).ok());
    }
    {
      const auto [chain, lines] = open_logged(dir);
      EXPECT_EQ(lines, c.lines);
      expect_level(chain);
    }
    const auto [chain, lines] = open_logged(dir);
    EXPECT_EQ(lines, Keys{});
    EXPECT_EQ(chain.store().batches_written(), 0u);
  }
}

}  // namespace
}  // namespace rilo::node
