// Transaction reader: any bytes are either refused or read as a transaction that writes,
// reads back equal and writes again to the same text, whose size json_size counts without
// writing it. Hashing and fee reading of whatever
// was read must answer (a value or an error), never crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.hpp"
#include "rilo/wire/preimage.hpp"
#include "rilo/wire/transaction_json.hpp"

namespace wire = rilo::wire;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto read = wire::transaction_from_json(rilo::fuzz::as_text(data, size));
  if (!read) {
    FUZZ_CHECK(!read.error().empty());
    return 0;
  }
  const std::string text = wire::to_json(*read);
  auto again = wire::transaction_from_json(text);
  FUZZ_CHECK(again.ok());
  FUZZ_CHECK(*again == *read);
  FUZZ_CHECK(wire::to_json(*again) == text);
  FUZZ_CHECK(wire::json_size(*read) == text.size());
  FUZZ_CHECK(wire::json::to_compact(wire::to_json_value(*read)) == text);

  auto preimage = wire::signing_preimage(*read);
  auto hash = wire::tx_hash_hex(*read);
  FUZZ_CHECK(preimage.ok() == hash.ok());
  if (hash) FUZZ_CHECK(hash->size() == 64);
  (void)wire::fee_pulse(*read);
  return 0;
}
