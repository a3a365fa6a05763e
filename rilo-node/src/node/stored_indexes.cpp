/*
 * Builds the store keys that lead from a transaction hash, a block hash or an address to block
 * heights, and works out how they change when blocks are written or replaced. Block contents
 * become keys in add_keys alone, which index_keys_of, plan_index_batch and reindex_stored_blocks
 * share, so the keys erased for a replaced block are formed just as they were when added. Planning
 * only returns the changes for its caller to write; the reindex writes its own synced batches and
 * moves the "meta:indexed" count along with them.
 */
#include "node/stored_indexes.hpp"

#include <algorithm>

#include "node/store.hpp"
#include "node/tx_direction.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"

namespace rilo::node {

namespace {

// Blocks per synced batch of a reindex: large enough to keep the syncs few, small enough that
// a batch of large blocks stays a few megabytes.
constexpr std::uint64_t REINDEX_BATCH_BLOCKS = 1000;
// A progress line at least this many blocks apart.
constexpr std::uint64_t REINDEX_REPORT_BLOCKS = 10'000;

std::string hash_prefix(std::string_view prefix, const Hash32& hash) {
  std::string out(prefix);
  out.append(reinterpret_cast<const char*>(hash.data()), hash.size());
  return out;
}

// The most significant byte goes first: a length of 258 becomes the bytes 00 00 01 02.
void append_u32_be(std::string& out, std::uint32_t n) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>((n >> shift) & 0xff));
}

// `hashes`, when given, holds the transactions' hashes in order.
void add_keys(const state::Block& block, std::uint64_t height, std::set<std::string>& out,
              const std::vector<Hash32>* hashes = nullptr) {
  // Hashes are matched to transactions by position, so a list of another length is ignored and the
  // hashes are computed instead.
  if (hashes != nullptr && hashes->size() != block.txs.size()) hashes = nullptr;
  for (std::size_t i = 0; i < block.txs.size(); ++i) {
    const auto& tx = block.txs[i];
    if (hashes != nullptr) {
      out.insert(height_key(tx_index_prefix((*hashes)[i]), height));
    } else if (auto hash = wire::tx_hash(tx); hash.ok()) {
      out.insert(height_key(tx_index_prefix(hash.value()), height));
    }
    for (const auto& address : concerned_addresses(tx))
      out.insert(height_key(address_index_prefix(address), height));
  }
  if (auto own = wire::decode_hex32(block.hash); own.ok())
    out.insert(height_key(block_hash_index_prefix(own.value()), height));
}

}  // namespace

bool is_index_key(std::string_view key) {
  return key.starts_with(TX_INDEX_PREFIX) || key.starts_with(BLOCK_HASH_INDEX_PREFIX) ||
         key.starts_with(ADDRESS_INDEX_PREFIX);
}

std::string tx_index_prefix(const Hash32& tx_hash) {
  return hash_prefix(TX_INDEX_PREFIX, tx_hash);
}

std::string block_hash_index_prefix(const Hash32& block_hash) {
  return hash_prefix(BLOCK_HASH_INDEX_PREFIX, block_hash);
}

std::string address_index_prefix(std::string_view address) {
  // The length keeps one address's entries apart from those of a longer address it begins.
  std::string out(ADDRESS_INDEX_PREFIX);
  append_u32_be(out, static_cast<std::uint32_t>(address.size()));
  out.append(address);
  return out;
}

std::optional<std::uint64_t> indexed_height(std::string_view key) {
  if (key.size() < 8) return std::nullopt;
  std::uint64_t height = 0;
  // Shifts the bytes in from the most significant one. The cast to an unsigned byte matters: a
  // negative char would be sign-extended and overwrite the bytes already read.
  for (char c : key.substr(key.size() - 8)) height = (height << 8) | static_cast<std::uint8_t>(c);
  return height;
}

std::string indexed_count_value(std::uint64_t count) {
  // With an empty prefix the key is the 8 height bytes alone, the form parse_indexed_count reads
  // back.
  return height_key("", count);
}

std::optional<std::uint64_t> parse_indexed_count(std::string_view value) {
  // The size is checked exactly here because indexed_height accepts longer text and would read
  // just its tail.
  if (value.size() != 8) return std::nullopt;
  return indexed_height(value);
}

std::set<std::string> index_keys_of(const state::Block& block, std::uint64_t height) {
  std::set<std::string> keys;
  add_keys(block, height, keys);
  return keys;
}

IndexBatch plan_index_batch(std::uint64_t indexed_count, std::uint64_t first,
                            std::span<const state::Block> replaced,
                            std::span<const state::Block> written, std::uint64_t new_count,
                            const StoredBlockReader& stored,
                            std::span<const std::vector<Hash32>* const> written_hashes) {
  IndexBatch batch;
  if (indexed_count == 0 && new_count <= 1) return batch;
  std::set<std::string> added;
  for (std::size_t i = 0; i < written.size(); ++i)
    add_keys(written[i], first + i, added, i < written_hashes.size() ? written_hashes[i] : nullptr);
  const std::uint64_t written_end = first + written.size();
  // Catches up heights that are not indexed yet, skipping those whose keys came from `written`.
  // With indexed_count 5, first 8, two written blocks and new_count 10, heights 5, 6 and 7 are
  // read from the store.
  for (std::uint64_t h = indexed_count; h < new_count; ++h) {
    if (h >= first && h < written_end) continue;
    if (auto block = stored(h)) add_keys(*block, h, added);
  }
  std::set<std::string> erased;
  // Replaced blocks at or above indexed_count have no entries to take away. With indexed_count 10,
  // first 8 and four replaced blocks, only heights 8 and 9 give keys to erase.
  for (std::size_t i = 0; i < replaced.size() && first + i < indexed_count; ++i)
    add_keys(replaced[i], first + i, erased);
  // An address or transaction found at the same height in both the old and the new block gives the
  // same key in both sets; leaving it out of the deletes keeps its entry.
  for (const auto& key : erased) {
    if (added.count(key) == 0) batch.erased.push_back(key);
  }
  batch.added.assign(added.begin(), added.end());
  if (new_count != indexed_count) batch.indexed_count = new_count;
  return batch;
}

Result<void, std::string> reindex_stored_blocks(
    KvStore& store, std::uint64_t indexed_count, std::uint64_t new_count,
    const StoredBlockReader& stored,
    const std::function<void(std::uint64_t indexed, std::uint64_t total)>& progress) {
  progress(indexed_count, new_count);
  std::uint64_t reported = indexed_count;
  for (std::uint64_t from = indexed_count; from < new_count;) {
    // The step is limited by what remains, so the end cannot pass new_count: from 2000 with a
    // new_count of 2300, it is 2300.
    const std::uint64_t end = from + std::min(REINDEX_BATCH_BLOCKS, new_count - from);
    std::set<std::string> keys;
    for (std::uint64_t h = from; h < end; ++h) {
      if (auto block = stored(h)) add_keys(*block, h, keys);
    }
    std::vector<KvStore::Entry> entries;
    entries.reserve(keys.size() + 1);
    for (const auto& key : keys) entries.emplace_back(key, std::string());
    // The count travels in the same batch as the keys it vouches for, so it cannot run ahead of
    // them after a crash or a failed write.
    entries.emplace_back(std::string(INDEXED_KEY), indexed_count_value(end));
    auto written = store.write_synced(entries);
    if (!written.ok()) return written;
    from = end;
    if (from == new_count || from - reported >= REINDEX_REPORT_BLOCKS) {
      progress(from, new_count);
      reported = from;
    }
  }
  return {};
}

}  // namespace rilo::node
