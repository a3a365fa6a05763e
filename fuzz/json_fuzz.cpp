// JSON parser: any bytes either parse or are refused with a description. A parsed
// document written compact (or sorted) parses back to the same document, and writing
// that again gives the same text. Where the plain parser answers, the strict one agrees.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../rilo-core/src/wire/json_parsers.hpp"
#include "fuzz_check.hpp"
#include "rilo/wire/json.hpp"

namespace json = rilo::wire::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = rilo::fuzz::as_text(data, size);
  if (auto plain = json::detail::parse_plain(text)) {
    auto strict = json::detail::parse_strict(text);
    FUZZ_CHECK(strict.ok() && *strict == *plain);
  }
  auto parsed = json::parse(text);
  if (!parsed) {
    FUZZ_CHECK(!parsed.error().empty());
    return 0;
  }
  (void)json::describe(*parsed);

  const std::string compact = json::to_compact(*parsed);
  auto again = json::parse(compact);
  FUZZ_CHECK(again.ok());
  FUZZ_CHECK(*again == *parsed);
  FUZZ_CHECK(json::to_compact(*again) == compact);

  const std::string sorted = json::to_sorted(*parsed);
  auto sorted_again = json::parse(sorted);
  FUZZ_CHECK(sorted_again.ok());
  FUZZ_CHECK(json::to_sorted(*sorted_again) == sorted);
  FUZZ_CHECK(sorted.size() == compact.size());
  return 0;
}
