/*
 * Turns a block header into two byte strings and hashes them. The proof-of-work input leaves out
 * the nonce, which pow_hash passes to the hash function separately; the block hash input starts
 * with those same bytes and then appends the nonce and the remaining text fields.
 */
#include "rilo/state/block.hpp"

#include "rilo/crypto/keccak.hpp"
#include "rilo/pow/rx_pow.hpp"
#include "rilo/wire/hex.hpp"
#include "wire/preimage_writer.hpp"

namespace rilo::state {

namespace {

constexpr std::size_t U64_LEN = 8;

// Buffers are sized from this before writing, so it has to match write_pow_input field for field:
// four integers give 4 * 8 = 32 bytes, plus the three strings.
std::size_t pow_input_len(const BlockHeader& h) {
  return 4 * U64_LEN + h.prev_hash.size() + h.tx_root.size() + h.miner_address.size();
}

// The order of these calls is part of both hashes; moving one changes every hash.
void write_pow_input(wire::detail::PreimageWriter& put, const BlockHeader& h) {
  put.u64(h.chain_id);
  put.u64(h.height);
  put.text(h.prev_hash);
  put.text(h.tx_root);
  put.u64(h.timestamp);
  put.u64(h.difficulty);
  put.text(h.miner_address);
}

}  // namespace

Bytes BlockHeader::pow_input_bytes() const {
  Bytes out(pow_input_len(*this));
  wire::detail::PreimageWriter put(out);
  write_pow_input(put, *this);
  return out;
}

Bytes BlockHeader::block_hash_input_bytes() const {
  Bytes out(pow_input_len(*this) + state_root.size() + U64_LEN + reward_pulse.size() +
            burned_pulse.size());
  wire::detail::PreimageWriter put(out);
  write_pow_input(put, *this);
  put.text(state_root);
  put.u64(nonce);
  put.text(reward_pulse);
  put.text(burned_pulse);
  return out;
}

Hash32 BlockHeader::pow_hash() const {
  return pow::eval_rilo_rx_pow(pow_input_bytes(), nonce);
}

Hash32 BlockHeader::block_hash() const {
  return crypto::sha3_256(block_hash_input_bytes());
}

std::string BlockHeader::block_hash_hex() const {
  return wire::to_hex(block_hash());
}

std::string BlockHeader::pow_hash_hex() const {
  return wire::to_hex(pow_hash());
}

}  // namespace rilo::state
