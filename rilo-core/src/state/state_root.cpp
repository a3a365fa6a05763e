#include <string>

#include "rilo/crypto/keccak.hpp"
#include "rilo/state/chain_state.hpp"
#include "rilo/state/roots.hpp"
#include "rilo/wire/decimal.hpp"
#include "rilo/wire/hex.hpp"
#include "state_map_json.hpp"

namespace rilo::state {

namespace {

// The text is hashed in pieces of about this size, so the pass needs no buffer that
// grows with the ledger.
constexpr std::size_t HASH_CHUNK_BYTES = 64 * 1024;

ByteView bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::string ChainState::compute_state_root() const {
  crypto::Sha3_256 hasher;
  std::string buffer;
  buffer.reserve(HASH_CHUNK_BYTES + 4096);
  const auto flush = [&hasher](std::string& out) {
    if (out.size() < HASH_CHUNK_BYTES) return;
    hasher.update(bytes_of(out));
    out.clear();
  };
  buffer += '[';
  detail::AccountMapJson::write(buffer, accounts, flush);
  buffer += ',';
  detail::ChannelMapJson::write(buffer, channels, flush);
  buffer += ',';
  wire::append_u128(buffer, total_burned_pulse);
  buffer += ']';
  hasher.update(bytes_of(buffer));
  return wire::to_hex(hasher.finish());
}

}  // namespace rilo::state
