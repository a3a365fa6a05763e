/*
 * Checks the on-disk key-value store and the layout of the block keys kept in it. Each store test
 * opens a database in its own temporary directory, writes batches with write_synced and reads back
 * through get, keys or a descending prefix walk. The key tests and the walk tests belong together:
 * heights sort correctly only because keys are ordered byte by byte.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "../support/temp_dir.hpp"
#include "node/store.hpp"

namespace rilo::node {
namespace {

using testing::TempDir;

TEST(StoreKeys, BlockKeysAreThePrefixAndTheBigEndianHeight) {
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes; a plain literal would be cut at the first one when turned
  // into a string.
  EXPECT_EQ(block_key(0), "block:\0\0\0\0\0\0\0\0"s);
  EXPECT_EQ(block_key(1), "block:\0\0\0\0\0\0\0\x01"s);
  EXPECT_EQ(block_key(256), "block:\0\0\0\0\0\0\x01\0"s);
  EXPECT_EQ(block_key(0x0102030405060708), "block:\x01\x02\x03\x04\x05\x06\x07\x08"s);
  EXPECT_EQ(block_key(0).size(), 14u);
  // 255 ends in 00 ff and 256 in 01 00, so the higher height sorts later. With the low byte first
  // the order would be reversed.
  EXPECT_LT(block_key(255), block_key(256));  // byte order follows height order
  EXPECT_EQ(STATE_KEY, "meta:state");
}

TEST(KvStore, SyncedBatchPersistsAcrossReopen) {
  TempDir dir;
  {
    auto store = KvStore::open(dir.str());
    ASSERT_TRUE(store.ok()) << store.error();
    auto absent = store->get("a");
    ASSERT_TRUE(absent.ok());
    EXPECT_FALSE(absent->has_value());
    // The explicit length of 3 keeps the zero byte, showing that keys may hold arbitrary bytes.
    ASSERT_TRUE(store->write_synced({{"b", "2"}, {"a", "1"}, {std::string("z\0y", 3), "3"}}).ok());
    ASSERT_TRUE(store->write_synced({{"a", "replaced"}}).ok());
  }
  // The first store went out of scope with the block above, so these values are read by a newly
  // opened one.
  auto store = KvStore::open(dir.str());
  ASSERT_TRUE(store.ok()) << store.error();
  auto a = store->get("a");
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a->value_or(""), "replaced");
  auto zy = store->get(std::string("z\0y", 3));
  ASSERT_TRUE(zy.ok());
  EXPECT_EQ(zy->value_or(""), "3");
  EXPECT_EQ(store->keys(), (std::vector<std::string>{"a", "b", std::string("z\0y", 3)}));
}

// Pieced values are stored joined, puts come before deletes in one batch, and the batch kept
// between writes carries nothing over: a small write after a large one stores only itself.
TEST(KvStore, PiecedValuesAreStoredJoinedInTheSameBatch) {
  TempDir dir;
  auto store = KvStore::open(dir.str());
  ASSERT_TRUE(store.ok()) << store.error();
  const std::string large(3 << 20, 'x');
  ASSERT_TRUE(store
                  ->write_synced({{"plain", "p"}, {"gone", "g"}}, {"gone"},
                                 {{"pieced", {"ab", "", large, "c"}}, {"empty", {}}})
                  .ok());
  ASSERT_TRUE(store->write_synced({{"small", "s"}}).ok());
  EXPECT_EQ(store->get("pieced")->value_or(""), "ab" + large + "c");
  // The fallback text tells a stored empty value from a missing key: no pieces at all still store
  // the key.
  EXPECT_EQ(store->get("empty")->value_or("absent"), "");
  EXPECT_EQ(store->get("plain")->value_or(""), "p");
  EXPECT_EQ(store->keys(), (std::vector<std::string>{"empty", "pieced", "plain", "small"}));
  // One batch per write_synced call, however many puts, deletes and pieces it carries.
  EXPECT_EQ(store->batches_written(), 2u);
}

TEST(KvStore, PrefixWalksGoHighestFirstAndStopWhenTold) {
  using namespace std::string_literals;
  TempDir dir;
  auto store = KvStore::open(dir.str());
  ASSERT_TRUE(store.ok()) << store.error();
  // The keys crowd around 0xff because a walk cannot find the end of such a prefix by raising its
  // last byte. "a" and "q" are neighbours that must not leak into a walk over "p".
  ASSERT_TRUE(store
                  ->write_synced({{"a", ""},
                                  {"p\xfe"s, ""},
                                  {"p\xff"s, ""},
                                  {"p\xff\x01"s, ""},
                                  {"p\xff\xff"s, ""},
                                  {"q", ""},
                                  {"\xff\xff"s, ""}})
                  .ok());
  struct Case {
    std::string prefix;
    std::size_t stop_after;  // keys taken before the walk is told to stop
    std::vector<std::string> visited;
  };
  const std::vector<Case> cases{
      {"p", 9, {"p\xff\xff"s, "p\xff\x01"s, "p\xff"s, "p\xfe"s}},
      {"p\xff"s, 9, {"p\xff\xff"s, "p\xff\x01"s, "p\xff"s}},  // no byte above 0xff to seek
      {"p", 1, {"p\xff\xff"s}},
      {"\xff"s, 9, {"\xff\xff"s}},  // the prefix of the last key in the store
      {"b", 9, {}},
      {"", 2, {"\xff\xff"s, "q"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> visited;
    store->visit_prefix_descending(c.prefix, [&](std::string_view key) {
      visited.emplace_back(key);
      // Returning false ends the walk after the current key, so stop_after 1 visits exactly one.
      // The value 9 exceeds the seven keys stored, leaving those walks to end by themselves.
      return visited.size() < c.stop_after;
    });
    EXPECT_EQ(visited, c.visited) << c.prefix;
  }
}

TEST(KvStore, OpenFailsWithTheStoreDescription) {
  TempDir dir;
  const std::string file = dir.sub("not-a-directory");
  // A regular file stands where the store needs a directory, so opening must fail with a message
  // rather than give a store.
  std::ofstream(file) << "x";
  auto store = KvStore::open(file);
  ASSERT_FALSE(store.ok());
  EXPECT_FALSE(store.error().empty());
}

}  // namespace
}  // namespace rilo::node
