// Block reader: any bytes are either refused or read as a block that writes, reads back
// equal and writes again to the same text, also through the document form. The header's
// hash inputs and block hash are computed for whatever was read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.hpp"
#include "rilo/state/block.hpp"

namespace state = rilo::state;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto read = state::block_from_json(rilo::fuzz::as_text(data, size));
  if (!read) {
    FUZZ_CHECK(!read.error().empty());
    return 0;
  }
  const std::string text = state::to_json(*read);
  auto again = state::block_from_json(text);
  FUZZ_CHECK(again.ok());
  FUZZ_CHECK(*again == *read);
  FUZZ_CHECK(state::to_json(*again) == text);
  FUZZ_CHECK(rilo::wire::json::to_compact(state::to_json_value(*read)) == text);

  const rilo::Bytes pow_input = read->header.pow_input_bytes();
  const rilo::Bytes hash_input = read->header.block_hash_input_bytes();
  FUZZ_CHECK(hash_input.size() > pow_input.size());
  FUZZ_CHECK(std::equal(pow_input.begin(), pow_input.end(), hash_input.begin()));
  FUZZ_CHECK(read->header.block_hash_hex().size() == 64);

  auto header = state::block_header_from_json(state::to_json(read->header));
  FUZZ_CHECK(header.ok() && *header == read->header);
  return 0;
}
