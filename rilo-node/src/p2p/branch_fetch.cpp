/*
 * Walks down a peer's branch in growing steps until an answer joins a block we know, then offers
 * the linked run of blocks from there up. start opens a round and yields the first request;
 * on_answer checks each answer, remembers its blocks and yields the next request, an offer or an
 * end. Sending is left to the caller, which must report its requests through request_sent and pass
 * answers through take_answer so that the fetch's own answer can be told from others. One round
 * runs at a time.
 */
#include "p2p/branch_fetch.hpp"

#include <algorithm>
#include <limits>
#include <utility>

namespace rilo::p2p {

// Gives null for an empty list and the first of several blocks at the same height. The pointer is
// into `blocks`, so it lasts only as long as that vector is left unchanged.
const state::Block* lowest_block(const std::vector<state::Block>& blocks) {
  const state::Block* lowest = nullptr;
  for (const auto& block : blocks)
    if (!lowest || block.header.height < lowest->header.height) lowest = &block;
  return lowest;
}

std::optional<FetchRequest> BranchFetch::start(std::uint64_t unknown_height,
                                               std::uint64_t our_height, std::uint64_t max_depth) {
  if (waiting_ || unknown_height == 0) return std::nullopt;
  const std::uint64_t reach =
      max_depth > std::numeric_limits<std::uint64_t>::max() - FETCH_DEPTH_MARGIN
          ? std::numeric_limits<std::uint64_t>::max()
          : max_depth + FETCH_DEPTH_MARGIN;
  // Stops at 0 instead of wrapping round when the chain is shorter than the reach.
  const std::uint64_t floor = our_height > reach ? our_height - reach : 0;
  // An announcement far below the depth limit could never make us switch: not worth a request.
  if (unknown_height - 1 < floor) return std::nullopt;
  waiting_ = true;
  unknown_height_ = unknown_height;
  floor_ = floor;
  requests_ = 0;
  remembered_.clear();
  return next_request();
}

// One below the block, then twice as far each time (1, 2, 4, ... below it), never below the
// floor: a fork d blocks down is found in about log2(d) requests.
std::optional<FetchRequest> BranchFetch::next_request() {
  if (requests_ >= MAX_FETCH_REQUESTS) return std::nullopt;
  if (requests_ > 0 && asked_from_ == floor_) return std::nullopt;
  const std::uint64_t offset = std::uint64_t{1} << requests_;
  // start makes sure unknown_height_ is above floor_, so the subtraction cannot wrap. For height
  // 100 and floor 90 the requests start at 99, 98, 96, 92 and then 90, unless the request limit
  // ends the walk sooner.
  asked_from_ = unknown_height_ - floor_ > offset ? unknown_height_ - offset : floor_;
  ++requests_;
  return FetchRequest{asked_from_};
}

void BranchFetch::request_sent(bool by_fetch) {
  order_.request_sent(by_fetch);
}

bool BranchFetch::take_answer() {
  // The order is consulted first so that the answer is counted even when no round is waiting;
  // swapping the operands would throw the count off.
  return order_.take_answer() && waiting_;
}

FetchStep BranchFetch::on_answer(std::vector<state::Block> answer, bool lowest_parent_known) {
  if (!waiting_) return FetchEnd::no_link;
  // consistent takes the first block as the lowest and compares neighbours, so it needs ascending
  // heights.
  std::stable_sort(answer.begin(), answer.end(),
                   [](const auto& a, const auto& b) { return a.header.height < b.header.height; });
  if (answer.empty()) return finish(FetchEnd::empty_answer);
  if (!consistent(answer)) return finish(FetchEnd::no_link);
  remember(std::move(answer));
  // Height 0 has no parent to look for, so reaching it ends the walk as well.
  if (lowest_parent_known || asked_from_ == 0) {
    linked_ = true;
    // The run is copied out before finish clears the remembered blocks.
    return finish(FetchOffer{run_from(asked_from_)});
  }
  if (auto next = next_request()) return *next;
  return finish(FetchEnd::too_deep);
}

bool BranchFetch::consistent(const std::vector<state::Block>& answer) const {
  if (answer.front().header.height != asked_from_) return false;
  const state::Block* previous = nullptr;
  for (const auto& block : answer) {
    // The claimed hash is what links are checked with, so it must be the header's own.
    if (block.hash != block.header.block_hash_hex()) return false;
    if (previous && (block.header.height != previous->header.height + 1 ||
                     block.header.prev_hash != previous->hash))
      return false;
    const auto seen = remembered_.find(block.header.height);
    if (seen != remembered_.end() && seen->second.hash != block.hash) return false;
    previous = &block;
  }
  // Where an earlier answer holds the block just above this one's top, the two must link. A gap
  // between them is allowed, and run_from later stops at it.
  const auto above = remembered_.find(previous->header.height + 1);
  return above == remembered_.end() || above->second.header.prev_hash == previous->hash;
}

void BranchFetch::remember(std::vector<state::Block> answer) {
  for (auto& block : answer) {
    const std::uint64_t height = block.header.height;
    // A block already held at this height stays; consistent has checked that both have the same
    // hash.
    remembered_.try_emplace(height, std::move(block));
  }
  // The walk goes down, so the lowest blocks are the ones the joining run continues into.
  while (remembered_.size() > MAX_REMEMBERED_BLOCKS)
    remembered_.erase(std::prev(remembered_.end()));
}

std::vector<state::Block> BranchFetch::run_from(std::uint64_t from) const {
  std::vector<state::Block> run;
  for (auto it = remembered_.find(from); it != remembered_.end(); ++it) {
    // Ends the run at the first missing height or broken link, so what is offered is one unbroken
    // chain. It is empty when nothing is held at `from`.
    if (!run.empty() && (it->first != run.back().header.height + 1 ||
                         it->second.header.prev_hash != run.back().hash))
      break;
    run.push_back(it->second);
  }
  return run;
}

FetchStep BranchFetch::finish(FetchStep step) {
  waiting_ = false;
  remembered_.clear();
  return step;
}

bool BranchFetch::linked_round_ended() {
  // Reading the flag clears it, so a linked round is reported once.
  return std::exchange(linked_, false);
}

}  // namespace rilo::p2p
