// Node: blocks off the tip, side branches and the take-over of a heavier branch.
#include <algorithm>

#include "node/block_precheck.hpp"
#include "node/node.hpp"
#include "node/node_log.hpp"
#include "rilo/state/apply_block.hpp"
#include "rilo/state/block_checks.hpp"
#include "rilo/state/branch_headers.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"

namespace rilo::node {

namespace asio = boost::asio;

namespace {

constexpr std::string_view APPLY_FAILED = "block apply failed: ";

// Whether the main chain's block at `height` is the block `hash`.
bool on_main_chain(const PersistentChain& store, std::uint64_t height, const std::string& hash) {
  if (!store.has_any_blocks() || height > store.state().height) return false;
  if (height == store.state().height) return store.state().tip_hash == hash;
  auto block = store.get_block(height);
  return block && block->hash == hash;
}

// Whether `block` builds on a main-chain block (or on nothing, as a genesis).
bool parent_on_main_chain(const PersistentChain& store, const state::Block& block) {
  if (block.header.height == 0) return block.header.prev_hash == state::EMPTY_TIP_HASH;
  return on_main_chain(store, block.header.height - 1, block.header.prev_hash);
}

// What a node that keeps no branches answers for a block that does not extend its tip: it
// ignores one not above the tip and refuses the rest with the header check's text. The header
// fields alone decide that text, so a state holding only the tip's scalars gives it cheaply.
std::string former_refusal(const state::Block& block, const state::ChainState& tip) {
  if (!tip.before_genesis() && block.header.height <= tip.height) return {};
  state::ChainState probe(tip.chain_id);
  probe.height = tip.height;
  probe.tip_hash = tip.tip_hash;
  probe.difficulty = tip.difficulty;
  auto applied = probe.apply_block(block);
  return applied.ok() ? std::string() : std::string(APPLY_FAILED) + applied.error().display();
}

// The checks a block passes before it is kept off the main chain: its chain, its header on its
// parent, its tx_root.
std::optional<std::string> side_block_refusal(const state::Block& block, std::uint64_t chain_id) {
  if (block.header.chain_id != chain_id)
    return std::string(APPLY_FAILED) + "block validation error: wrong block chain_id";
  auto header = state::check_branch_headers(block.header.prev_hash, std::span(&block.header, 1));
  if (!header.ok()) return "side branch refused: " + header.error();
  if (block.hash != block.header.block_hash_hex())
    return std::string(APPLY_FAILED) + "block validation error: block hash mismatch";
  auto root = state::check_tx_root(block);
  if (!root.ok()) return std::string(APPLY_FAILED) + root.error().display();
  return std::nullopt;
}

// A kept branch as chain_tips and the take-over see it.
struct BranchView {
  std::vector<const SideBlock*> blocks;  // ascending from the fork
  std::uint64_t kept = 0;                // main-chain blocks below it
  u128 work = 0;
  bool validated = true;
};

// The branch ending at `tip_hash`, or nothing when it does not reach the main chain.
std::optional<BranchView> branch_view(const PersistentChain& store, const SideBranches& branches,
                                      const std::string& tip_hash) {
  BranchView view;
  view.blocks = branches.branch_to(tip_hash);
  if (view.blocks.empty() || !parent_on_main_chain(store, view.blocks.front()->block)) {
    return std::nullopt;
  }
  view.kept = view.blocks.front()->block.header.height;
  view.work = view.kept == 0 ? 0 : store.work_after(view.kept - 1);
  for (const SideBlock* side : view.blocks) {
    view.work = saturating_add(view.work, side->block.header.difficulty);
    view.validated = view.validated && side->validated;
  }
  return view;
}

std::string short_hash(const std::string& hash) {
  return hash.substr(0, 16);
}

}  // namespace

asio::awaitable<AcceptOutcome> Node::accept_off_tip(ChainGuard& chain, const state::Block& block,
                                                    bool settle) {
  PersistentChain& store = chain->store;
  SideBranches& branches = chain->branches;
  const state::ChainState& tip = store.state();
  if (branches.contains(block.hash) || on_main_chain(store, block.header.height, block.hash)) {
    co_return Accepted{AcceptStatus::Ignored, {}};
  }
  const SideBlock* parent = branches.find(block.header.prev_hash);
  const bool parent_kept = parent && parent->block.header.height + 1 == block.header.height;
  if (!parent_kept && !parent_on_main_chain(store, block)) {
    co_return Accepted{AcceptStatus::UnknownParent, former_refusal(block, tip)};
  }
  if (auto refused = side_block_refusal(block, tip.chain_id)) co_return make_err(*refused);
  branches.add(block, false);
  if (!settle) co_return Accepted{AcceptStatus::SideBranch, {}};
  co_return co_await settle_branch(chain, block.hash);
}

asio::awaitable<AcceptOutcome> Node::settle_branch(ChainGuard& chain, std::string tip_hash) {
  PersistentChain& store = chain->store;
  SideBranches& branches = chain->branches;
  const state::ChainState& tip = store.state();
  auto branch = branch_view(store, branches, tip_hash);
  // Equal work keeps the chain seen first.
  if (!branch || branch->work <= tip.cumulative_work)
    co_return Accepted{AcceptStatus::SideBranch, {}};
  const std::uint64_t depth = tip.height + 1 - branch->kept;
  if (depth > limits_.max_reorg_depth) {
    const std::string text = "branch refused: it forks " + std::to_string(depth) +
                             " blocks below the tip at height " + std::to_string(tip.height) +
                             " (limit " + std::to_string(limits_.max_reorg_depth) + ")";
    log_event("WARNING " + text + ", branch tip " + short_hash(tip_hash) + " at height " +
              std::to_string(branch->blocks.back()->block.header.height));
    branches.remove(branches.descendants_of(branch->blocks.front()->block.hash));
    co_return make_err(text);
  }
  std::vector<state::Block> blocks;
  blocks.reserve(branch->blocks.size());
  for (const SideBlock* side : branch->blocks) blocks.push_back(side->block);
  co_return co_await take_over(chain, branch->kept, std::move(blocks));
}

asio::awaitable<AcceptOutcome> Node::settle_kept_branch(std::string tip_hash) {
  AcceptOutcome outcome = Accepted{AcceptStatus::Ignored, {}};
  {
    auto chain = co_await locks_.chain();
    if (chain->branches.contains(tip_hash)) outcome = co_await settle_branch(chain, tip_hash);
  }
  if (stored(outcome)) search_interrupt_.tip_changed();
  co_return outcome;
}

asio::awaitable<AcceptOutcome> Node::take_over(ChainGuard& chain, std::uint64_t kept,
                                               std::vector<state::Block> branch) {
  PersistentChain& store = chain->store;
  SideBranches& branches = chain->branches;
  const std::string old_tip = store.state().tip_hash;
  const std::uint64_t old_height = store.state().height;
  auto switched = store.switch_chain(kept, branch, /*keep_valid_prefix=*/false, block_precheck(),
                                     &signatures_, &chains_);
  if (!switched.ok()) {
    // One invalid block refuses its whole branch; a store that failed to write refuses
    // nothing about it, so it stays for the next try.
    const std::string& text = switched.error();
    if (text.rfind(APPLY_FAILED, 0) == 0)
      branches.remove(branches.descendants_of(branch.front().hash));
    co_return make_err(std::move(switched).error());
  }
  std::vector<std::string> taken;
  std::set<std::string, std::less<>> in_branch;
  for (const auto& block : branch) {
    taken.push_back(block.hash);
    in_branch.merge(tx_hashes_of(block));
  }
  branches.remove(taken);
  std::vector<wire::SignedTransaction> returning;
  for (auto& block : switched->disconnected) {
    for (const auto& tx : block.txs) {
      auto hash = wire::tx_hash_hex(tx);
      if (hash.ok() && in_branch.count(hash.value()) == 0) returning.push_back(tx);
    }
    branches.add(std::move(block), true);  // the old chain stays at hand should it win again
  }
  if (store.state().height > limits_.max_reorg_depth)
    branches.drop_at_or_below(store.state().height - limits_.max_reorg_depth - 1);
  std::set<std::string, std::less<>> pending_again;
  {
    auto mempool = co_await locks_.mempool_within(chain);
    const std::uint64_t time = now();
    AdmissionContext ctx{store.state(), store.state_version(), store.state().height + 1,
                         time,          &signatures_,          &chains_};
    auto readmitted = mempool->readmit_after_switch(ctx, returning);
    pending_again.insert(readmitted.admitted_returning.begin(),
                         readmitted.admitted_returning.end());
    for (auto& hash : readmitted.admitted_returning) store.seen_tx_hashes().insert(std::move(hash));
    // A pending transaction the new chain holds stays known, as a mined one does.
    std::erase_if(readmitted.dropped,
                  [&](const std::string& hash) { return in_branch.count(hash) != 0; });
    forget(store, readmitted.dropped);
  }
  search_interrupt_.mempool_changed();
  announce_pending_again(returning, pending_again);
  const std::uint64_t depth = old_height + 1 - kept;
  log_event("reorganisation: tip " + short_hash(old_tip) + " at height " +
            std::to_string(old_height) + " replaced by " + short_hash(store.state().tip_hash) +
            " at height " + std::to_string(store.state().height) + ", depth " +
            std::to_string(depth) + ", fork height " +
            (kept == 0 ? std::string("none (new genesis)") : std::to_string(kept - 1)));
  co_return Accepted{AcceptStatus::Stored, {}};
}

void Node::announce_pending_again(const std::vector<wire::SignedTransaction>& returning,
                                  const std::set<std::string, std::less<>>& pending_again) {
  std::size_t announced = 0;
  for (const auto& tx : returning) {
    if (announced == MAX_RETURNING_ANNOUNCED) break;
    auto hash = wire::tx_hash_hex(tx);
    if (!hash.ok() || pending_again.count(hash.value()) == 0) continue;
    gossip_.send(OutboundGossip(tx, OWN_ORIGIN));
    ++announced;
  }
}

asio::awaitable<bool> Node::knows_block(std::string hash) {
  auto bytes = wire::decode_hex32(hash);
  if (!bytes.ok()) co_return false;
  auto chain = co_await locks_.chain();
  if (chain->branches.contains(hash)) co_return true;
  co_return ChainIndexes(chain->store).holds_block(bytes.value());
}

asio::awaitable<std::vector<ChainTipEntry>> Node::chain_tips() {
  auto chain = co_await locks_.chain();
  const PersistentChain& store = chain->store;
  const state::ChainState& state = store.state();
  std::vector<ChainTipEntry> tips;
  if (store.has_any_blocks())
    tips.push_back({state.height, state.tip_hash, state.cumulative_work, 0, "active"});
  std::vector<ChainTipEntry> side;
  for (const SideBlock* tip : chain->branches.tips()) {
    auto branch = branch_view(store, chain->branches, tip->block.hash);
    if (!branch) continue;
    side.push_back({tip->block.header.height, tip->block.hash, branch->work,
                    static_cast<std::uint64_t>(branch->blocks.size()),
                    branch->validated ? "valid-fork" : "valid-headers"});
  }
  std::sort(side.begin(), side.end(), [](const ChainTipEntry& a, const ChainTipEntry& b) {
    return a.work != b.work ? a.work > b.work : a.hash < b.hash;
  });
  tips.insert(tips.end(), side.begin(), side.end());
  co_return tips;
}

}  // namespace rilo::node
