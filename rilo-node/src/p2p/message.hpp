// P2pMessage: the peer protocol's vocabulary, tagged by the member "kind" holding the variant
// name.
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

// Greeting: the sender's chain id, state height and tip hash.
struct Hello {
  std::uint64_t chain_id = 0;
  std::uint64_t height = 0;
  std::string tip_hash;
  bool operator==(const Hello&) const = default;
};

// Asks for stored blocks from `from_height` upwards.
struct GetBlocks {
  std::uint64_t from_height = 0;
  bool operator==(const GetBlocks&) const = default;
};

// The answer to GetBlocks; may be empty.
struct Blocks {
  std::vector<state::Block> blocks;
  bool operator==(const Blocks&) const = default;
};

// Announces one block.
struct NewBlock {
  state::Block block;
  bool operator==(const NewBlock&) const = default;
};

// Announces one transaction.
struct NewTx {
  wire::SignedTransaction tx;
  bool operator==(const NewTx&) const = default;
};

using P2pMessage = std::variant<Hello, GetBlocks, Blocks, NewBlock, NewTx>;

// The variant name written as "kind".
std::string_view message_kind(const P2pMessage& message);

// Compact JSON, "kind" first, then the variant's members in declaration order. Cannot fail.
std::string write_message(const P2pMessage& message);
// "kind" may stand anywhere; a missing or unknown "kind", a missing member or one of the wrong
// type fails with the reader's description; members of other variants are skipped.
Result<P2pMessage, std::string> read_message(std::string_view text);

// The "Blocks" payload of the longest prefix of `blocks` whose text fits in `limit` bytes, and
// how many it holds: an answer never exceeds what a peer reads (a first block alone over the
// limit gives an empty answer).
struct BlocksAnswer {
  std::string payload;
  std::size_t block_count = 0;
};
BlocksAnswer write_blocks_answer(std::span<const state::Block> blocks,
                                 std::size_t limit = MAX_FRAME_LEN);
// The same answer from the blocks' compact JSON texts, spliced in as they are: the texts of
// write_blocks_answer's blocks give its bytes exactly, cut off at the same block.
BlocksAnswer blocks_answer_from_texts(std::span<const std::string> block_texts,
                                      std::size_t limit = MAX_FRAME_LEN);

}  // namespace rilo::p2p
