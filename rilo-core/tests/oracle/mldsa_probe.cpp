// Line protocol over stdin/stdout for the ML-DSA-65 oracle (hex fields, "-" for empty bytes):
//   backend portable|avx2          -> "ok" or "unsupported"
//   keygen XI                      -> "PK SK"
//   sign SK RND CTX MSG            -> "SIG" (external form; RND of 64 zeros is deterministic)
//   verify PK CTX MSG SIG          -> "1" or "0"
//   seeded SEED                    -> "ADDRESS PK" (the account key pair of a 32-byte seed)
// Anything else, or a failure, answers "error <text>".
#include <iostream>
#include <sstream>
#include <string>

#include "probe_support.hpp"
#include "rilo/crypto/keys.hpp"
#include "rilo/crypto/ml_dsa65.hpp"
#include "rilo/wire/hex.hpp"

using namespace rilo;
using namespace rilo::crypto;
using rilo::probe::field;
using rilo::probe::fixed;
using rilo::probe::hex;

namespace {

std::string answer(const std::string& line) {
  std::istringstream in(line);
  std::string op, a, b, c, d;
  in >> op >> a >> b >> c >> d;
  if (op == "backend") {
    const auto backend = a == "avx2" ? ml_dsa65::Backend::Avx2 : ml_dsa65::Backend::Portable;
    return ml_dsa65::select_backend(backend) ? "ok" : "unsupported";
  }
  if (op == "keygen") {
    const auto keys = ml_dsa65::keygen_internal(fixed<ml_dsa65::Seed>(a));
    return hex(keys.public_key) + " " + hex(keys.secret_key);
  }
  if (op == "sign") {
    const auto sig = ml_dsa65::sign(field(a), field(d), field(c), fixed<ml_dsa65::Rnd>(b));
    return sig.ok() ? hex(*sig) : "error " + sig.error().display();
  }
  if (op == "verify") return ml_dsa65::verify(field(a), field(c), field(b), field(d)) ? "1" : "0";
  if (op == "seeded") {
    const auto pair = generate_keypair_from_seed(fixed<std::array<std::uint8_t, 32>>(a));
    return pair.ok() ? pair->address + " " + hex(pair->public_key)
                     : "error " + pair.error().display();
  }
  return "error unknown request";
}

}  // namespace

int main() {
  return rilo::probe::serve(answer);
}
