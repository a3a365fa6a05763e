/*
 * Checks message verification with two fixed key pairs and one real signature. The suite setup
 * builds them once, params() wraps texts into a request, and result_text() turns a success or an
 * error into a string that can be compared. A well-formed request that does not verify is a
 * successful result with valid set to false, while missing members and malformed hex are errors.
 */
#include "rpc/sign_methods.hpp"

#include <gtest/gtest.h>

#include "rilo/crypto/keys.hpp"
#include "rilo/wire/hex.hpp"

namespace rilo::rpc {
namespace {

using wire::to_hex;

class VerifyMessage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::array<std::uint8_t, 32> seed{};
    // Fixed seeds make the keys the same on every run; two different ones give a signer and a
    // stranger.
    seed.fill(7);
    key_ = new crypto::KeyPair(crypto::generate_keypair_from_seed(seed).value());
    std::array<std::uint8_t, 32> other_seed{};
    other_seed.fill(8);
    other_ = new crypto::KeyPair(crypto::generate_keypair_from_seed(other_seed).value());
    // These two bytes are what the tests pass as the text "abcd".
    Bytes message = {0xAB, 0xCD};
    signature_ = new Bytes(crypto::sign_message(message, key_->secret_key).value());
  }
  static void TearDownTestSuite() {
    delete key_;
    delete other_;
    delete signature_;
  }

  static json::Value params(std::string address, std::string message, std::string key,
                            std::string signature) {
    json::Value p = json::Value::empty_object();
    p.add("address", json::Value(std::move(address)));
    p.add("messageHex", json::Value(std::move(message)));
    p.add("publicKeyHex", json::Value(std::move(key)));
    p.add("signatureHex", json::Value(std::move(signature)));
    return p;
  }

  static std::string result_text(const MethodResult& r) {
    // Sorted members give one fixed text per result, so the comparison does not depend on the
    // order in which they were added.
    return r.ok() ? json::to_sorted(r.value()) : "error: " + r.error();
  }

  // Static because the suite-level setup is static and shares these objects among the tests; they
  // live from SetUpTestSuite to TearDownTestSuite.
  static inline crypto::KeyPair* key_ = nullptr;
  static inline crypto::KeyPair* other_ = nullptr;
  static inline Bytes* signature_ = nullptr;
};

TEST_F(VerifyMessage, ValidOnlyForTheSignersAddressKeyAndSignature) {
  const std::string addr = key_->address;
  const std::string pk = to_hex(key_->public_key);
  const std::string sig = to_hex(*signature_);
  std::string upper = addr;
  // The cast matters: std::toupper is undefined for negative char values other than EOF.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  Bytes flipped = *signature_;
  // Flips a single bit and keeps the length, so the signature still decodes as hex but no longer
  // matches.
  flipped[100] ^= 0x01;
  const std::string valid = R"({"address":")" + addr + R"(","valid":true})";
  const std::string invalid = R"({"address":")" + addr + R"(","valid":false})";
  // The second row shows which spellings are tolerated: outer white space and one 0x prefix are
  // dropped, and hex digits may be in either case. The address is answered trimmed but otherwise
  // as given, so the upper-case one comes back unchanged with valid false.
  const std::pair<json::Value, std::string> cases[] = {
      {params(addr, "abcd", pk, sig), valid},
      {params(" \t" + addr + "\n ", " 0xAbCd ", "0x" + pk, sig), valid},
      {params(upper, "abcd", pk, sig), R"({"address":")" + upper + R"(","valid":false})"},
      {params(other_->address, "abcd", pk, sig),
       R"({"address":")" + other_->address + R"(","valid":false})"},
      {params(addr, "abcd", pk, to_hex(flipped)), invalid},
      {params(addr, "abce", pk, sig), invalid},
      {params(addr, "abcd", "00112233445566778899", sig), invalid},
      {params(addr, "abcd", to_hex(other_->public_key), sig), invalid},
  };
  for (const auto& [p, expected] : cases) EXPECT_EQ(result_text(verify_message(p)), expected);
}

TEST_F(VerifyMessage, ParameterAndHexFailuresInOrder) {
  json::Value none = json::Value::empty_object();
  EXPECT_EQ(verify_message(none).error(), "missing 'address'");
  json::Value partial = json::Value::empty_object();
  partial.add("address", json::Value("a"));
  // "zz" is not hex either, yet the missing key is what gets reported: presence is checked before
  // anything is decoded.
  partial.add("messageHex", json::Value("zz"));
  partial.add("signatureHex", json::Value(""));
  EXPECT_EQ(verify_message(partial).error(), "missing 'publicKeyHex'");
  // Decoding goes message, key, signature, and the first failure wins, as the first row shows with
  // three bad values. Positions count after one 0x is removed: "0x0xab" becomes "0xab", whose 'x'
  // is at position 1. "0Xab" keeps its prefix and fails at the same position.
  const std::pair<json::Value, std::string> cases[] = {
      {params("a", "abc", "zz", "zz"), "invalid messageHex: Odd number of digits"},
      {params("a", "zz", "", ""), "invalid messageHex: Invalid character 'z' at position 0"},
      {params("a", "", "0x0xab", ""), "invalid publicKeyHex: Invalid character 'x' at position 1"},
      {params("a", "", "", "0Xab"), "invalid signatureHex: Invalid character 'X' at position 1"},
  };
  for (const auto& [p, expected] : cases)
    EXPECT_EQ(result_text(verify_message(p)), "error: " + expected);
  // An empty message decodes to no bytes and is not an error.
  EXPECT_EQ(result_text(verify_message(params("a", "", "", ""))),
            R"({"address":"a","valid":false})");
}

}  // namespace
}  // namespace rilo::rpc
