// BranchFetch: one connection's walk backwards along a peer's chain, for a block whose parent
// we do not know. Pure bookkeeping: the connection sends the requests it names, tells it about
// every "Blocks" answer, and offers the run it hands back to block acceptance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "p2p/answer_order.hpp"
#include "rilo/state/block.hpp"

namespace rilo::p2p {

// At most this many backwards requests for one unknown block.
inline constexpr std::size_t MAX_FETCH_REQUESTS = 12;
// The walk goes at most the reorganisation depth plus this many blocks below our tip.
inline constexpr std::uint64_t FETCH_DEPTH_MARGIN = 64;
// Blocks of earlier answers kept to be offered with the run that joins our chain.
inline constexpr std::size_t MAX_REMEMBERED_BLOCKS = 128;

// Ask the peer for its blocks from this height ("GetBlocks").
struct FetchRequest {
  std::uint64_t from_height = 0;
  bool operator==(const FetchRequest&) const = default;
};
// The answers joined our chain (or reached height 0): offer these, ascending and linked, to
// block acceptance; synchronisation then pulls on from the last one's height + 1.
struct FetchOffer {
  std::vector<state::Block> blocks;
};
// Why a walk ended without joining our chain.
enum class FetchEnd {
  empty_answer,  // the peer has no block where its own chain should have one
  no_link,       // the answer is not the run asked for, is not linked, or contradicts earlier ones
  too_deep,      // the request budget or the depth limit ran out first
};
using FetchStep = std::variant<FetchRequest, FetchOffer, FetchEnd>;

// The lowest block of `blocks` (the first of the lowest height), or nullptr when empty.
const state::Block* lowest_block(const std::vector<state::Block>& blocks);

class BranchFetch {
 public:
  // Whether a walk is waiting for its answer (one at a time per connection).
  bool active() const { return waiting_; }
  // The height of the block whose unknown parent started the latest walk.
  std::uint64_t unknown_height() const { return unknown_height_; }

  // Begins a walk for a block at `unknown_height` whose parent is unknown, with our tip at
  // `our_height` and reorganisations allowed `max_depth` deep: the first request (one below
  // the block). Nothing, and nothing changes, while a walk is active, for a block at height 0,
  // or for one so far below our tip that no request would stay within the depth limit.
  std::optional<FetchRequest> start(std::uint64_t unknown_height, std::uint64_t our_height,
                                    std::uint64_t max_depth);

  // Every "GetBlocks" the connection sends is noted here (`by_fetch` for the walk's own), so
  // that the walk tells its answer from answers to earlier requests: a peer answers in order.
  void request_sent(bool by_fetch);
  // Called for every "Blocks" that arrives, before anything else: true when it is the answer
  // to the walk's request, which must then go to on_answer.
  bool take_answer();

  // The walk's answer. `lowest_parent_known` tells whether the parent of its lowest block
  // (lowest_block) is a block we know. The next request, the run to offer (the walk is then
  // over and the connection is told once, by linked_round_ended, when the pull that follows
  // ends), or why the walk ends.
  FetchStep on_answer(std::vector<state::Block> answer, bool lowest_parent_known);

  // A synchronisation round with this peer ended (an answer added nothing): true exactly once
  // after each walk that joined, so the connection can tell the peer about our tip if we did
  // not move onto its chain.
  bool linked_round_ended();

 private:
  // Checks `answer` (ascending) against the request and the remembered blocks; false when it
  // is not a linked run from the requested height that agrees with them.
  bool consistent(const std::vector<state::Block>& answer) const;
  void remember(std::vector<state::Block> answer);
  // The remembered run from `from`, linked block to block, ascending.
  std::vector<state::Block> run_from(std::uint64_t from) const;
  std::optional<FetchRequest> next_request();
  FetchStep finish(FetchStep step);

  bool waiting_ = false;
  bool linked_ = false;               // a walk joined; its pull has not ended yet
  std::uint64_t unknown_height_ = 0;  // the block whose parent started the walk
  std::uint64_t floor_ = 0;           // lowest height the walk may ask from
  std::uint64_t asked_from_ = 0;      // the request in flight
  std::size_t requests_ = 0;          // requests of this walk so far
  AnswerOrder order_;                 // the walk's request among the connection's
  std::map<std::uint64_t, state::Block> remembered_;
};

}  // namespace rilo::p2p
