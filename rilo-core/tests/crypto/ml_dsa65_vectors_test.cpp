// Every NIST ACVP ML-DSA-65 case in ../shared/vectors/ml-dsa-65 (key generation from xi,
// signature generation with given and zero rnd, verification including the invalid cases),
// through the external, internal and internal-mu interfaces, on each back end.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "ml_dsa65_backend_param.hpp"
#include "rilo/crypto/ml_dsa65.hpp"
#include "rilo/wire/hex.hpp"

namespace rilo::crypto::ml_dsa65 {
namespace {

nlohmann::json load_cases(const std::string& name) {
  const std::string path = RILO_SOURCE_DIR "/../shared/vectors/ml-dsa-65/" + name;
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << "missing vector file " << path;
  if (!in.good()) return nlohmann::json::array();
  return nlohmann::json::parse(in);
}

Bytes hex(const nlohmann::json& field) {
  auto bytes = wire::decode_hex(field.get<std::string>());
  EXPECT_TRUE(bytes.ok());
  return bytes.ok() ? bytes.value() : Bytes{};
}

template <typename Array>
Array hex_array(const nlohmann::json& field) {
  Array out{};
  const Bytes bytes = hex(field);
  EXPECT_EQ(bytes.size(), out.size());
  std::copy_n(bytes.begin(), std::min(bytes.size(), out.size()), out.begin());
  return out;
}

std::string label(const nlohmann::json& c) {
  return c["interface"].is_string() ? c["interface"].get<std::string>() + " " + c["acvp"].dump() +
                                          " tcId " + c["tcId"].dump()
                                    : "keygen " + c["acvp"].dump() + " tcId " + c["tcId"].dump();
}

using MlDsaVectors = PerBackend;

TEST_P(MlDsaVectors, KeyGenerationFromSeed) {
  const auto cases = load_cases("keygen.json");
  ASSERT_EQ(cases.size(), 68u);
  for (const auto& c : cases) {
    const auto keys = keygen_internal(hex_array<Seed>(c["seed"]));
    EXPECT_EQ(Bytes(keys.public_key.begin(), keys.public_key.end()), hex(c["pk"])) << label(c);
    EXPECT_EQ(Bytes(keys.secret_key.begin(), keys.secret_key.end()), hex(c["sk"])) << label(c);
  }
}

Result<Signature, CryptoError> sign_case(const nlohmann::json& c, const Rnd& rnd) {
  const Bytes sk = hex(c["sk"]);
  const std::string interface = c["interface"];
  if (interface == "external") return sign(sk, hex(c["message"]), hex(c["context"]), rnd);
  if (interface == "internal") return sign_internal(sk, hex(c["message"]), rnd);
  return sign_mu(sk, hex_array<Mu>(c["mu"]), rnd);
}

bool verify_case(const nlohmann::json& c, ByteView pk, ByteView sig) {
  const std::string interface = c["interface"];
  if (interface == "external") return verify(pk, hex(c["message"]), hex(c["context"]), sig);
  if (interface == "internal") return verify_internal(pk, hex(c["message"]), sig);
  return verify_mu(pk, hex_array<Mu>(c["mu"]), sig);
}

TEST_P(MlDsaVectors, SignatureGeneration) {
  const auto cases = load_cases("siggen.json");
  ASSERT_EQ(cases.size(), 74u);
  for (const auto& c : cases) {
    const Rnd rnd = c["rnd"].is_null() ? Rnd{} : hex_array<Rnd>(c["rnd"]);
    const auto sig = sign_case(c, rnd);
    ASSERT_TRUE(sig.ok()) << label(c);
    EXPECT_EQ(Bytes(sig->begin(), sig->end()), hex(c["signature"])) << label(c);
    if (!c["pk"].is_null()) {
      EXPECT_TRUE(verify_case(c, hex(c["pk"]), *sig)) << label(c);
    }
  }
}

TEST_P(MlDsaVectors, SignatureVerification) {
  const auto cases = load_cases("sigver.json");
  ASSERT_EQ(cases.size(), 40u);
  for (const auto& c : cases) {
    EXPECT_EQ(verify_case(c, hex(c["pk"]), hex(c["signature"])), c["valid"].get<bool>())
        << label(c) << " " << c["reason"];
  }
}

RILO_ML_DSA_PER_BACKEND(MlDsaVectors);

}  // namespace
}  // namespace rilo::crypto::ml_dsa65
