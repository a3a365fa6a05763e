// The indexes of the main chain as store keys, written in the same synced batch as the blocks
// they describe, so that a crash leaves blocks and indexes level. Each entry is a key with an
// empty value ending in the height it points at, so the heights of one hash or address are a
// prefix scan away. Pure key building and batch planning, apart from the reindex of a store
// written before the indexes existed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rilo/common/result.hpp"
#include "rilo/common/types.hpp"
#include "rilo/state/block.hpp"

namespace rilo::node {

class KvStore;

// Index key layout (values empty unless said otherwise; heights 8 bytes big-endian):
// "txh:" + 32-byte transaction hash + height; "blh:" + 32-byte block hash + height;
// "adr:" + address length (4 bytes big-endian) + address bytes + height, for every address a
// transaction of that block concerns (concerned_addresses); "meta:indexed" -> 8-byte
// big-endian count N: the blocks at heights below N are indexed, none above.
inline constexpr std::string_view TX_INDEX_PREFIX = "txh:";
inline constexpr std::string_view BLOCK_HASH_INDEX_PREFIX = "blh:";
inline constexpr std::string_view ADDRESS_INDEX_PREFIX = "adr:";
inline constexpr std::string_view INDEXED_KEY = "meta:indexed";

// Whether `key` is an index entry (not the marker).
bool is_index_key(std::string_view key);

// The prefix of the entries of one transaction hash, one block hash or one address; a full
// entry key is the prefix + the height (height_key).
std::string tx_index_prefix(const Hash32& tx_hash);
std::string block_hash_index_prefix(const Hash32& block_hash);
std::string address_index_prefix(std::string_view address);

// The height an entry key ends with (its last 8 bytes); nothing for a key shorter than that.
std::optional<std::uint64_t> indexed_height(std::string_view key);

// "meta:indexed"'s value for `count`, and back; nothing for a value that is not 8 bytes.
std::string indexed_count_value(std::uint64_t count);
std::optional<std::uint64_t> parse_indexed_count(std::string_view value);

// Every entry key of `block` at `height`, each once, in byte order. A transaction whose hash
// cannot be computed, or a block hash that is not 64 hex digits, gives no entry.
std::set<std::string> index_keys_of(const state::Block& block, std::uint64_t height);

// The puts and deletes one chain write makes to the indexes.
struct IndexBatch {
  std::vector<std::string> added;
  std::vector<std::string> erased;  // never a key of `added`: a delete would win over the put
  std::optional<std::uint64_t> indexed_count;  // the new "meta:indexed", when it changes
};

// A stored block by height, or nothing when missing or unreadable.
using StoredBlockReader = std::function<std::optional<state::Block>(std::uint64_t height)>;

// What a write that puts `written` (ascending from height `first`) over `replaced` (the main
// chain blocks it takes off, ascending from `first`) does to indexes complete below
// `indexed_count`, leaving a chain of `new_count` blocks. Entries of replaced blocks go, those
// of written blocks come, and heights below `new_count` not yet indexed are read with `stored`
// and indexed too. While nothing is indexed and the chain is its genesis alone, nothing
// changes: the genesis block is indexed with the first block after it. `written_hashes[i]`,
// where given and not null, is written[i]'s transaction hashes, so they are not computed again.
IndexBatch plan_index_batch(std::uint64_t indexed_count, std::uint64_t first,
                            std::span<const state::Block> replaced,
                            std::span<const state::Block> written, std::uint64_t new_count,
                            const StoredBlockReader& stored,
                            std::span<const std::vector<Hash32>* const> written_hashes = {});

// Indexes the stored blocks from height `indexed_count` up to `new_count` - 1 in synced
// batches, each one advancing "meta:indexed", so a crash resumes where it stopped. `progress`
// gets (indexed, new_count) before the first batch, now and then, and after the last. The
// store's text on a failed write (what was written stays).
Result<void, std::string> reindex_stored_blocks(
    KvStore& store, std::uint64_t indexed_count, std::uint64_t new_count,
    const StoredBlockReader& stored,
    const std::function<void(std::uint64_t indexed, std::uint64_t total)>& progress);

}  // namespace rilo::node
