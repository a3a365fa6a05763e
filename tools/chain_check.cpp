// rilo-chain-check DATA_DIR: checks a stopped node's store against its own blocks.
//
// It reads the state snapshot, rebuilds the state by applying the stored blocks 0..height
// in order to a fresh state of the snapshot's chain id, and requires the rebuilt state to
// equal the snapshot byte for byte in its JSON form. Every height up to the snapshot's
// must hold a readable block; blocks stored above it (a save the crash interrupted) are
// counted, not applied. The undo records kept for the newest blocks must each take its block
// off again: undoing them from the snapshot downward has to reproduce, at every height, the
// state the rebuild had before that block. Undo records above the tip are counted as strays
// (a fault). The index entries must be exactly those of the blocks below the index marker
// ("meta:indexed", at most the block count; absent: nothing indexed yet, as for a lone genesis
// block or a store from before the indexes), none missing and none stray. Side branches are
// held in memory only, so there is no branch data to check.
// Opens the store for writing (RocksDB replays its log), so give it a copy of a live node's
// directory.
//
// Output on success, one line: {"height":H,"tipHash":"…","blocks":N,"aboveTip":K,
// "stateRoot":"…","undoRecords":U,"undoFrom":L,"indexedBelow":I,"indexEntries":E} (height null
// and blocks 0 for a store without any block; undoFrom null without undo records); exit 0.
// On a fault: the reason on standard error, exit 1.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "node/store.hpp"
#include "node/stored_indexes.hpp"
#include "rilo/crypto/keccak.hpp"
#include "rilo/state/apply_block.hpp"
#include "rilo/state/block.hpp"
#include "rilo/state/block_undo.hpp"
#include "rilo/state/chain_state.hpp"
#include "rilo/state/chain_state_json.hpp"
#include "rilo/wire/json.hpp"

namespace {

using rilo::node::KvStore;
using rilo::state::ChainState;

int fail(const std::string& why) {
  std::cerr << "chain check failed: " << why << '\n';
  return EXIT_FAILURE;
}

// Blocks stored at consecutive heights from `from` upward.
std::uint64_t count_blocks_from(const KvStore& store, std::uint64_t from) {
  std::uint64_t n = 0;
  for (;;) {
    auto value = store.get(rilo::node::block_key(from + n));
    if (!value || !value->has_value()) return n;
    ++n;
  }
}

// The lowest height of the unbroken run of undo records ending at `top` (top + 1: none).
std::uint64_t lowest_undo_height(const KvStore& store, std::uint64_t top) {
  std::uint64_t h = top + 1;
  while (h > 0) {
    auto value = store.get(rilo::node::undo_key(h - 1));
    if (!value || !value->has_value()) break;
    --h;
  }
  return h;
}

rilo::Hash32 fingerprint(const ChainState& state) {
  const std::string text = rilo::state::to_json(state);
  return rilo::crypto::sha3_256(
      rilo::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Undoes the records from `top` down to `lowest` on `state` and compares each result with the
// fingerprint of the state the rebuild had before that block. The fault, or nothing.
std::optional<std::string> check_undo(const KvStore& store, ChainState state, std::uint64_t top,
                                      std::uint64_t lowest,
                                      const std::vector<rilo::Hash32>& before) {
  for (std::uint64_t h = top + 1; h-- > lowest;) {
    auto text = store.get(rilo::node::undo_key(h));
    if (!text || !text->has_value()) return "undo record " + std::to_string(h) + " vanished";
    auto undo = rilo::state::block_undo_from_json(**text);
    if (!undo) return "unreadable undo record " + std::to_string(h) + ": " + undo.error();
    rilo::state::undo_block(state, *undo);
    if (fingerprint(state) != before[h - lowest])
      return "undo record " + std::to_string(h) + " does not give the state before its block";
  }
  return std::nullopt;
}

std::set<std::string> stored_index_keys(const KvStore& store) {
  std::set<std::string> out;
  for (auto& key : store.keys())
    if (rilo::node::is_index_key(key)) out.insert(std::move(key));
  return out;
}

// "txh: entry at height 5" and the like, for a fault about `key`.
std::string describe_entry(const std::string& key) {
  return key.substr(0, 4) + " entry at height " +
         std::to_string(rilo::node::indexed_height(key).value_or(0));
}

// The index marker's count (0 without one), or the fault.
rilo::Result<std::uint64_t, std::string> index_marker(const KvStore& store,
                                                      std::uint64_t block_count) {
  auto marker = store.get(rilo::node::INDEXED_KEY);
  if (!marker) return rilo::make_err("reading the index marker: " + marker.error());
  if (!marker->has_value()) return std::uint64_t{0};
  auto count = rilo::node::parse_indexed_count(**marker);
  if (!count) return rilo::make_err(std::string("unreadable index marker"));
  if (*count > block_count) return rilo::make_err(std::string("index marker above the tip"));
  return *count;
}

// The entries the blocks call for against the stored ones: the first one missing or stray.
std::optional<std::string> index_fault(const std::set<std::string>& expected,
                                       const std::set<std::string>& stored) {
  for (const auto& key : expected)
    if (stored.count(key) == 0) return "index " + describe_entry(key) + " missing";
  for (const auto& key : stored)
    if (expected.count(key) == 0) return "stray index " + describe_entry(key);
  return std::nullopt;
}

int check(const KvStore& store) {
  auto snapshot_text = store.get(rilo::node::STATE_KEY);
  if (!snapshot_text) return fail("reading the snapshot: " + snapshot_text.error());
  std::string out;
  if (!snapshot_text->has_value()) {
    const std::uint64_t stray = count_blocks_from(store, 0);
    if (stray != 0) return fail("blocks stored without a state snapshot");
    if (!stored_index_keys(store).empty()) return fail("index entries without a state snapshot");
    std::cout << "{\"height\":null,\"tipHash\":null,\"blocks\":0,\"aboveTip\":0}\n";
    return EXIT_SUCCESS;
  }
  auto snapshot = rilo::state::chain_state_from_json(**snapshot_text);
  if (!snapshot) return fail("unreadable snapshot: " + snapshot.error());
  if (snapshot->before_genesis()) return fail("snapshot of a state without blocks");

  const std::uint64_t undo_from = lowest_undo_height(store, snapshot->height);
  if (auto stray = store.get(rilo::node::undo_key(snapshot->height + 1));
      stray && stray->has_value()) {
    return fail("undo record stored above the tip");
  }
  std::vector<rilo::Hash32> before_block;  // fingerprints of the states at undo_from and up
  auto indexed = index_marker(store, snapshot->height + 1);
  if (!indexed) return fail(indexed.error());
  std::set<std::string> expected_entries;
  ChainState rebuilt(snapshot->chain_id);
  for (std::uint64_t h = 0; h <= snapshot->height; ++h) {
    if (h >= undo_from) before_block.push_back(fingerprint(rebuilt));
    auto text = store.get(rilo::node::block_key(h));
    if (!text) return fail("reading block " + std::to_string(h) + ": " + text.error());
    if (!text->has_value()) return fail("no block stored at height " + std::to_string(h));
    auto block = rilo::state::block_from_json(**text);
    if (!block) return fail("unreadable block " + std::to_string(h) + ": " + block.error());
    auto applied = rebuilt.apply_block(*block);
    if (!applied) {
      return fail("block " + std::to_string(h) + " does not apply: " + applied.error().display());
    }
    if (h < *indexed) expected_entries.merge(rilo::node::index_keys_of(*block, h));
  }
  const std::string rebuilt_json = rilo::state::to_json(rebuilt);
  if (rebuilt_json != **snapshot_text) {
    return fail("the snapshot differs from the state rebuilt from the blocks\n snapshot: " +
                **snapshot_text + "\n rebuilt:  " + rebuilt_json);
  }
  if (undo_from <= snapshot->height) {
    if (auto fault = check_undo(store, rebuilt, snapshot->height, undo_from, before_block))
      return fail(*fault);
  }
  const std::set<std::string> entries = stored_index_keys(store);
  if (auto fault = index_fault(expected_entries, entries)) return fail(*fault);
  const std::uint64_t above = count_blocks_from(store, snapshot->height + 1);
  out = "{\"height\":";
  rilo::wire::json::append_u64(out, rebuilt.height);
  out += ",\"tipHash\":";
  rilo::wire::json::append_quoted(out, rebuilt.tip_hash);
  out += ",\"blocks\":";
  rilo::wire::json::append_u64(out, rebuilt.height + 1);
  out += ",\"aboveTip\":";
  rilo::wire::json::append_u64(out, above);
  out += ",\"stateRoot\":";
  rilo::wire::json::append_quoted(out, rebuilt.compute_state_root());
  out += ",\"undoRecords\":";
  rilo::wire::json::append_u64(out, snapshot->height + 1 - undo_from);
  out += ",\"undoFrom\":";
  if (undo_from <= snapshot->height) {
    rilo::wire::json::append_u64(out, undo_from);
  } else {
    out += "null";
  }
  out += ",\"indexedBelow\":";
  rilo::wire::json::append_u64(out, *indexed);
  out += ",\"indexEntries\":";
  rilo::wire::json::append_u64(out, entries.size());
  std::cout << out << "}\n";
  return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: rilo-chain-check DATA_DIR\n";
    return 2;
  }
  auto store = KvStore::open(argv[1]);
  if (!store) return fail("opening the store: " + store.error());
  return check(*store);
}
