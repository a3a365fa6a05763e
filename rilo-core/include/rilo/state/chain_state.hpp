// ChainState: the whole ledger of the chain as one plain value (deep-copy semantics).
//
// It holds every account (balance, nonce), every payment channel ever opened, the
// tip of the chain, the difficulty the next block must carry, the latest block
// timestamps and the chain-wide totals. Both maps are ordered by the byte order of
// their keys (std::string comparison is memcmp-like), which is also the order of the
// JSON form (chain_state_json.hpp) and of the state root.
//
// A fresh state (ChainState(chain_id)) has height 0, tip EMPTY_TIP_HASH, difficulty
// GENESIS_DIFFICULTY, no timestamps, zero totals and empty maps. "No block applied
// yet" is height 0 together with tip EMPTY_TIP_HASH; after genesis the height is
// still 0 but the tip is the genesis hash.
//
// An address without an entry behaves as balance 0 and nonce 0 (get_balance,
// get_nonce); addresses are compared byte for byte, never normalised.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rilo/common/result.hpp"
#include "rilo/common/types.hpp"
#include "rilo/state/state_error.hpp"

namespace rilo::wire {
struct SignedTransaction;
}

namespace rilo::state {

struct AppliedTxFees;     // apply_tx.hpp
struct Block;             // block.hpp
struct CandidateBlock;    // candidate.hpp
class SignatureVerifier;  // signature_verifier.hpp
class HashChainVerifier;  // hash_chain_verifier.hpp

inline constexpr std::string_view EMPTY_TIP_HASH =
    "0000000000000000000000000000000000000000000000000000000000000000";
inline constexpr std::uint64_t GENESIS_DIFFICULTY = 16;
inline constexpr std::size_t TIMESTAMP_WINDOW = 12;

struct AccountState {
  u128 balance_pulse = 0;
  std::uint64_t nonce = 0;  // the nonce the next transaction of this address must carry
  bool operator==(const AccountState&) const = default;
};

// Written in JSON as "OPEN", "CLOSED", "REFUNDED". A channel moves once, from Open
// to Closed (settled by the recipient) or to Refunded (reclaimed after expiry).
enum class ChannelStatus : std::uint8_t { Open = 0, Closed = 1, Refunded = 2 };

struct ChannelState {
  std::string channel_id;     // 64 lowercase hex digits, equal to the map key
  std::string sender;         // funded the channel
  std::string recipient;      // may settle the channel
  u128 deposit_pulse = 0;     // locked at opening
  std::string root_hash_hex;  // 64 lowercase hex digits: Keccak hash-chain root
  std::uint32_t max_steps = 0;
  u128 unit_price_pulse = 0;
  std::uint64_t expires_at = 0;  // Unix seconds from which the sender may reclaim
  ChannelStatus status = ChannelStatus::Open;
  u128 settled_amount_pulse = 0;  // paid to the recipient at closing
  std::uint32_t steps_settled = 0;
  std::uint64_t opened_height = 0;
  bool operator==(const ChannelState&) const = default;
};

using AccountMap = std::map<std::string, AccountState, std::less<>>;
using ChannelMap = std::map<std::string, ChannelState, std::less<>>;

struct ChainState {
  std::uint64_t chain_id = 0;
  std::uint64_t height = 0;                       // of the last applied block
  std::string tip_hash{EMPTY_TIP_HASH};           // block hash of the last applied block
  std::uint64_t difficulty = GENESIS_DIFFICULTY;  // the next block must carry it
  std::vector<std::uint64_t> recent_timestamps;   // oldest first, at most TIMESTAMP_WINDOW
  u128 total_minted_pulse = 0;                    // all saturating
  u128 total_burned_pulse = 0;
  u128 cumulative_work = 0;
  AccountMap accounts;  // keyed by address
  ChannelMap channels;  // keyed by channel id

  ChainState() = default;
  explicit ChainState(std::uint64_t chain_id_) : chain_id(chain_id_) {}

  // The entry of `address`, or balance 0 and nonce 0 when it has none.
  AccountState account(std::string_view address) const;
  u128 get_balance(std::string_view address) const;
  std::uint64_t get_nonce(std::string_view address) const;

  // True until the first (genesis) block has been applied.
  bool before_genesis() const { return height == 0 && tip_hash == EMPTY_TIP_HASH; }
  // Height the next block must carry: 0 before genesis, else height + 1.
  std::uint64_t expected_height() const { return before_genesis() ? 0 : height + 1; }

  // The transitions. Each leaves the state unchanged when it refuses. Include the
  // header named beside each for its rules and the complete types. `verifier` checks the
  // transactions' signatures (nullptr: crypto::verify_signature), see signature_verifier.hpp;
  // `chains` the hash chains of channel closes (nullptr: crypto::verify_keccak_chain), see
  // hash_chain_verifier.hpp. Neither changes an answer, only its cost.

  // apply_tx.hpp
  Result<AppliedTxFees, StateError> apply_tx(const wire::SignedTransaction& tx,
                                             std::uint64_t height, std::uint64_t timestamp,
                                             const SignatureVerifier* verifier = nullptr,
                                             const HashChainVerifier* chains = nullptr);
  // apply_block.hpp
  Result<void, StateError> apply_block(const Block& block,
                                       const SignatureVerifier* verifier = nullptr,
                                       const HashChainVerifier* chains = nullptr);
  // genesis.hpp
  static Block genesis_block(std::uint64_t chain_id, std::string_view miner_address,
                             std::uint64_t timestamp);
  // candidate.hpp; `max_json_bytes` bounds the block's compact JSON size (none: no bound).
  Result<CandidateBlock, StateError> build_candidate_block(
      std::string_view miner_address, std::vector<wire::SignedTransaction> txs,
      std::uint64_t timestamp, const SignatureVerifier* verifier = nullptr,
      const HashChainVerifier* chains = nullptr,
      std::optional<std::size_t> max_json_bytes = std::nullopt) const;

  // roots.hpp
  static Result<std::string, StateError> compute_tx_root(
      const std::vector<wire::SignedTransaction>& txs);
  std::string compute_state_root() const;

  bool operator==(const ChainState&) const = default;
};

}  // namespace rilo::state
