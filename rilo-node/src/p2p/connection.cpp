#include "p2p/connection.hpp"

#include <algorithm>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/error_code.hpp>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "node/metrics.hpp"
#include "p2p/branch_fetch.hpp"
#include "p2p/frame.hpp"
#include "p2p/message.hpp"
#include "p2p/read_ahead.hpp"
#include "p2p/refusal_penalty.hpp"
#include "p2p/sync_ahead.hpp"
#include "runtime/async_mutex.hpp"
#include "runtime/task.hpp"

namespace rilo::p2p {

namespace asio = boost::asio;

namespace {

// One connection's TCP stream, shared by its reader and writer tasks. The reader alone reads
// from socket() (one read at a time, possibly begun early by its ReadAhead); every frame after the
// greeting goes through send(), which holds the write lock for the whole frame, so frames of
// different tasks never interleave. A frame the peer does not take within its write deadline closes
// the stream. close() ends the connection for both. All tasks of a connection run on the socket's
// strand.
class PeerStream {
 public:
  PeerStream(boost::asio::ip::tcp::socket socket, const PeerLimits& limits)
      : socket_(std::move(socket)), limits_(limits), pause_(socket_.get_executor()) {}
  PeerStream(const PeerStream&) = delete;
  PeerStream& operator=(const PeerStream&) = delete;

  boost::asio::ip::tcp::socket& socket() { return socket_; }

  // Writes one frame under the write lock; the error of the write, if any. Arguments are taken
  // by value so that no coroutine frame refers to a caller's temporary.
  boost::asio::awaitable<boost::system::error_code> send_payload(std::string payload);
  boost::asio::awaitable<boost::system::error_code> send(P2pMessage message);

  void close();
  // Waits `d`, or less when the stream is closed or the pauses stopped meanwhile; false once
  // either has happened.
  boost::asio::awaitable<bool> pause(std::chrono::milliseconds d);
  void stop_pauses();

 private:
  boost::asio::ip::tcp::socket socket_;
  const PeerLimits limits_;
  runtime::AsyncMutex write_lock_;
  boost::asio::steady_timer pause_;
  bool pauses_stopped_ = false;
};

asio::awaitable<bool> PeerStream::pause(std::chrono::milliseconds d) {
  if (pauses_stopped_) co_return false;
  pause_.expires_after(d);
  boost::system::error_code ignored;
  co_await pause_.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
  co_return !pauses_stopped_ && socket_.is_open();
}

void PeerStream::stop_pauses() {
  pauses_stopped_ = true;
  pause_.cancel();
}

asio::awaitable<boost::system::error_code> PeerStream::send_payload(std::string payload) {
  auto guard = co_await write_lock_.lock();
  node::metrics().record_peer_frame(/*inbound=*/false);
  const auto by = std::chrono::steady_clock::now() + write_deadline(limits_, payload.size());
  const auto error = co_await write_frame(socket_, payload, by);
  // Part of the frame may be on the wire: nothing more can be said on this stream.
  if (error == asio::error::timed_out) close();
  co_return error;
}

asio::awaitable<boost::system::error_code> PeerStream::send(P2pMessage message) {
  std::string payload = write_message(message);
  co_return co_await send_payload(std::move(payload));
}

void PeerStream::close() {
  boost::system::error_code ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
  stop_pauses();
}

// Every connection of the process gets its own id; 0 is left for the node's own gossip.
std::atomic<GossipOrigin> next_connection_id{node::OWN_ORIGIN + 1};

// The peer message that carries an item of the node's gossip channel.
P2pMessage gossip_message(GossipItem item) {
  if (auto* block = std::get_if<state::Block>(&item.payload)) return NewBlock{std::move(*block)};
  return NewTx{std::get<wire::SignedTransaction>(std::move(item.payload))};
}

// The writing side: the node's gossip in publication order, except what this connection
// delivered itself, until a write fails or the receiver reports an error (channel closed, or
// this connection fell behind and lost items).
boost::asio::awaitable<void> run_peer_writer(std::shared_ptr<PeerStream> stream,
                                             GossipReceiver gossip, GossipOrigin own_id) {
  for (;;) {
    auto item = co_await gossip.recv();
    if (!item) co_return;
    if (item->origin == own_id) continue;
    if (co_await stream->send(gossip_message(std::move(*item)))) co_return;
  }
}

enum class Next { keep_reading, stop };

// What one connection remembers about its peer for the events it reports. Touched only on
// the connection's strand.
struct PeerSession {
  explicit PeerSession(std::string peer_label) : label(std::move(peer_label)) {}

  std::string label;
  GossipOrigin id = node::OWN_ORIGIN;  // the origin of whatever this connection delivers
  bool greeted = false;                // a greeting on our chain arrived
  bool refusal_reported = false;       // its chain was reported as not extending ours
  bool genesis_reported = false;       // its chain was reported as on another genesis
  BranchFetch fetch;                   // the walk back along its chain, when one runs
  SyncAhead ahead;                     // the request sent before an answer was applied
  std::string peer_top_hash;           // the highest block it sent in its latest blocks
  std::string announced_tip;           // our tip as last announced to it
  ReadAhead* reader = nullptr;         // the reader's, while it runs: to read the next frame early
};

// What a "GetBlocks" is for: pulling on, a step of a walk back, or pulling on ahead of applying.
enum class Request { pull, walk, ahead };

// Synchronisation is pulled by the receiving side: it asks from its next height whenever the
// peer may have more. A failed request is ignored; the reader notices a dead stream on its
// next read.
asio::awaitable<void> request_from(PeerStream& stream, PeerSession& session, std::uint64_t height,
                                   Request kind = Request::pull) {
  P2pMessage request = GetBlocks{height};
  session.fetch.request_sent(kind == Request::walk);
  session.ahead.request_sent(kind == Request::ahead ? std::optional(height) : std::nullopt);
  (void)co_await stream.send(std::move(request));
}

// The request a full answer that continues our chain leads to goes out before the answer is
// applied, so that the peer reads and sends the next blocks meanwhile: one at a time, and not
// while a walk runs. Shorter answers (the peer has no more) and answers of known blocks are
// applied first, as every answer once was. Whether the request went.
asio::awaitable<bool> request_ahead(PeerStream& stream, PeerNode& node, PeerSession& session,
                                    const std::vector<state::Block>& answer) {
  if (answer.size() < MAX_BLOCKS_PER_ANSWER || session.fetch.active() || !session.ahead.idle())
    co_return false;
  const ChainTip tip = co_await node.chain_tip();
  if (lowest_block(answer)->header.height != tip.next_height()) co_return false;
  co_await request_from(stream, session, answer.back().header.height + 1, Request::ahead);
  co_return true;
}

// Tells the peer about our tip block (once per tip), so that a peer on a lighter branch can
// walk back to where ours leaves it and switch. A failed write is ignored like a request.
asio::awaitable<void> announce_tip(PeerStream& stream, PeerNode& node, PeerSession& session) {
  const ChainTip tip = co_await node.chain_tip();
  if (!tip.has_any_blocks || tip.tip_hash == session.announced_tip) co_return;
  auto blocks = co_await node.blocks_from(tip.height, 1);
  if (blocks.empty()) co_return;
  session.announced_tip = tip.tip_hash;
  P2pMessage announce = NewBlock{std::move(blocks.front())};
  (void)co_await stream.send(std::move(announce));
}

// Starts a walk back from a block whose parent we do not know; false when none was started.
asio::awaitable<bool> start_walk(PeerStream& stream, PeerNode& node, PeerSession& session,
                                 std::uint64_t unknown_height) {
  const ChainTip tip = co_await node.chain_tip();
  const auto request = session.fetch.start(unknown_height, tip.height, node.max_reorg_depth());
  if (!request) co_return false;
  co_await request_from(stream, session, request->from_height, Request::walk);
  co_return true;
}

// An answer added nothing: what the peer offered has been pulled. After a walk that joined
// its chain, the peer hears of our tip unless we moved onto its chain.
asio::awaitable<void> round_ended(PeerStream& stream, PeerNode& node, PeerSession& session) {
  node.sync_round_finished();
  if (!session.fetch.linked_round_ended()) co_return;
  const ChainTip tip = co_await node.chain_tip();
  if (tip.tip_hash != session.peer_top_hash) co_await announce_tip(stream, node, session);
}

asio::awaitable<Next> on_message(PeerStream& stream, PeerNode& node, PeerSession& session,
                                 Hello hello) {
  const ChainTip tip = co_await node.chain_tip();
  if (hello.chain_id != tip.chain_id) {
    PeerEvent event = PeerOnOtherChain{session.label, hello.chain_id, tip.chain_id};
    co_await node.report(std::move(event));
    co_return Next::stop;
  }
  // Peers repeat their greeting to keep a quiet link open; only the first one is news.
  PeerEvent event = PeerGreeted{session.label, hello.height, /*repeat=*/session.greeted};
  session.greeted = true;
  co_await node.report(std::move(event));
  // A peer at or above our next height may have more; one below it whose tip we do not know
  // is on another branch, maybe a lighter one that it would leave for ours.
  if (hello.height >= tip.next_height()) {
    co_await request_from(stream, session, tip.next_height());
  } else if (node.reorganises()) {
    const bool known = co_await node.knows_block(hello.tip_hash);
    if (!known) co_await announce_tip(stream, node, session);
  }
  co_return Next::keep_reading;
}

asio::awaitable<Next> on_message(PeerStream& stream, PeerNode& node, PeerSession&,
                                 GetBlocks request) {
  const auto texts = co_await node.block_texts_from(request.from_height, MAX_BLOCKS_PER_ANSWER);
  BlocksAnswer answer = blocks_answer_from_texts(texts);
  const auto error = co_await stream.send_payload(std::move(answer.payload));
  co_return error ? Next::stop : Next::keep_reading;
}

// Blocks that were offered at our next height and not stored do not extend our chain; said
// once per connection.
asio::awaitable<void> report_refusal(PeerNode& node, PeerSession& session,
                                     std::uint64_t first_height) {
  if (session.refusal_reported) co_return;
  const ChainTip tip = co_await node.chain_tip();
  if (first_height != tip.next_height()) co_return;
  session.refusal_reported = true;
  PeerEvent event = PeerChainRefused{session.label, first_height};
  co_await node.report(std::move(event));
}

asio::awaitable<void> report_stored(PeerNode& node, PeerSession& session, std::size_t stored,
                                    std::uint64_t first_height, std::uint64_t last_height) {
  if (stored == 0) co_return;
  PeerEvent event = BlocksFromPeer{session.label, stored, first_height, last_height};
  co_await node.report(std::move(event));
}

// The run a walk joined to our chain (or that starts at height 0). If nothing of it could be
// taken and it starts from a genesis block we do not know, the peer is on another genesis.
asio::awaitable<void> offer_branch(PeerStream& stream, PeerNode& node, PeerSession& session,
                                   std::vector<state::Block> run) {
  const state::Block& first = run.front();
  const std::uint64_t first_height = first.header.height;
  const std::uint64_t last_height = run.back().header.height;
  std::optional<std::string> other_genesis;
  if (first_height == 0) {
    const bool known = co_await node.knows_block(first.hash);
    if (!known) other_genesis = first.hash;
  }
  session.peer_top_hash = run.back().hash;
  const OfferOutcome outcome = co_await node.accept_blocks(std::move(run), session.id);
  co_await report_stored(node, session, outcome.stored, first_height, last_height);
  if (outcome.added()) {
    co_await request_from(stream, session, last_height + 1);
    co_return;
  }
  if (other_genesis && !std::exchange(session.genesis_reported, true)) {
    PeerEvent event = PeerOnOtherGenesis{session.label, *other_genesis};
    co_await node.report(std::move(event));
  }
  co_await round_ended(stream, node, session);
}

asio::awaitable<void> on_walk_answer(PeerStream& stream, PeerNode& node, PeerSession& session,
                                     std::vector<state::Block> answer) {
  const state::Block* lowest = lowest_block(answer);
  bool parent_known = false;
  if (lowest) parent_known = co_await node.knows_block(lowest->header.prev_hash);
  FetchStep step = session.fetch.on_answer(std::move(answer), parent_known);
  if (auto* request = std::get_if<FetchRequest>(&step)) {
    co_await request_from(stream, session, request->from_height, Request::walk);
  } else if (auto* offer = std::get_if<FetchOffer>(&step)) {
    co_await offer_branch(stream, node, session, std::move(offer->blocks));
  } else {
    co_await round_ended(stream, node, session);
    if (!std::exchange(session.refusal_reported, true)) {
      PeerEvent event = PeerChainRefused{session.label, session.fetch.unknown_height()};
      co_await node.report(std::move(event));
    }
  }
}

// A "Blocks" answer, its blocks perhaps prepared already while the one before was applied.
asio::awaitable<Next> on_blocks(PeerStream& stream, PeerNode& node, PeerSession& session,
                                PreparedOffer answer) {
  const bool walk_answer = session.fetch.take_answer();
  const bool dropped_ahead = session.ahead.take_answer();
  if (walk_answer) {
    co_await on_walk_answer(stream, node, session, std::move(answer.blocks));
    co_return Next::keep_reading;
  }
  // It would continue blocks that did not extend our chain: what it brings is not wanted.
  if (dropped_ahead) co_return Next::keep_reading;
  if (answer.blocks.empty()) {
    co_await round_ended(stream, node, session);
    co_return Next::keep_reading;
  }
  const std::uint64_t last_height = answer.blocks.back().header.height;
  const std::uint64_t first_height = lowest_block(answer.blocks)->header.height;
  session.peer_top_hash = answer.blocks.back().hash;
  const bool asked_ahead = co_await request_ahead(stream, node, session, answer.blocks);
  // Its answer is the next frame: it comes off the wire while these blocks are applied.
  if (asked_ahead && session.reader) session.reader->start();
  const OfferOutcome outcome = co_await node.accept_prepared(std::move(answer), session.id);
  co_await report_stored(node, session, outcome.stored, first_height, last_height);
  // A walk already under way (for this run or an earlier answer) will settle where it joins.
  bool walking = session.fetch.active();
  if (outcome.unknown_parent_at && !walking)
    walking = co_await start_walk(stream, node, session, *outcome.unknown_parent_at);
  const bool walk_takes_over = outcome.unknown_parent_at && walking;
  // The request sent ahead for these blocks would only continue what we did not take.
  if (asked_ahead && (walk_takes_over || !outcome.added())) session.ahead.drop(last_height + 1);
  if (walk_takes_over) co_return Next::keep_reading;
  if (outcome.added()) {
    if (!session.ahead.covers(last_height + 1))
      co_await request_from(stream, session, last_height + 1);
  } else {
    co_await round_ended(stream, node, session);
    co_await report_refusal(node, session, first_height);
  }
  co_return Next::keep_reading;
}

asio::awaitable<Next> on_message(PeerStream& stream, PeerNode& node, PeerSession& session,
                                 Blocks answer) {
  // Named first: GCC 12 destroys temporaries of a co_await expression twice.
  PreparedOffer offer{std::move(answer.blocks), nullptr};
  co_return co_await on_blocks(stream, node, session, std::move(offer));
}

asio::awaitable<Next> on_message(PeerStream& stream, PeerNode& node, PeerSession& session,
                                 NewBlock announce) {
  const ChainTip tip = co_await node.chain_tip();
  const std::uint64_t next_height = tip.next_height();
  const std::uint64_t height = announce.block.header.height;
  if (height > next_height) {
    // A gap: pull what is missing instead; the announced block comes along with it.
    co_await request_from(stream, session, next_height);
    co_return Next::keep_reading;
  }
  session.peer_top_hash = announce.block.hash;
  const OfferOutcome outcome = co_await node.accept_block(std::move(announce.block), session.id);
  co_await report_stored(node, session, outcome.stored > 0 ? 1 : 0, height, height);
  if (outcome.unknown_parent_at) (void)co_await start_walk(stream, node, session, height);
  co_return Next::keep_reading;
}

asio::awaitable<Next> on_message(PeerStream&, PeerNode& node, PeerSession& session,
                                 NewTx announce) {
  co_await node.admit_peer_tx(std::move(announce.tx), session.id);
  co_return Next::keep_reading;
}

// The deadlines of the next frame: the first must be complete within the first-frame
// deadline of the opening, each later one must begin within the idle limit.
FrameReadRules next_frame_rules(PeerGuards& guards, bool first,
                                std::chrono::steady_clock::time_point opened) {
  const PeerLimits& limits = guards.limits;
  FrameReadRules rules{.limits = &limits, .budget = &guards.frames};
  if (first) {
    rules.frame_by = opened + limits.first_frame_deadline;
  } else {
    rules.length_by = std::chrono::steady_clock::now() + limits.idle_limit;
  }
  return rules;
}

// Scores the peer; true when it has earned the end of the connection.
bool penalise(ConnectionGuard& guard, std::uint32_t points) {
  return points > 0 && guard.guards->conduct.penalise(guard.conduct_key, points);
}

bool ascending(const std::vector<state::Block>& blocks) {
  return std::is_sorted(blocks.begin(), blocks.end(), [](const auto& a, const auto& b) {
    return a.header.height < b.header.height;
  });
}

// Reads and decodes the next frame of `stream` under the connection's deadlines and budget.
// The blocks of an answer read early (the one asked for ahead) are prepared at once, while
// the answer before is applied; only blocks already in order, so that the answer's handling
// sees them exactly as sent.
ReadAhead::Read frame_reader(std::shared_ptr<PeerStream> stream, std::shared_ptr<PeerNode> node,
                             std::shared_ptr<PeerGuards> guards,
                             std::chrono::steady_clock::time_point opened) {
  return [stream = std::move(stream), node = std::move(node), guards = std::move(guards), opened](
             bool first, bool early) -> asio::awaitable<IncomingFrame> {
    auto frame = co_await read_frame(stream->socket(), next_frame_rules(*guards, first, opened));
    if (!frame) co_return IncomingFrame{frame.error(), std::nullopt, std::nullopt};
    node::metrics().record_peer_frame(/*inbound=*/true);
    IncomingFrame incoming{std::nullopt, read_message(*frame), std::nullopt};
    auto* answer =
        incoming.message->ok() ? std::get_if<Blocks>(&incoming.message->value()) : nullptr;
    if (early && answer && ascending(answer->blocks)) {
      PreparedOffer offer = co_await node->prepare_blocks(std::move(answer->blocks));
      incoming.prepared = std::move(offer);
    }
    co_return incoming;
  };
}

asio::awaitable<void> run_peer_reader(std::shared_ptr<PeerStream> stream,
                                      std::shared_ptr<PeerNode> node,
                                      std::shared_ptr<PeerSession> session, ConnectionGuard guard,
                                      std::chrono::steady_clock::time_point opened) {
  ReadAhead reader(stream->socket().get_executor(),
                   frame_reader(stream, node, guard.guards, opened));
  session->reader = &reader;
  for (bool first = true;; first = false) {
    IncomingFrame incoming = co_await reader.next(first);
    if (incoming.end) {
      if (*incoming.end == FrameEnd::bad_length) (void)penalise(guard, BAD_LENGTH_POINTS);
      break;
    }
    auto& message = *incoming.message;
    if (!message) {
      if (penalise(guard, UNREADABLE_FRAME_POINTS)) break;
      continue;
    }
    Next next = Next::keep_reading;
    if (incoming.prepared) {
      next = co_await on_blocks(*stream, *node, *session, std::move(*incoming.prepared));
    } else {
      next = co_await std::visit(
          [&](auto& m) { return on_message(*stream, *node, *session, std::move(m)); }, *message);
    }
    if (next == Next::stop) break;
  }
  session->reader = nullptr;
  stream->close();
}

// Our greeting again every hello_repeat, so that a quiet link does not look idle to the peer.
// The tip is read under the chain lock, the frame written after it is released: a peer that
// does not read must not hold the chain. Ends with the connection.
asio::awaitable<void> repeat_hello(std::shared_ptr<PeerStream> stream,
                                   std::shared_ptr<PeerNode> node,
                                   std::chrono::milliseconds every) {
  while (co_await stream->pause(every)) {
    const ChainTip tip = co_await node->chain_tip();
    P2pMessage hello = Hello{tip.chain_id, tip.height, tip.tip_hash};
    if (co_await stream->send(std::move(hello))) co_return;
  }
}

// The guards every connection without its own shares.
std::shared_ptr<PeerGuards> default_guards() {
  static const std::shared_ptr<PeerGuards> shared = make_peer_guards();
  return shared;
}

// Lets the node's binding end this connection when what it delivered earns a ban.
void attach_conduct(ConnectionGuard& guard, GossipOrigin id,
                    const std::shared_ptr<PeerStream>& stream) {
  std::weak_ptr<PeerStream> weak = stream;
  auto executor = stream->socket().get_executor();
  guard.guards->conduct.attach(id, guard.conduct_key, [weak, executor] {
    asio::post(executor, [weak] {
      if (auto alive = weak.lock()) alive->close();
    });
  });
}

// The greeting is written while the chain lock is held, so the peer learns a height that no
// block acceptance can overtake before the greeting is on the wire. It is the first frame on an
// empty stream, so the write deadline only matters against a peer that takes nothing at all.
asio::awaitable<bool> greet(asio::ip::tcp::socket& socket, PeerNode& node,
                            const PeerLimits& limits) {
  PeerNode::ChainAction write_greeting =
      [&socket, &limits](const ChainTip& tip) -> asio::awaitable<boost::system::error_code> {
    const std::string payload = write_message(Hello{tip.chain_id, tip.height, tip.tip_hash});
    node::metrics().record_peer_frame(/*inbound=*/false);
    const auto by = std::chrono::steady_clock::now() + write_deadline(limits, payload.size());
    co_return co_await write_frame(socket, payload, by);
  };
  const auto error = co_await node.with_chain_tip(std::move(write_greeting));
  co_return !error;
}

}  // namespace

asio::awaitable<void> handle_peer_stream(asio::ip::tcp::socket socket, std::string peer_label,
                                         std::shared_ptr<PeerNode> node, GossipReceiver gossip,
                                         ConnectionGuard guard) {
  const auto opened = std::chrono::steady_clock::now();
  if (!guard.guards) guard.guards = default_guards();
  if (guard.conduct_key.empty()) guard.conduct_key = peer_label;
  if (!co_await greet(socket, *node, guard.guards->limits)) co_return;
  co_await node->mark_peer_connected(peer_label, true);
  auto stream = std::make_shared<PeerStream>(std::move(socket), guard.guards->limits);
  auto session = std::make_shared<PeerSession>(PeerSession{peer_label});
  session->id = next_connection_id.fetch_add(1);
  attach_conduct(guard, session->id, stream);
  auto guards = guard.guards;
  runtime::spawn_detached(stream->socket().get_executor(),
                          repeat_hello(stream, node, guards->limits.hello_repeat), "peer hello");
  auto reader = run_peer_reader(stream, node, session, std::move(guard), opened);
  auto writer = run_peer_writer(stream, std::move(gossip), session->id);
  (void)co_await runtime::wait_first(std::move(reader), std::move(writer));
  stream->stop_pauses();
  guards->conduct.detach(session->id);
  co_await node->mark_peer_connected(peer_label, false);
  if (session->greeted) {
    PeerEvent left = PeerLeft{peer_label};
    co_await node->report(std::move(left));
  }
}

}  // namespace rilo::p2p
