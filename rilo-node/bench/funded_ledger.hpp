// Shared by the benchmarks that need many funded senders: a stored chain (genesis plus a
// state snapshot) whose ledger holds `senders` funded keys and filler accounts up to a given
// size, copies of it for fresh nodes, signed transfers from those keys, and a node opened on
// a copy with its own runtime.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "node/node.hpp"
#include "node/store.hpp"
#include "rilo/crypto/address.hpp"
#include "rilo/crypto/keccak.hpp"
#include "rilo/crypto/keys.hpp"
#include "rilo/state/chain_state_json.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"
#include "runtime/runtime.hpp"
#include "runtime/task.hpp"

namespace rilo::bench {

inline constexpr std::uint64_t LEDGER_CHAIN_ID = 7;
inline constexpr u128 SENDER_BALANCE = u128(1) << 80;

inline std::filesystem::path fresh_bench_dir(const std::string& what) {
  static std::atomic<int> counter{0};
  auto dir = std::filesystem::temp_directory_path() /
             ("rilo-" + what + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(dir);
  return dir;
}

// Runs fn(i) for i in [0, n) on every processor (setup work only: signing, key generation).
template <typename Fn>
void for_each_parallel(std::size_t n, Fn fn) {
  const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (std::size_t t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (std::size_t i = next++; i < n; i = next++) fn(i);
    });
  }
  for (auto& w : workers) w.join();
}

inline crypto::KeyPair sender_key(std::size_t i) {
  std::array<std::uint8_t, 32> seed{};
  seed[0] = 0xb0;
  for (int b = 0; b < 8; ++b) seed[31 - b] = static_cast<std::uint8_t>(i >> (8 * b));
  return crypto::generate_keypair_from_seed(seed).value();
}

inline wire::SignedTransaction signed_transfer(const crypto::KeyPair& key, std::uint64_t nonce,
                                               const std::string& to) {
  wire::SignedTransaction tx;
  tx.chain_id = LEDGER_CHAIN_ID;
  tx.nonce = nonce;
  tx.payload = wire::Transfer{key.address, to, "1", "100000000"};
  tx.public_key_hex = wire::to_hex(key.public_key);
  auto preimage = wire::signing_preimage(tx).value();
  tx.signature_hex = wire::to_hex(crypto::sign_message(preimage, key.secret_key).value());
  return tx;
}

// An address nobody holds a key for: the ledger's filler accounts and transfer recipients.
inline std::string filler_address(std::size_t i) {
  const std::string label = "filler " + std::to_string(i);
  const Bytes bytes(label.begin(), label.end());
  return crypto::hash32_to_address(crypto::sha3_256(bytes)).value();
}

// A stored chain: genesis, then a snapshot of its state with the senders funded and filler
// accounts added until the ledger has `accounts` entries (at least the senders).
struct FundedLedger {
  FundedLedger(std::size_t senders, std::size_t accounts) : dir(fresh_bench_dir("ledger")) {
    keys.resize(senders);
    for_each_parallel(senders, [&](std::size_t i) { keys[i] = sender_key(i); });
    {
      auto node = node::Node::create({dir.string(), LEDGER_CHAIN_ID, wire::to_hex(Bytes(32, 0x42)),
                                      std::nullopt, true, false})
                      .value();
      runtime::Runtime rt{1};
      rt.start();
      genesis = runtime::block_on(rt.executor(), node->committed_state());
      miner = node->miner_address();
      rt.stop();
    }
    state::ChainState snapshot = genesis;
    for (const auto& key : keys) snapshot.accounts[key.address] = {SENDER_BALANCE, 0};
    for (std::size_t i = 0; snapshot.accounts.size() < accounts; ++i)
      snapshot.accounts[filler_address(i)] = {1, 0};
    auto store = node::KvStore::open(dir.string()).value();
    if (!store.write_synced({{std::string(node::STATE_KEY), state::to_json(snapshot)}}).ok())
      throw std::runtime_error("snapshot write failed");
    state = std::move(snapshot);
  }
  ~FundedLedger() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  std::filesystem::path dir;
  std::vector<crypto::KeyPair> keys;
  state::ChainState genesis;
  state::ChainState state;  // as stored: the node opened on a copy starts from it
  std::string miner;
};

// A node opened on a copy of a ledger, its clock far enough ahead for every bench block.
struct LedgerNode {
  LedgerNode(const FundedLedger& ledger, std::size_t runtime_threads)
      : dir(fresh_bench_dir("ledger-copy")), rt(runtime_threads) {
    std::filesystem::copy(ledger.dir, dir, std::filesystem::copy_options::recursive);
    instance = node::Node::create({dir.string(), LEDGER_CHAIN_ID, wire::to_hex(Bytes(32, 0x42)),
                                   std::nullopt, false, false})
                   .value();
    instance->set_clock_for_tests([] { return node::unix_time_now() + 1'000'000; });
    rt.start();
  }
  ~LedgerNode() {
    rt.stop();
    instance.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  std::filesystem::path dir;
  runtime::Runtime rt;
  std::shared_ptr<node::Node> instance;
};

}  // namespace rilo::bench
