#include "node/shared_seed.hpp"

#include <algorithm>

#include "rilo/wire/hex.hpp"

namespace rilo::node {

Result<Hash32, std::string> parse_miner_seed(std::string_view text) {
  // decode_hex drops a lower-case "0x" itself and counts positions after it.
  auto bytes = wire::decode_hex(text);
  if (!bytes.ok()) return make_err("bad miner seed hex: " + bytes.error());
  if (bytes->size() != 32)
    return make_err(std::string("miner seed hex must be 32 bytes (64 hex chars)"));
  Hash32 seed{};
  std::copy(bytes->begin(), bytes->end(), seed.begin());
  return seed;
}

}  // namespace rilo::node
