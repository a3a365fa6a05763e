// P2pMessage: the peer protocol's vocabulary and its JSON form.
//
// Five variants, tagged by the member "kind" whose value is the variant name:
//   "Hello"     chain_id, height, tip_hash   greeting: the sender's chain and tip
//   "GetBlocks" from_height                  asks for stored blocks from that height up
//   "Blocks"    blocks (array of Block)      answer to "GetBlocks", possibly empty
//   "NewBlock"  block                        announces one block
//   "NewTx"     tx (SignedTransaction)       announces one transaction
//
// Writing: compact JSON, "kind" first, then the members in the order above. Cannot fail.
// Reading: "kind" may stand anywhere; a missing or unknown "kind", a missing member or a
// member of the wrong type makes the whole text unreadable (the reader's description is
// returned); members that do not belong to the variant are skipped.
//
// write_blocks_answer builds the "Blocks" answer from the longest prefix of the given blocks
// whose payload fits in `limit` bytes, so an answer never exceeds what a peer will read; a
// first block that alone exceeds the limit gives an empty answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "p2p/frame.hpp"
#include "rilo/common/result.hpp"
#include "rilo/state/block.hpp"
#include "rilo/wire/transaction.hpp"

namespace rilo::p2p {

struct Hello {
  std::uint64_t chain_id = 0;
  std::uint64_t height = 0;
  std::string tip_hash;
  bool operator==(const Hello&) const = default;
};

struct GetBlocks {
  std::uint64_t from_height = 0;
  bool operator==(const GetBlocks&) const = default;
};

struct Blocks {
  std::vector<state::Block> blocks;
  bool operator==(const Blocks&) const = default;
};

struct NewBlock {
  state::Block block;
  bool operator==(const NewBlock&) const = default;
};

struct NewTx {
  wire::SignedTransaction tx;
  bool operator==(const NewTx&) const = default;
};

using P2pMessage = std::variant<Hello, GetBlocks, Blocks, NewBlock, NewTx>;

// The variant name written as "kind".
std::string_view message_kind(const P2pMessage& message);

std::string write_message(const P2pMessage& message);
Result<P2pMessage, std::string> read_message(std::string_view text);

// The "Blocks" payload of the first blocks that fit in `limit` bytes, and how many it holds.
struct BlocksAnswer {
  std::string payload;
  std::size_t block_count = 0;
};
BlocksAnswer write_blocks_answer(std::span<const state::Block> blocks,
                                 std::size_t limit = MAX_FRAME_LEN);

}  // namespace rilo::p2p
