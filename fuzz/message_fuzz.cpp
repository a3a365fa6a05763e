// Peer message reader: any payload is either refused or read as a message that writes,
// reads back equal and writes again to the same text. A "Blocks" answer built from the
// blocks of what was read never exceeds its size limit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "fuzz_check.hpp"
#include "p2p/message.hpp"

namespace p2p = rilo::p2p;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto read = p2p::read_message(rilo::fuzz::as_text(data, size));
  if (!read) {
    FUZZ_CHECK(!read.error().empty());
    return 0;
  }
  const std::string text = p2p::write_message(*read);
  auto again = p2p::read_message(text);
  FUZZ_CHECK(again.ok());
  FUZZ_CHECK(*again == *read);
  FUZZ_CHECK(p2p::write_message(*again) == text);
  FUZZ_CHECK(text.find(std::string("{\"kind\":\"") + std::string(p2p::message_kind(*read))) == 0);

  if (const auto* blocks = std::get_if<p2p::Blocks>(&*read)) {
    const std::size_t limit = size / 2 + 1;
    const p2p::BlocksAnswer answer = p2p::write_blocks_answer(blocks->blocks, limit);
    FUZZ_CHECK(answer.payload.size() <= limit || answer.block_count == 0);
    FUZZ_CHECK(answer.block_count <= blocks->blocks.size());
    auto answer_read = p2p::read_message(answer.payload);
    FUZZ_CHECK(answer_read.ok());
    const auto* answered = std::get_if<p2p::Blocks>(&*answer_read);
    FUZZ_CHECK(answered != nullptr && answered->blocks.size() == answer.block_count);
  }
  return 0;
}
