// Hex readers: decode_hex accepts exactly an optional "0x" and an even number of hex digits;
// what it accepts writes back as the lower-case digits it read. decode_hex32 agrees with
// decode_hex on every input and accepts exactly the 32-byte results.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "rilo/wire/hex.hpp"

namespace wire = rilo::wire;

namespace {

// The digits after the optional prefix, lower-cased, if the text is well formed.
bool well_formed(std::string_view text, std::string& digits) {
  if (text.starts_with("0x")) text.remove_prefix(2);
  if (text.size() % 2 != 0) return false;
  digits.clear();
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    digits.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = rilo::fuzz::as_text(data, size);
  std::string digits;
  const bool expect_ok = well_formed(text, digits);

  auto bytes = wire::decode_hex(text);
  FUZZ_CHECK(bytes.ok() == expect_ok);
  auto hash = wire::decode_hex32(text);
  if (!bytes) {
    FUZZ_CHECK(!bytes.error().empty());
    FUZZ_CHECK(!hash.ok());
    return 0;
  }
  FUZZ_CHECK(wire::to_hex(*bytes) == digits);
  FUZZ_CHECK(hash.ok() == (bytes->size() == 32));
  if (hash) FUZZ_CHECK(std::equal(hash->begin(), hash->end(), bytes->begin()));

  // Raw bytes as input to the writer: to_hex then decode_hex is the identity.
  const rilo::Bytes raw(data, data + size);
  auto back = wire::decode_hex(wire::to_hex(raw));
  FUZZ_CHECK(back.ok() && *back == raw);
  return 0;
}
