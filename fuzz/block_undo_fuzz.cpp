// Undo record reader: any bytes are either refused with a reason or read as a record that
// writes, reads back equal and writes again to the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.hpp"
#include "rilo/state/block_undo.hpp"

namespace state = rilo::state;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto read = state::block_undo_from_json(rilo::fuzz::as_text(data, size));
  if (!read) {
    FUZZ_CHECK(!read.error().empty());
    return 0;
  }
  const std::string text = state::to_json(*read);
  auto again = state::block_undo_from_json(text);
  FUZZ_CHECK(again.ok());
  FUZZ_CHECK(*again == *read);
  FUZZ_CHECK(state::to_json(*again) == text);
  return 0;
}
