// AddressIndex: for each address, the heights of the indexed blocks holding a transaction
// that concerns it (tx_direction gives a direction), ascending and without repeats.
//
// A history walk that visits only these heights, from the highest down, finds exactly what a
// walk over every block from the tip down finds, since the other blocks contribute nothing.
// Blocks are added in ascending height order; next_height() is the first not yet indexed.
// Not synchronised: the owner serialises access (the RPC layer uses it under `chain`).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "rilo/wire/transaction.hpp"

namespace rilo::rpc {

class AddressIndex {
 public:
  std::uint64_t next_height() const { return next_height_; }

  void add_block(std::uint64_t height, std::span<const wire::SignedTransaction> txs);

  // Ascending heights; empty for an address no indexed block concerns.
  std::span<const std::uint64_t> heights_for(const std::string& address) const;

 private:
  void note(const std::string& address, std::uint64_t height);

  std::unordered_map<std::string, std::vector<std::uint64_t>> heights_;
  std::uint64_t next_height_ = 0;
};

// The addresses a transaction concerns in the sense of tx_direction: sender and recipient of
// a transfer or channel opening, the signer of a channel close or refund.
std::vector<std::string> concerned_addresses(const wire::SignedTransaction& tx);

}  // namespace rilo::rpc
