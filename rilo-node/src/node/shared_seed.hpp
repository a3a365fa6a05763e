// Reading the miner seed given at start-up: hex text with an optional lower-case "0x",
// decoding to exactly 32 bytes. Failure texts:
//   "bad miner seed hex: {decoder description}"       (odd digit count, bad character)
//   "miner seed hex must be 32 bytes (64 hex chars)"  (any other length)
#pragma once

#include <string>
#include <string_view>

#include "rilo/common/result.hpp"
#include "rilo/common/types.hpp"

namespace rilo::node {

Result<Hash32, std::string> parse_miner_seed(std::string_view text);

}  // namespace rilo::node
