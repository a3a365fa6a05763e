#include "node/shared.hpp"

#include <chrono>

#include "node/shared_info.hpp"
#include "node/shared_seed.hpp"

namespace rilo::node {

namespace {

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

NodeShared::NodeShared(PersistentChain chain_store, crypto::KeyPair key, std::string address,
                       bool is_mining)
    : chain(std::move(chain_store)),
      miner_key(std::move(key)),
      miner_address(std::move(address)),
      mining(is_mining) {}

Result<std::shared_ptr<NodeShared>, std::string> NodeShared::create(
    const std::string& data_dir, std::uint64_t chain_id, const std::optional<std::string>& seed_hex,
    const std::optional<std::string>& miner_address, bool create_genesis, bool mining) {
  auto key = make_key_pair(seed_hex);
  if (!key.ok()) return make_err(std::move(key).error());
  std::string address = miner_address.value_or(key->address);
  auto chain_store = PersistentChain::open(
      data_dir, chain_id, create_genesis ? std::optional<std::string>(address) : std::nullopt);
  if (!chain_store.ok()) return make_err(std::move(chain_store).error());
  return std::make_shared<NodeShared>(std::move(chain_store).value(), std::move(key).value(),
                                      std::move(address), mining);
}

boost::asio::awaitable<wire::json::Value> NodeShared::chain_info() {
  auto chain_guard = co_await chain.lock();
  auto mempool_guard = co_await mempool.lock();
  auto peers_guard = co_await peers.lock();
  co_return build_chain_info(
      {chain_guard->state(), mempool_guard->size(), *peers_guard, miner_address, mining});
}

boost::asio::awaitable<void> NodeShared::mark_peer_connected(std::string label, bool connected) {
  auto peers_guard = co_await peers.lock();
  if (connected) {
    peers_guard->insert(std::move(label));
  } else {
    peers_guard->erase(label);
  }
}

std::uint64_t unix_time_now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  return secs < 0 ? 0 : static_cast<std::uint64_t>(secs);
}

}  // namespace rilo::node
