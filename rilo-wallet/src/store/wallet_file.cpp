/*
 * Converts a wallet file between its JSON text and WalletFile without decrypting anything. Parsing
 * first checks the format, version and algorithm names, then reads the address, cost limits and
 * hex members that BoxKey::derive and BoxKey::open will need. Serializing and parsing share the
 * constants and must agree on the member names. The same constants and the address form the
 * associated data, so sealing and opening work on identical bytes.
 */
#include "store/wallet_file.hpp"

#include "rilo/wire/hex.hpp"
#include "rilo/wire/json.hpp"
#include "rilo/wire/json_read.hpp"

namespace rilo::wallet {
namespace {

namespace json = wire::json;

// FORMAT and VERSION are also part of associated_data, so changing either makes existing boxes
// fail to open, even if the parser were to accept them.
constexpr std::string_view FORMAT = "rilo-wallet";
constexpr std::uint64_t VERSION = 1;

std::string bad(std::string_view what) {
  return "not a usable wallet file: " + std::string(what);
}

Result<std::string, std::string> string_member(const json::Value& obj, std::string_view name) {
  const json::Value* v = obj.find(name);
  // A member of the wrong type is reported as missing too.
  if (v == nullptr || !v->is_string()) return make_err(bad("missing " + std::string(name)));
  return v->as_string();
}

Result<std::uint64_t, std::string> u64_member(const json::Value& obj, std::string_view name) {
  const json::Value* v = obj.find(name);
  if (v == nullptr) return make_err(bad("missing " + std::string(name)));
  auto n = json::read_u64(*v);
  if (!n) return make_err(bad(std::string(name) + ": " + n.error()));
  return *n;
}

// Lengths are not checked here: derive tests the salt, and open tests the nonce and ciphertext.
Result<Bytes, std::string> hex_member(const json::Value& obj, std::string_view name) {
  auto text = string_member(obj, name);
  if (!text) return make_err(std::move(text).error());
  auto bytes = wire::decode_hex(*text);
  if (!bytes) return make_err(bad(std::string(name) + ": " + bytes.error()));
  return *bytes;
}

}  // namespace

// Gives "rilo-wallet/1", a newline and the address. The result must be the same byte for byte when
// sealing and opening, so the address has to be set before the call and kept afterwards.
std::string WalletFile::associated_data() const {
  return std::string(FORMAT) + "/" + std::to_string(VERSION) + "\n" + address;
}

// The parser finds members by name, so their order is free, but a renamed member must be renamed
// there too.
std::string serialize_wallet_file(const WalletFile& file) {
  json::Value kdf = json::Value::empty_object();
  kdf.add("name", json::Value(kdf_name()));
  kdf.add("opslimit", json::Value::from_u64(file.kdf.opslimit));
  kdf.add("memlimit", json::Value::from_u64(file.kdf.memlimit));
  kdf.add("salt_hex", json::Value(wire::to_hex(file.kdf.salt)));
  json::Value doc = json::Value::empty_object();
  doc.add("format", json::Value(FORMAT));
  doc.add("version", json::Value::from_u64(VERSION));
  doc.add("address", json::Value(file.address));
  doc.add("kdf", std::move(kdf));
  doc.add("cipher", json::Value(cipher_name()));
  doc.add("nonce_hex", json::Value(wire::to_hex(file.box.nonce)));
  doc.add("ciphertext_hex", json::Value(wire::to_hex(file.box.ciphertext)));
  return json::to_compact(doc) + "\n";
}

Result<WalletFile, std::string> parse_wallet_file(std::string_view text) {
  auto doc = json::parse(text);
  if (!doc) return make_err(bad(doc.error()));
  if (!doc->is_object()) return make_err(bad("not a JSON object"));
  auto format = string_member(*doc, "format");
  // The inner error is dropped, so an absent format and a different one give the same text.
  if (!format || *format != FORMAT) return make_err(bad("format is not rilo-wallet"));
  auto version = u64_member(*doc, "version");
  if (!version) return make_err(std::move(version).error());
  // Tested before the members below, so a file of another version is refused as unsupported and
  // not for a member it may lack.
  if (*version != VERSION) {
    return make_err(bad("version " + std::to_string(*version) + " is not supported"));
  }
  auto cipher = string_member(*doc, "cipher");
  if (!cipher || *cipher != cipher_name()) return make_err(bad("unknown cipher"));
  const json::Value* kdf = doc->find("kdf");
  if (kdf == nullptr || !kdf->is_object()) return make_err(bad("missing kdf"));
  auto kdf_alg = string_member(*kdf, "name");
  if (!kdf_alg || *kdf_alg != kdf_name()) return make_err(bad("unknown key derivation"));

  WalletFile file;
  auto address = string_member(*doc, "address");
  auto ops = u64_member(*kdf, "opslimit");
  auto mem = u64_member(*kdf, "memlimit");
  auto salt = hex_member(*kdf, "salt_hex");
  auto nonce = hex_member(*doc, "nonce_hex");
  auto ciphertext = hex_member(*doc, "ciphertext_hex");
  // The results hold different types, so they need two loops; pointers avoid copying them. As
  // everything is read first, this order decides which error is shown: with both opslimit and
  // address missing, opslimit is named.
  for (const auto* r : {&ops, &mem}) {
    if (!*r) return make_err(r->error());
  }
  for (const auto* r : {&salt, &nonce, &ciphertext}) {
    if (!*r) return make_err(r->error());
  }
  if (!address) return make_err(std::move(address).error());
  file.address = *address;
  file.kdf.opslimit = *ops;
  file.kdf.memlimit = *mem;
  file.kdf.salt = *salt;
  file.box.nonce = *nonce;
  file.box.ciphertext = *ciphertext;
  return file;
}

}  // namespace rilo::wallet
