/*
 * Default for serving blocks as JSON texts: fetches them through blocks_from and serialises each
 * in the order returned.
 */
#include "p2p/peer_node.hpp"

namespace rilo::p2p {

boost::asio::awaitable<std::vector<std::string>> PeerNode::block_texts_from(
    std::uint64_t from_height, std::uint64_t limit) {
  std::vector<std::string> texts;
  for (const auto& block : co_await blocks_from(from_height, limit))
    texts.push_back(state::to_json(block));
  co_return texts;
}

}  // namespace rilo::p2p
