// Node-side policy limits: what this node lets into its mempool and puts in its own blocks.
// None of them changes which blocks are valid; a block from a peer is judged by the consensus
// rules alone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rilo::node {

// The largest block a peer frame can carry (16 MiB); a bigger one could never be relayed.
inline constexpr std::size_t MAX_RELAY_BLOCK_BYTES = 16u << 20;

struct NodeLimits {
  // Hash-chain steps a channel close may ask for to enter the mempool (about 50 ms of Keccak).
  std::uint64_t max_close_steps = 100'000;
  // Compact JSON bytes of the blocks this node assembles (templates and its miner).
  std::size_t max_block_bytes = 8u << 20;
  // The mempool's caps: compact JSON bytes and count of pending transactions.
  std::size_t mempool_max_bytes = 64u << 20;
  std::size_t mempool_max_count = 50'000;
  // Pending transactions one sender may have chained in the mempool.
  std::size_t max_pending_per_sender = 64;
  // Seconds a transaction may stay pending before it is dropped.
  std::uint64_t mempool_expiry_secs = 24 * 60 * 60;
  // Blocks below the tip a heavier branch may fork from; a deeper one is refused (and logged)
  // so that no single peer can make the node rewrite its history at will.
  std::uint64_t max_reorg_depth = 1000;
  // Whether side branches are kept and a heavier one taken over (off only in tests that play
  // a node which keeps the first chain it has).
  bool reorganise = true;
  // Whether blocks and transactions taken from peers are passed on to the other peers; off
  // only in tests that need a node which announces nothing but its own.
  bool relay = true;

  bool operator==(const NodeLimits&) const = default;
};

}  // namespace rilo::node
