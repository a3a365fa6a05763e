// Every NIST ACVP ML-DSA-65 case in vectors/ml-dsa-65 (key generation from xi,
// signature generation with given and zero rnd, verification including the invalid cases),
// through the external, internal and internal-mu interfaces, on each back end.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "ml_dsa65_backend_param.hpp"
#include "rilo/crypto/ml_dsa65.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/json.hpp"

namespace rilo::crypto::ml_dsa65 {
namespace {

using wire::json::Value;

// Reads one JSON vector file and returns its cases. The path is built from RILO_SOURCE_DIR, so the
// directory the test is started in does not matter. A missing file or a document that is not an
// array is recorded as a failure and yields an empty list; the caller's count assertion then ends
// the test.
std::vector<Value> load_cases(const std::string& name) {
  const std::string path = RILO_SOURCE_DIR "/rilo-core/tests/crypto/vectors/ml-dsa-65/" + name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing vector file " << path;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto doc = wire::json::parse(text);
  EXPECT_TRUE(doc.ok() && doc->is_array()) << path;
  return doc.ok() && doc->is_array() ? doc->as_array() : std::vector<Value>{};
}

// The member `name` of a case, null when absent.
const Value& field(const Value& c, std::string_view name) {
  // Static because the function returns a reference: the fallback has to outlive the call.
  static const Value null;
  const Value* v = c.find(name);
  return v != nullptr ? *v : null;
}

// A member that is absent, not a string or not valid hex records a failure and gives empty bytes,
// so the caller carries on instead of crashing.
Bytes hex(const Value& c, std::string_view name) {
  const Value& v = field(c, name);
  EXPECT_TRUE(v.is_string()) << name;
  auto bytes = wire::decode_hex(v.is_string() ? v.as_string() : "");
  EXPECT_TRUE(bytes.ok()) << name;
  return bytes.ok() ? bytes.value() : Bytes{};
}

template <typename Array>
Array hex_array(const Value& c, std::string_view name) {
  Array out{};
  const Bytes bytes = hex(c, name);
  EXPECT_EQ(bytes.size(), out.size()) << name;
  // Copies the shorter of the two lengths. A field of the wrong size has already been reported,
  // and what it does not fill stays zero.
  std::copy_n(bytes.begin(), std::min(bytes.size(), out.size()), out.begin());
  return out;
}

// Only strings and numbers keep their text; any other value, a bool included, prints as "null".
std::string text_of(const Value& v) {
  if (v.is_string()) return v.as_string();
  return v.is_number() ? v.number_text() : "null";
}

std::string label(const Value& c) {
  return text_of(field(c, "interface")) + " acvp " + text_of(field(c, "acvp")) + " tcId " +
         text_of(field(c, "tcId"));
}

using MlDsaVectors = PerBackend;

TEST_P(MlDsaVectors, KeyGenerationFromSeed) {
  const auto cases = load_cases("keygen.json");
  // The exact count keeps a truncated or empty file from passing with few or no comparisons.
  ASSERT_EQ(cases.size(), 68u);
  for (const auto& c : cases) {
    const auto keys = keygen_internal(hex_array<Seed>(c, "seed"));
    EXPECT_EQ(Bytes(keys.public_key.begin(), keys.public_key.end()), hex(c, "pk")) << label(c);
    EXPECT_EQ(Bytes(keys.secret_key.begin(), keys.secret_key.end()), hex(c, "sk")) << label(c);
  }
}

// Picks the signing entry point from the case's "interface". An unknown name records a failure and
// still takes the mu path.
Result<Signature, CryptoError> sign_case(const Value& c, const Rnd& rnd) {
  const Bytes sk = hex(c, "sk");
  const std::string interface = text_of(field(c, "interface"));
  if (interface == "external") return sign(sk, hex(c, "message"), hex(c, "context"), rnd);
  if (interface == "internal") return sign_internal(sk, hex(c, "message"), rnd);
  EXPECT_EQ(interface, "internal-mu");
  return sign_mu(sk, hex_array<Mu>(c, "mu"), rnd);
}

bool verify_case(const Value& c, ByteView pk, ByteView sig) {
  const std::string interface = text_of(field(c, "interface"));
  if (interface == "external") return verify(pk, hex(c, "message"), hex(c, "context"), sig);
  if (interface == "internal") return verify_internal(pk, hex(c, "message"), sig);
  EXPECT_EQ(interface, "internal-mu");
  return verify_mu(pk, hex_array<Mu>(c, "mu"), sig);
}

TEST_P(MlDsaVectors, SignatureGeneration) {
  const auto cases = load_cases("siggen.json");
  ASSERT_EQ(cases.size(), 74u);
  for (const auto& c : cases) {
    // A null or absent "rnd" means all zeros, which is ML-DSA's deterministic signing.
    const Rnd rnd = field(c, "rnd").is_null() ? Rnd{} : hex_array<Rnd>(c, "rnd");
    const auto sig = sign_case(c, rnd);
    // Fatal, because the lines below dereference the result.
    ASSERT_TRUE(sig.ok()) << label(c);
    EXPECT_EQ(Bytes(sig->begin(), sig->end()), hex(c, "signature")) << label(c);
    // Where the case carries a public key, the fresh signature must also verify through the same
    // interface.
    if (!field(c, "pk").is_null()) {
      EXPECT_TRUE(verify_case(c, hex(c, "pk"), *sig)) << label(c);
    }
  }
}

TEST_P(MlDsaVectors, SignatureVerification) {
  const auto cases = load_cases("sigver.json");
  ASSERT_EQ(cases.size(), 40u);
  for (const auto& c : cases) {
    const Value& valid = field(c, "valid");
    ASSERT_TRUE(valid.is_bool()) << label(c);
    // Invalid cases expect false here, so a verifier that accepts everything fails too.
    EXPECT_EQ(verify_case(c, hex(c, "pk"), hex(c, "signature")), valid.as_bool())
        << label(c) << " " << text_of(field(c, "reason"));
  }
}

// A TEST_P body runs only once its suite is instantiated; this line gives each test above a
// Portable and an Avx2 run.
RILO_ML_DSA_PER_BACKEND(MlDsaVectors);

}  // namespace
}  // namespace rilo::crypto::ml_dsa65
