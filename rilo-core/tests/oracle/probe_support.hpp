// What every oracle probe shares: hex fields of its line protocol ("-" is the empty byte string)
// and the request loop, one answer line per request line.
#pragma once

#include <algorithm>
#include <exception>
#include <functional>
#include <iostream>
#include <string>

#include "rilo/common/types.hpp"
#include "rilo/wire/hex.hpp"

namespace rilo::probe {

inline Bytes field(const std::string& text) {
  if (text == "-") return {};
  auto bytes = wire::decode_hex(text);
  return bytes.ok() ? bytes.value() : Bytes{};
}

// A fixed-size field; all zero when the text does not decode to exactly that size.
template <typename Array>
Array fixed(const std::string& text) {
  Array out{};
  const Bytes b = field(text);
  if (b.size() == out.size()) std::copy(b.begin(), b.end(), out.begin());
  return out;
}

inline std::string hex(ByteView b) {
  return b.empty() ? "-" : wire::to_hex(b);
}

// Answers each line of standard input; an exception (a malformed number in a request) answers
// "error <what>".
inline int serve(const std::function<std::string(const std::string&)>& answer) {
  std::ios::sync_with_stdio(false);
  for (std::string line; std::getline(std::cin, line);) {
    std::string reply;
    try {
      reply = answer(line);
    } catch (const std::exception& e) {
      reply = std::string("error ") + e.what();
    }
    std::cout << reply << '\n' << std::flush;
  }
  return 0;
}

}  // namespace rilo::probe
