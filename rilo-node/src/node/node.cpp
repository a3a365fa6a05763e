/*
 * Keeps the chain, the mempool and the peer labels behind one group of locks, and on top of them
 * answers queries, admits transactions, accepts blocks and mines new ones. Query methods lock what
 * they read and hand back copies. Costly work that needs no shared state, such as hashing,
 * signature checks and long hash chains, is done ahead where possible, so the chain lock covers
 * mainly the decision and the write. A stored block then interrupts the miner's search and its
 * transactions leave the mempool. The miner closes the circle: it builds a template from the same
 * state, searches with no lock held and submits its block through the acceptance path peers'
 * blocks use.
 */
#include "node/node.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <span>

#include "node/block_precheck.hpp"
#include "node/miner.hpp"
#include "rilo/state/block_checks.hpp"
#include "rilo/state/branch_headers.hpp"
#include "rilo/state/candidate.hpp"
#include "rilo/state/reward.hpp"
#include "rilo/wire/decimal.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"
#include "runtime/task.hpp"

namespace rilo::node {

namespace asio = boost::asio;

namespace {

// How often the miner's first-sync wait looks again.
constexpr std::chrono::milliseconds SYNC_POLL_INTERVAL{50};

// Without a seed the key comes from system randomness and differs at each start; with one, the
// same seed gives the same key. Both crypto errors are turned into text here, so create() has a
// single error type to pass on.
Result<crypto::KeyPair, std::string> make_key_pair(const std::optional<std::string>& seed_hex) {
  if (!seed_hex) {
    auto random = crypto::generate_keypair_random();
    if (!random.ok()) return make_err(random.error().display());
    return std::move(random).value();
  }
  auto seed = parse_miner_seed(*seed_hex);
  if (!seed.ok()) return make_err(std::move(seed).error());
  auto seeded = crypto::generate_keypair_from_seed(*seed);
  if (!seeded.ok()) return make_err(seeded.error().display());
  return std::move(seeded).value();
}

}  // namespace

// Slow path for naming a block's transactions, used when no hashes were made ahead. A transaction
// that cannot be hashed is left out instead of failing the call, so the set may be smaller than
// the block's list.
std::set<std::string, std::less<>> tx_hashes_of(const state::Block& block) {
  std::set<std::string, std::less<>> hashes;
  for (const auto& tx : block.txs) {
    auto hash = wire::tx_hash_hex(tx);
    if (hash.ok()) hashes.insert(std::move(hash).value());
  }
  return hashes;
}

namespace {

// The admission's trial: the block after the tip, at `time`.
AdmissionContext trial_context(const PersistentChain& store, std::uint64_t time,
                               const state::SignatureVerifier* signatures,
                               const state::HashChainVerifier* chains) {
  // The trial runs at height + 1 because a pending transaction can at the earliest be mined in the
  // block after the tip. The state version goes along with the state it belongs to, so both must
  // be read under the same chain lock.
  return AdmissionContext{
      store.state(), store.state_version(), store.state().height + 1, time, signatures, chains};
}

// Undo records are kept as deep as a reorganisation may reach.
PersistentChain with_undo_depth(PersistentChain store, std::uint64_t depth) {
  // Takes the store by value and returns it so that the depth can be set inside the constructor's
  // initialiser list, before the store moves behind the locks.
  store.set_undo_depth(depth);
  return store;
}

// Copies the tip out of the state, so the result stays valid after the chain lock is released.
ChainTip tip_of(const PersistentChain& chain) {
  const auto& state = chain.state();
  return ChainTip{state.chain_id, state.height, state.tip_hash, chain.has_any_blocks()};
}

}  // namespace

// The limits are needed twice here: the store's undo depth must match max_reorg_depth, and the
// locks are built from the same values. A thread count of 0 is raised to 1, which keeps the
// promise of miner_threads().
Node::Node(PersistentChain store, crypto::KeyPair key, std::string miner_address, bool mining,
           NodeLimits limits, std::size_t miner_threads)
    : limits_(limits),
      locks_(with_undo_depth(std::move(store), limits.max_reorg_depth), limits),
      key_(std::move(key)),
      miner_address_(std::move(miner_address)),
      mining_(mining),
      miner_threads_(std::max<std::size_t>(miner_threads, 1)) {
  // The node is not shared yet, so nothing else can hold the chain lock and the attempt can be
  // dereferenced without a check.
  note_preverify_floor(*locks_.try_chain());
}

void Node::note_preverify_floor(const ChainGuard& chain) {
  // Integer division: a difficulty of 1000 gives a floor of 62, and one below 16 gives 0, which
  // lets blocks of any difficulty be prepared ahead. The value is atomic because preverify_blocks
  // reads it without the chain lock.
  preverify_floor_ = chain->store.state().difficulty / PREVERIFY_DIFFICULTY_SHARE;
}

// The order matters: the key comes first because its address is the default miner address, and
// that address must be known before the store opens, since a new genesis block is made out to it.
Result<std::shared_ptr<Node>, std::string> Node::create(const NodeSettings& settings) {
  auto key = make_key_pair(settings.seed_hex);
  if (!key.ok()) return make_err(std::move(key).error());
  std::string address = settings.miner_address.value_or(key->address);
  // An address is passed only when a genesis block was asked for; otherwise the store is opened
  // with none.
  auto store = PersistentChain::open(
      settings.data_dir, settings.chain_id,
      settings.create_genesis ? std::optional<std::string>(address) : std::nullopt);
  if (!store.ok()) return make_err(std::move(store).error());
  return std::make_shared<Node>(std::move(store).value(), std::move(key).value(),
                                std::move(address), settings.mining, settings.limits,
                                settings.miner_threads);
}

asio::awaitable<wire::json::Value> Node::chain_info() {
  // The snapshot inputs hold references into the state and the peer set, so the locks in `held`
  // must last until the JSON value is built. Holding all three also makes the figures belong to
  // one moment.
  auto held = co_await locks_.all();
  co_return build_chain_info(
      {held.chain->store.state(), held.mempool->size(), *held.peers, miner_address_, mining_});
}

asio::awaitable<state::ChainState> Node::committed_state() {
  auto chain = co_await locks_.chain();
  co_return chain->store.state();
}

asio::awaitable<ChainTip> Node::chain_tip() {
  auto chain = co_await locks_.chain();
  co_return tip_of(chain->store);
}

asio::awaitable<boost::system::error_code> Node::with_chain_tip(
    std::function<asio::awaitable<boost::system::error_code>(const ChainTip&)> action) {
  auto chain = co_await locks_.chain();
  const ChainTip tip = tip_of(chain->store);
  // The lock is released only when the action has finished, so a slow action holds up whatever
  // else needs the chain. The tip lives in this coroutine's frame, which keeps the reference given
  // to the action valid across its suspensions.
  co_return co_await action(tip);
}

asio::awaitable<u128> Node::balance(std::string address) {
  auto chain = co_await locks_.chain();
  co_return chain->store.state().get_balance(address);
}

// The mempool lock is taken while the chain lock is still held, so no block can land between the
// two reads and make the confirmed and the pending nonce disagree.
asio::awaitable<AccountView> Node::account(std::string address) {
  auto chain = co_await locks_.chain();
  const state::ChainState& state = chain->store.state();
  AccountView view{state.chain_id, state.get_balance(address), state.get_nonce(address), 0};
  auto mempool = co_await locks_.mempool_within(chain);
  view.pending_nonce = mempool->next_nonce_of(address);
  co_return view;
}

asio::awaitable<std::uint64_t> Node::pending_nonce(std::string address) {
  auto mempool = co_await locks_.mempool();
  co_return mempool->next_nonce_of(address);
}

asio::awaitable<std::optional<state::Block>> Node::block_at(std::uint64_t height) {
  auto chain = co_await locks_.chain();
  co_return chain->store.get_block(height);
}

asio::awaitable<std::vector<state::Block>> Node::blocks_from(std::uint64_t start,
                                                             std::uint64_t limit) {
  auto chain = co_await locks_.chain();
  co_return chain->store.get_blocks_from(start, limit);
}

asio::awaitable<std::vector<std::string>> Node::block_texts_from(std::uint64_t start,
                                                                 std::uint64_t limit) {
  auto chain = co_await locks_.chain();
  co_return chain->store.block_texts_from(start, limit);
}

asio::awaitable<std::vector<state::Block>> Node::recent_blocks(std::uint64_t count) {
  auto chain = co_await locks_.chain();
  co_return chain->store.recent_blocks(count);
}

asio::awaitable<std::optional<state::ChannelState>> Node::channel(std::string id) {
  auto chain = co_await locks_.chain();
  const auto& channels = chain->store.state().channels;
  auto it = channels.find(id);
  if (it == channels.end()) co_return std::nullopt;
  co_return it->second;
}

// Sorts pointers instead of records, so only the channels that make the cut are copied. The
// pointers lead into the committed state and are good only while the chain lock is held. With a
// opened at 5, b at 9 and c at 5, a limit of 2 gives b, then a.
asio::awaitable<std::vector<state::ChannelState>> Node::channels_newest_first(std::uint64_t limit) {
  auto chain = co_await locks_.chain();
  std::vector<const state::ChannelState*> records;
  for (const auto& [id, channel] : chain->store.state().channels) records.push_back(&channel);
  // The map is in ascending id order; a stable sort keeps it for equal heights.
  std::stable_sort(records.begin(), records.end(), [](const auto* a, const auto* b) {
    return a->opened_height > b->opened_height;
  });
  // Taking the smaller of the two sizes means this can only shorten the list; growing it would add
  // null pointers that the copy loop dereferences.
  records.resize(std::min<std::size_t>(records.size(), limit));
  std::vector<state::ChannelState> out;
  out.reserve(records.size());
  for (const auto* channel : records) out.push_back(*channel);
  co_return out;
}

asio::awaitable<std::vector<wire::SignedTransaction>> Node::pending_concerning(std::string address,
                                                                               std::size_t limit) {
  auto mempool = co_await locks_.mempool();
  co_return mempool->concerning(address, limit);
}

asio::awaitable<std::vector<wire::SignedTransaction>> Node::pending_transactions() {
  auto mempool = co_await locks_.mempool();
  co_return mempool->transactions();
}

asio::awaitable<PendingHead> Node::pending_head(std::size_t limit) {
  auto mempool = co_await locks_.mempool();
  const auto& all = mempool->transactions();
  PendingHead head;
  head.count = all.size();
  // The end is capped at the pool's size so that a large limit cannot run past the last
  // transaction. `count` still tells the size of the whole pool: 500 pending with a limit of 20
  // gives 20 transactions and a count of 500.
  head.txs.assign(all.begin(),
                  all.begin() + static_cast<std::ptrdiff_t>(std::min(limit, all.size())));
  co_return head;
}

asio::awaitable<std::optional<wire::SignedTransaction>> Node::pending_tx(Hash32 hash) {
  // The mempool is searched by hex name, and the conversion needs no lock, so it is done first.
  const std::string hash_hex = wire::to_hex(hash);
  auto mempool = co_await locks_.mempool();
  if (const auto* tx = mempool->find(hash_hex)) co_return *tx;
  co_return std::nullopt;
}

asio::awaitable<std::optional<ConfirmedTx>> Node::confirmed_tx(Hash32 hash) {
  auto chain = co_await locks_.chain();
  co_return ChainIndexes(chain->store).find_confirmed(hash);
}

asio::awaitable<std::vector<state::Block>> Node::blocks_concerning(std::string address,
                                                                   std::uint64_t tx_limit) {
  auto chain = co_await locks_.chain();
  co_return ChainIndexes(chain->store).blocks_concerning(address, tx_limit);
}

asio::awaitable<std::optional<state::Block>> Node::block_by_hash(Hash32 hash) {
  auto chain = co_await locks_.chain();
  co_return ChainIndexes(chain->store).find_block(hash);
}

// Admission runs in three stages: work on the transaction alone, the separate check of a channel
// close, then the decision under the chain and mempool locks. Nothing is recorded before the last
// stage, so a refusal earlier leaves no trace.
asio::awaitable<Result<std::string, std::string>> Node::submit_tx(wire::SignedTransaction tx,
                                                                  bool announce,
                                                                  GossipOrigin origin) {
  // What depends on the transaction alone is worked out here, before the locks, on the thread
  // that already has it; with parallel verification that includes the signer checks.
  PreparedTx prepared = prepare_tx(std::move(tx), parallel_verification_ ? &signatures_ : nullptr);
  if (prepared.hash_error) co_return make_err(std::move(*prepared.hash_error));
  // Copied out because `prepared` is moved into the mempool's admit, while the hash is still
  // needed for the seen set and the answer.
  const std::string hash_hex = prepared.hash_hex;
  std::optional<wire::SignedTransaction> announcement;
  // The transaction is copied now for the same reason, and only if it may be relayed, which spares
  // the copy otherwise.
  if (announce && relays(origin)) announcement = prepared.tx;

  // Must come before the locks below: prepare_close takes and releases them itself, and may then
  // spend a long time on a hash chain.
  if (auto refused = co_await prepare_close(prepared.tx)) co_return make_err(std::move(*refused));
  {
    auto chain = co_await locks_.chain();
    PersistentChain& store = chain->store;
    // A repeat counts as success and returns the same hash, but leaves before the metrics, the
    // search interrupt and the gossip, so a transaction coming back from peers is not sent round
    // again.
    if (store.seen_tx_hashes().count(hash_hex) != 0) co_return hash_hex;
    const std::uint64_t time = now();
    auto mempool = co_await locks_.mempool_within(chain);
    // Expired transactions go first, so the newcomer is tried against what is really pending.
    // Their hashes leave the seen set as well; otherwise sending one again would be answered as
    // already admitted. The same `time` serves the expiry and the trial.
    forget(store, mempool->expire(time));
    auto admitted =
        mempool->admit(trial_context(store, time, &signatures_, &chains_), std::move(prepared));
    metrics().record_tx(admitted.ok());
    if (!admitted.ok()) co_return make_err(std::move(admitted).error());
    // Recorded and appended before either lock is released: a block accepted meanwhile
    // prunes it, and a conflicting admission is tried after it.
    store.seen_tx_hashes().insert(hash_hex);
    // On success, admit returns the hashes it evicted to make room, and these must become
    // admissible again too.
    forget(store, admitted.value());
  }
  // Reached only by a newly admitted transaction and after both locks are released, so a miner
  // that rebuilds its template finds the transaction in the pool.
  search_interrupt_.mempool_changed();

  if (announcement) gossip_.send(OutboundGossip(std::move(*announcement), origin));
  co_return hash_hex;
}

// Moves the slow part of a channel close out of the locks. A cheap precheck under the locks yields
// the hash chain to verify; the locks are then dropped and the verification fills the shared cache
// that admission consults later.
asio::awaitable<std::optional<std::string>> Node::prepare_close(const wire::SignedTransaction& tx) {
  if (!std::holds_alternative<wire::CloseChannel>(tx.payload)) co_return std::nullopt;
  std::optional<state::HashChainClaim> claim;
  {
    auto chain = co_await locks_.chain();
    auto mempool = co_await locks_.mempool_within(chain);
    auto checked =
        mempool->precheck_close(trial_context(chain->store, now(), &signatures_, &chains_), tx);
    if (!checked.ok()) co_return checked.error().display();
    claim = checked->chain;
  }
  // Either the close carries no chain to verify or the cache already has it; both cost nothing at
  // admission, so the steps limit is not applied to them.
  if (!claim || chains_.known(claim->root, claim->preimage, claim->steps)) co_return std::nullopt;
  // The work grows with the number of steps the sender claims, so the limit has to be tested
  // before the verification starts. Exactly max_close_steps is still accepted.
  if (claim->steps > limits_.max_close_steps) {
    co_return "channel close of " + std::to_string(claim->steps) +
        " steps is above this node's limit of " + std::to_string(limits_.max_close_steps);
  }
  // The claim is copied into the closure, so the job does not depend on this coroutine's locals
  // when it runs on another thread.
  auto verify = [this, c = *claim] { return chains_.verify(c.root, c.preimage, c.steps); };
  // The result is dropped on purpose: this step only fills the cache, and a close whose chain is
  // wrong gets its refusal from admission.
  if (blocking_) {
    (void)co_await runtime::run_blocking(*blocking_, std::move(verify));
  } else {
    (void)verify();
  }
  co_return std::nullopt;  // admission, under the locks, finds the answer in the cache
}

void Node::forget(PersistentChain& store, const std::vector<std::string>& hashes) {
  for (const auto& hash : hashes) store.seen_tx_hashes().erase(hash);
}

// Prepares only a leading part of `blocks`. The walk stops at the first block that is too easy or
// whose header fails, and the rest go through the ordinary checks under the lock. If the third of
// five blocks fails, two are prepared.
asio::awaitable<PreparedBlocks> Node::preverify_blocks(std::span<const state::Block> blocks) {
  if (!parallel_verification_ || blocks.empty()) co_return PreparedBlocks(signatures_);
  // While the chain is being written (a run applied as the next one is prepared), the floor
  // of the last look stands: waiting for the lock would undo the overlap.
  if (auto chain = locks_.try_chain()) note_preverify_floor(*chain);
  // Read once, so the whole run is measured against one floor even if another task updates it
  // meanwhile.
  const std::uint64_t floor = preverify_floor_;
  std::size_t worth = 0;
  for (const auto& block : blocks) {
    // With our difficulty at 1600 the floor is 100: a block of difficulty 100 goes on to the
    // header check and one of 99 ends the walk.
    if (block.header.difficulty < floor) break;
    const auto header = std::span(&block.header, 1);
    // The header is given its own prev_hash as the parent, so this judges the header by itself and
    // says nothing about whether the block fits our chain. That is decided when it is applied.
    if (!state::check_branch_headers(block.header.prev_hash, header).ok()) break;
    ++worth;
  }
  co_return co_await verifier_.prepare(blocks.first(worth), signatures_);
}

// The single-block path: prepare, store, announce. The block stays in this coroutine's frame
// throughout, which the reference passed to store_block relies on, and is moved into the gossip
// message only after the last use.
asio::awaitable<AcceptOutcome> Node::accept_block(state::Block block, BlockSource source,
                                                  GossipOrigin origin) {
  const PreparedBlocks prepared = co_await preverify_blocks(std::span(&block, 1));
  auto outcome = co_await store_block(block, source, prepared.block(0));
  if (stored(outcome) && relays(origin)) gossip_.send(OutboundGossip(std::move(block), origin));
  co_return outcome;
}

// Wraps apply_to_chain with what follows from its answer. The chain lock is already released when
// it returns, so the mempool is locked here on its own and not within the chain lock.
asio::awaitable<AcceptOutcome> Node::store_block(const state::Block& block, BlockSource source,
                                                 PreparedBlock prepared, bool settle) {
  AcceptOutcome outcome = co_await apply_to_chain(block, prepared, settle);
  // The metrics know three outcomes, so a block kept on a side branch or one with an unknown
  // parent is counted as Ignored, along with those really ignored.
  metrics().record_block(source, !outcome.ok()     ? BlockOutcome::Refused
                                 : stored(outcome) ? BlockOutcome::Accepted
                                                   : BlockOutcome::Ignored);
  if (!stored(outcome)) co_return outcome;
  search_interrupt_.tip_changed();

  // Hashes made ahead are reused when there are any; a null pointer means this block was not
  // prepared, and they are computed now. A block without transactions skips the mempool lock
  // altogether.
  const auto* hashes = prepared.made.tx_hashes;
  auto mined = hashes ? hex_names(*hashes) : tx_hashes_of(block);
  if (!mined.empty()) {
    auto mempool = co_await locks_.mempool();
    mempool->remove_mined(mined);
  }
  co_return outcome;
}

// Decides under a single hold of the chain lock, so the tip that the block is compared with is the
// one it is applied to. Blocks that miss the tip go to the branch handling if reorganisation is
// on; otherwise those not above the tip are ignored and the others meet the checks below.
asio::awaitable<AcceptOutcome> Node::apply_to_chain(const state::Block& block,
                                                    PreparedBlock prepared, bool settle) {
  auto chain = co_await locks_.chain();
  PersistentChain& store = chain->store;
  // An empty store has no tip to match, so any block passes here and the height check against 0
  // falls to the precheck.
  const bool extends_tip =
      !store.has_any_blocks() || (block.header.height == store.state().height + 1 &&
                                  block.header.prev_hash == store.state().tip_hash);
  if (limits_.reorganise && !extends_tip) co_return co_await accept_off_tip(chain, block, settle);
  if (store.has_any_blocks() && block.header.height <= store.state().height)
    co_return Accepted{AcceptStatus::Ignored, {}};
  const std::uint64_t next_height = store.has_any_blocks() ? store.state().height + 1 : 0;
  if (auto refused =
          precheck_block(block, store.state(), next_height, now(), prepared.made.tx_hashes)) {
    co_return make_err(std::move(refused->text));
  }
  // The change is kept only once the block is stored, so a failed write leaves the
  // committed state as the store knows it.
  auto saved = store.apply_and_save_block(block, prepared.signatures, &chains_, prepared.made);
  if (!saved.ok()) co_return make_err(std::move(saved).error());
  // Branch blocks too deep to ever take over are dropped. At height 1000 with a depth of 100,
  // those at 899 and below go. The condition also guards the unsigned subtraction: at height 101
  // the result is 0, and lower heights never reach it.
  if (limits_.reorganise && store.state().height > limits_.max_reorg_depth)
    chain->branches.drop_at_or_below(store.state().height - limits_.max_reorg_depth - 1);
  co_return Accepted{AcceptStatus::Stored, {}};
}

// The returned function keeps the span and the pointer, not copies, so `run`, `prepared` and this
// node must outlive it.
BlockPrecheck Node::block_precheck(std::span<const state::Block> run,
                                   const PreparedBlocks* prepared, std::size_t first) const {
  return
      [this, run, prepared, first](const state::Block& block,
                                   const state::ChainState& parent) -> std::optional<std::string> {
        const std::vector<Hash32>* hashes = nullptr;
        // A block of the run is found by where it lies in it.
        const std::less<const state::Block*> before;
        // The block may lie outside the run, for instance when none was given. std::less orders
        // unrelated pointers reliably, which the built-in comparison does not promise, and the
        // subtraction is done only once the block is known to lie inside.
        if (prepared != nullptr && !run.empty() && !before(&block, run.data()) &&
            before(&block, run.data() + run.size()))
          hashes = prepared->hashes(first + static_cast<std::size_t>(&block - run.data()));
        auto refused = precheck_block(block, parent, parent.expected_height(), now(), hashes);
        if (!refused) return std::nullopt;
        return std::move(refused->text);
      };
}

asio::awaitable<std::shared_ptr<const PreparedBlocks>> Node::prepare_blocks(
    std::vector<state::Block>& blocks) {
  // Parents must come before their children for the blocks to link. The stable sort keeps
  // competing blocks of equal height in the order they arrived.
  std::stable_sort(blocks.begin(), blocks.end(), [](const state::Block& a, const state::Block& b) {
    return a.header.height < b.header.height;
  });
  PreparedBlocks prepared = co_await preverify_blocks(blocks);
  // Shared ownership lets the caller hold the result while an earlier run is still being applied
  // and pass it on later.
  co_return std::make_shared<const PreparedBlocks>(std::move(prepared));
}

// Walks the sorted blocks, taking as many as possible in linked runs on the tip and offering the
// others one by one. Side-branch blocks that arrive together stay unweighed until the last. For
// branch blocks A1, A2 and A3, the first two are kept without settling and A3 weighs the whole
// branch; if A3 is refused, A2 is weighed instead.
asio::awaitable<AcceptRun> Node::accept_blocks(std::vector<state::Block> blocks,
                                               GossipOrigin origin,
                                               std::shared_ptr<const PreparedBlocks> made) {
  // A caller that passes `made` has already had the blocks sorted by prepare_blocks. They are not
  // sorted again, because results are matched to blocks by index.
  if (!made) {
    auto prepared_here = co_await prepare_blocks(blocks);
    made = std::move(prepared_here);
  }
  const PreparedBlocks& prepared = *made;
  AcceptRun run;
  std::optional<state::Block> newest_stored;
  auto note_stored = [&](const state::Block& block) {
    ++run.stored;
    newest_stored = block;
  };
  // A branch arriving in one answer is weighed once, at its last block, so that it is taken
  // over in one batch; `unsettled` is the block kept unweighed while its child follows.
  std::optional<std::size_t> unsettled;
  auto settle = [&]() -> asio::awaitable<void> {
    if (stored(co_await settle_kept_branch(blocks[*unsettled].hash)))
      note_stored(blocks[*unsettled]);
    unsettled.reset();
  };
  // The index moves in two ways: by the length of a stored run, or by one after a block offered
  // alone. The store is tried for a run again at each position, since a single block may have just
  // moved the tip.
  for (std::size_t i = 0; i < blocks.size();) {
    const state::Block& block = blocks[i];
    if (unsettled && block.header.prev_hash != blocks[*unsettled].hash) co_await settle();
    const std::span<const state::Block> rest(blocks.data() + i, blocks.size() - i);
    const std::size_t linked = co_await store_linked_run(rest, prepared, i);
    if (linked != 0) {
      run.stored += linked;
      newest_stored = blocks[i + linked - 1];
      i += linked;
      continue;
    }
    // Not a run on the tip: offered on its own (refused, ignored, a branch, unknown).
    const bool child_follows = i + 1 < blocks.size() &&
                               blocks[i + 1].header.prev_hash == block.hash &&
                               blocks[i + 1].header.height == block.header.height + 1;
    // Settling is put off only when the next block is this one's child, because that child will
    // weigh the branch for both.
    auto outcome =
        co_await store_block(block, BlockSource::Peer, prepared.block(i), !child_follows);
    // Only the first such block is noted. The blocks are in ascending order, so that is also the
    // lowest height, from which the missing ancestors can be asked for.
    if (outcome.ok() && outcome->status == AcceptStatus::UnknownParent && !run.unknown_parent) {
      run.unknown_parent = true;
      run.first_unknown_height = block.header.height;
    }
    if (stored(outcome)) note_stored(block);
    if (!outcome.ok() && run.first_refusal.empty()) run.first_refusal = outcome.error();
    const bool kept = outcome.ok() && outcome->status == AcceptStatus::SideBranch;
    if (kept) ++run.kept;
    if (child_follows && kept) {
      unsettled = i;
    } else if (unsettled) {
      // Its child was weighed with it, or did not take it on: then it is weighed alone.
      if (!kept && !stored(outcome)) {
        co_await settle();
      } else {
        unsettled.reset();
      }
    }
    ++i;
  }
  if (unsettled) co_await settle();
  // One announcement for the whole call, however many blocks were stored.
  if (newest_stored && relays(origin))
    gossip_.send(OutboundGossip(std::move(*newest_stored), origin));
  co_return run;
}

// The fast path for catching up: one batch and one hold of the chain lock for many blocks, with
// the mempool and the miner told once at the end.
asio::awaitable<std::size_t> Node::store_linked_run(std::span<const state::Block> blocks,
                                                    const PreparedBlocks& prepared,
                                                    std::size_t first) {
  std::set<std::string, std::less<>> mined;
  std::size_t connected = 0;
  {
    auto chain = co_await locks_.chain();
    PersistentChain& store = chain->store;
    // The blocks that extend the tip one after another.
    std::size_t linked = 0;
    // `parent` and `height` are local copies that advance with the walk; the state itself is not
    // touched until the run is written. Both must match, so a gap or a wrong height ends the run.
    std::string parent = store.state().tip_hash;
    std::uint64_t height = store.state().expected_height();
    while (linked < blocks.size() && blocks[linked].header.prev_hash == parent &&
           blocks[linked].header.height == height) {
      parent = blocks[linked].hash;
      ++height;
      ++linked;
    }
    // A lone block goes the way of a single one, with its own texts.
    if (linked < 2) co_return 0;
    const std::vector<BlockMadeAhead> ahead = prepared.made_ahead_from(first, linked);
    const auto run = blocks.first(linked);
    // Captures by reference, which holds because this coroutine stays suspended, its locals and
    // the chain lock intact, until the writer is done. The run begins at the height after the tip,
    // so no stored block is replaced.
    auto switch_to_run = [&] {
      return std::optional(store.switch_chain(store.state().expected_height(), run,
                                              /*keep_valid_prefix=*/true,
                                              block_precheck(run, &prepared, first),
                                              &prepared.signatures, &chains_, ahead));
    };
    // Written on the writer's thread: the caller's strand reads on meanwhile.
    auto written = co_await writer_.run(std::move(switch_to_run));
    auto& switched = *written;
    if (!switched.ok()) co_return 0;  // the first is refused: offered alone, it says why
    // May be less than `linked`. If the third of five is refused, two are connected and the caller
    // continues from the third, which then heads a run that fails here and is offered alone for
    // its refusal text.
    connected = static_cast<std::size_t>(switched->connected);
    for (std::size_t k = 0; k < connected; ++k) {
      metrics().record_block(BlockSource::Peer, BlockOutcome::Accepted);
      // `k` counts within this run while `prepared` counts within the whole batch, hence the
      // offset.
      const auto* hashes = prepared.hashes(first + k);
      mined.merge(hashes ? hex_names(*hashes) : tx_hashes_of(blocks[k]));
    }
    if (limits_.reorganise && store.state().height > limits_.max_reorg_depth)
      chain->branches.drop_at_or_below(store.state().height - limits_.max_reorg_depth - 1);
    note_preverify_floor(chain);  // the next run may be prepared while this lock is busy
  }
  // Signalled once, after the chain lock is released, so the miner rebuilds its template once for
  // the run and not for each block.
  search_interrupt_.tip_changed();
  if (!mined.empty()) {
    auto mempool = co_await locks_.mempool();
    mempool->remove_mined(mined);
  }
  co_return connected;
}

asio::awaitable<u128> Node::tip_work() {
  auto chain = co_await locks_.chain();
  co_return chain->store.state().cumulative_work;
}

// The chain lock is held to the end because `committed` refers into the live state. The mempool
// lock is dropped as soon as the transactions are copied, before the slower assembly.
asio::awaitable<Result<state::Block, std::string>> Node::block_template(std::string miner,
                                                                        std::uint64_t now) {
  std::vector<wire::SignedTransaction> offered;
  auto chain = co_await locks_.chain();
  {
    auto mempool = co_await locks_.mempool_within(chain);
    // The hashes of expired transactions are forgotten here as in submit_tx, so dropping them for
    // a template does not bar them from being sent again.
    forget(chain->store, mempool->expire(now));
    offered = mempool->transactions();
  }
  const state::ChainState& committed = chain->store.state();
  // The shared caches spare re-verifying signatures and hash chains checked at admission.
  auto candidate = committed.build_candidate_block(miner, std::move(offered),
                                                   state::next_block_timestamp(committed, now),
                                                   &signatures_, &chains_, limits_.max_block_bytes);
  if (!candidate.ok()) co_return make_err(candidate.error().display());
  co_return std::move(candidate->block);
}

namespace {

// The default pace is duration::max(), and adding that to the current time would overflow. The
// test subtracts instead of adding, and such a pace gives the latest time point there is, in
// effect no deadline.
std::chrono::steady_clock::time_point saturating_deadline(
    std::chrono::steady_clock::duration pace) {
  const auto now = std::chrono::steady_clock::now();
  if (pace >= std::chrono::steady_clock::time_point::max() - now)
    return std::chrono::steady_clock::time_point::max();
  return now + pace;
}

}  // namespace

asio::awaitable<Result<state::Block, std::string>> Node::mine_and_accept_block(
    asio::any_io_executor blocking, std::chrono::steady_clock::duration pace) {
  std::optional<state::Block> sealed;
  // An empty `sealed` after a search means it was interrupted, not that it failed, so the loop
  // starts over with a fresh template. Real failures leave through the returns inside.
  while (!sealed) {
    // Armed before the template is read, so a block or transaction landing while it is built
    // already counts against it.
    search_interrupt_.begin(saturating_deadline(pace));
    auto candidate = co_await block_template(miner_address_, now());
    if (!candidate.ok()) co_return make_err(std::move(candidate).error());
    // The candidate is moved into the closure, which owns it on the blocking thread. The closure
    // is mutable because sealing changes the block, which is then moved out as the result.
    auto search = [this,
                   b = std::move(candidate).value()]() mutable -> std::optional<state::Block> {
      if (!seal_block_unless_interrupted(b, search_interrupt_, miner_threads_)) return std::nullopt;
      return std::move(b);
    };
    // An exception from the search becomes an error text, so a caller deals with one kind of
    // failure.
    try {
      sealed = co_await runtime::run_blocking(blocking, std::move(search));
    } catch (const std::exception& e) {
      co_return make_err(std::string(e.what()));
    }
  }
  state::Block block = std::move(*sealed);

  // The block is copied into acceptance because it is also the return value.
  auto outcome = co_await accept_block(block, BlockSource::Miner);
  if (!outcome.ok()) co_return make_err(std::move(outcome).error());
  // Not refused yet not on the main chain: another block took the place while this one was being
  // sealed or submitted.
  if (!outcome->stored()) co_return make_err(std::string("mined block became stale"));
  co_return block;
}

asio::awaitable<bool> Node::store_writes_failing() {
  auto chain = co_await locks_.chain();
  co_return chain->store.store().writes_failing();
}

// Polls three conditions, and whichever comes first ends the wait. The chain lock is confined to
// the inner scope so that it is not held during the sleep, when the first block has to be able to
// land.
asio::awaitable<void> Node::wait_for_first_sync(std::chrono::steady_clock::duration limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!sync_round_finished_.load() && std::chrono::steady_clock::now() < deadline) {
    {
      auto chain = co_await locks_.chain();
      if (chain->store.has_any_blocks()) co_return;
    }
    co_await runtime::sleep_for(SYNC_POLL_INTERVAL);
  }
}

asio::awaitable<void> Node::mark_peer_connected(std::string label, bool connected) {
  auto peers = co_await locks_.peers();
  // The labels form a set: marking one twice leaves a single entry, and removing an absent one
  // changes nothing.
  if (connected) {
    peers->insert(std::move(label));
  } else {
    peers->erase(label);
  }
}

asio::awaitable<StateGauges> Node::state_gauges() {
  auto held = co_await locks_.all();
  const state::ChainState& state = held.chain->store.state();
  // The cumulative work is a 128-bit number and the gauge a double, so it is exact up to 2^53 and
  // rounded beyond. The best peer height comes from the sync status, which has its own lock.
  StateGauges gauges{state.height,
                     state.difficulty,
                     static_cast<double>(state.cumulative_work),
                     held.mempool->size(),
                     held.mempool->bytes(),
                     held.peers->size(),
                     sync_.best_peer_height()};
  co_return gauges;
}

asio::awaitable<PeerLabels> Node::peer_labels() {
  auto peers = co_await locks_.peers();
  co_return *peers;
}

std::uint64_t unix_time_now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  // A system clock set before 1970 gives a negative count, which would turn into a huge number
  // when made unsigned; it becomes 0 instead.
  return secs < 0 ? 0 : static_cast<std::uint64_t>(secs);
}

namespace {

struct ChannelCounts {
  std::uint64_t open = 0;
  std::uint64_t closed = 0;
};

// Walks all channels on each call, so its cost grows with their number, and chain_info pays it
// while holding the locks. A channel that is neither open nor closed would be in neither count.
ChannelCounts count_channels(const state::ChainState& s) {
  ChannelCounts counts;
  for (const auto& [id, channel] : s.channels) {
    if (channel.status == state::ChannelStatus::Open) ++counts.open;
    if (channel.status == state::ChannelStatus::Closed) ++counts.closed;
  }
  return counts;
}

}  // namespace

// Reads only what it is given and takes no lock, so the caller must keep the referenced state and
// peer set unchanged during the call.
wire::json::Value build_chain_info(const NodeSnapshotInputs& in) {
  const state::ChainState& s = in.state;
  const ChannelCounts channels = count_channels(s);
  wire::json::Value peers = wire::json::Value::empty_array();
  for (const auto& label : in.peers) peers.push(wire::json::Value(label));  // std::set: byte order

  wire::json::Value info = wire::json::Value::empty_object();
  info.add("protocol", wire::json::Value(PROTOCOL_NAME));
  info.add("specVersion", wire::json::Value(PROTOCOL_VERSION));
  info.add("chainId", wire::json::Value::from_u64(s.chain_id));
  info.add("height", wire::json::Value::from_u64(s.height));
  // A chain with only its genesis block is at height 0, so the height could not tell it from an
  // empty one; the tip hash can.
  info.add("hasGenesis", wire::json::Value(s.tip_hash != state::EMPTY_TIP_HASH));
  info.add("tipHash", wire::json::Value(s.tip_hash));
  info.add("difficulty", wire::json::Value::from_u64(s.difficulty));
  // The 128-bit amounts are written as decimal text because they may not fit the 64-bit numbers
  // used for the other counts.
  info.add("blockRewardPulse", wire::json::Value(wire::format_u128(state::block_reward(s.height))));
  info.add("totalMintedPulse", wire::json::Value(wire::format_u128(s.total_minted_pulse)));
  info.add("totalBurnedPulse", wire::json::Value(wire::format_u128(s.total_burned_pulse)));
  info.add("totalWork", wire::json::Value(wire::format_u128(s.cumulative_work)));
  info.add("accountCount", wire::json::Value::from_u64(s.accounts.size()));
  info.add("openChannelCount", wire::json::Value::from_u64(channels.open));
  info.add("closedChannelCount", wire::json::Value::from_u64(channels.closed));
  info.add("mempoolCount", wire::json::Value::from_u64(in.mempool_count));
  info.add("peerCount", wire::json::Value::from_u64(in.peers.size()));
  info.add("peers", std::move(peers));
  info.add("minerAddress", wire::json::Value(in.miner_address));
  info.add("isMining", wire::json::Value(in.mining));
  return info;
}

Result<Hash32, std::string> parse_miner_seed(std::string_view text) {
  // decode_hex drops a lower-case "0x" itself and counts positions after it.
  auto bytes = wire::decode_hex(text);
  if (!bytes.ok()) return make_err("bad miner seed hex: " + bytes.error());
  // The length has to be checked before the copy, which would otherwise write past the 32-byte
  // array for a longer seed or leave zeros at the end for a shorter one. 64 hex digits make 32
  // bytes, with or without the prefix.
  if (bytes->size() != 32)
    return make_err(std::string("miner seed hex must be 32 bytes (64 hex chars)"));
  Hash32 seed{};
  std::copy(bytes->begin(), bytes->end(), seed.begin());
  return seed;
}

}  // namespace rilo::node
