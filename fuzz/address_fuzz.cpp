// Address reader: any text is either refused with one of the fixed descriptions or gives a
// 32-byte hash whose written address reads back to the same hash. The first 32 input bytes,
// taken as a hash, always write and read back unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.hpp"
#include "rilo/crypto/address.hpp"

namespace crypto = rilo::crypto;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto hash = crypto::address_to_hash32(rilo::fuzz::as_text(data, size));
  if (hash) {
    auto written = crypto::hash32_to_address(*hash);
    FUZZ_CHECK(written.ok() && written->size() == 63 && written->starts_with("rilo1"));
    auto back = crypto::address_to_hash32(*written);
    FUZZ_CHECK(back.ok() && *back == *hash);
  } else {
    FUZZ_CHECK(hash.error().kind == crypto::CryptoError::Kind::InvalidAddress);
    FUZZ_CHECK(!hash.error().display().empty());
  }

  rilo::Hash32 raw{};
  std::copy_n(data, std::min(size, raw.size()), raw.begin());
  auto address = crypto::hash32_to_address(raw);
  FUZZ_CHECK(address.ok());
  auto raw_back = crypto::address_to_hash32(*address);
  FUZZ_CHECK(raw_back.ok() && *raw_back == raw);

  auto derived = crypto::derive_address_from_pubkey(rilo::ByteView(data, size));
  FUZZ_CHECK(derived.ok() == (size == 1952));
  return 0;
}
