// sign-message, verify-message: ML-DSA-65 signatures over arbitrary bytes. Verifying needs no
// node: the key must hash to the address and the signature must check out under the key.
#include "commands/commands.hpp"
#include "rilo/crypto/address.hpp"
#include "rilo/crypto/keys.hpp"
#include "rilo/wire/hex.hpp"

namespace rilo::wallet {
namespace {

namespace json = wire::json;

// A missing option and bad hex give different messages, and the second names the option, so a user
// who passes both --public-key and --signature knows which one to correct.
Result<Bytes, std::string> hex_option(const Args& args, std::string_view name) {
  auto text = args.required(name);
  if (!text) return make_err(std::move(text).error());
  auto bytes = wire::decode_hex(*text);
  if (!bytes) return make_err("--" + std::string(name) + " is not hex: " + bytes.error());
  return *bytes;
}

// The message from --hex or --text (its UTF-8 bytes as typed); exactly one of them.
Result<Bytes, std::string> message_option(const Args& args) {
  const auto text = args.option("text");
  if (text && args.option("hex")) return make_err(std::string("give --hex or --text, not both"));
  // The text is taken without unescaping or trimming, so each blank counts towards the signature.
  // For example --text 0a gives the two bytes 30 61, while --hex 0a gives the single byte 0a.
  if (text) return Bytes(text->begin(), text->end());
  // Tested before hex_option, which looks for --hex alone, so that the message can offer both
  // ways.
  if (!args.option("hex")) return make_err(std::string("missing --hex or --text"));
  return hex_option(args, "hex");
}

// The result points into the caller's text and must not outlive it.
std::string_view trim_blanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // Empty or all-blank text ends here; going on would call substr with npos, which throws.
  if (first == std::string_view::npos) return {};
  // The last index is inclusive, hence the + 1: for " ab\n" first is 1 and last is 2, so the
  // length is 2.
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The key must give exactly this address; the signature is not checked otherwise.
bool signed_by(const std::string& address, const Bytes& message, const Bytes& public_key,
               const Bytes& signature) {
  // A valid signature only proves that the holder of this key signed; deriving the address is what
  // ties the key to the account. Mind the argument order below: verify_signature takes the
  // signature before the key, signed_by the key before the signature, and both are Bytes, so a
  // swap would still compile.
  auto derived = crypto::derive_address_from_pubkey(public_key);
  if (!derived || *derived != address) return false;
  return crypto::verify_signature(message, signature, public_key);
}

}  // namespace

CommandResult cmd_sign_message(Context& ctx) {
  RILO_TRY(ctx.args().check_known({"hex", "text"}, 1));
  // Read before the unlock, so a mistyped command fails without opening the wallet.
  auto message = message_option(ctx.args());
  if (!message) return make_err(std::move(message).error());
  auto wallet = ctx.unlock();
  if (!wallet) return make_err(std::move(wallet).error());
  auto key = wallet->signing_key();
  if (!key) return make_err(std::move(key).error());
  auto signature = key->sign(*message);
  if (!signature) return make_err(std::move(signature).error());
  const std::string public_key_hex = wire::to_hex(key->public_key());
  const std::string signature_hex = wire::to_hex(*signature);
  json::Value out = json::Value::empty_object();
  out.add("address", json::Value(key->address()));
  // The signed bytes are printed as hex even when they came from --text, so they can be handed
  // unchanged to verify-message --hex.
  out.add("messageHex", json::Value(wire::to_hex(*message)));
  out.add("publicKeyHex", json::Value(public_key_hex));
  out.add("signatureHex", json::Value(signature_hex));
  ctx.print(out, "address    " + key->address() + "\npublic key " + public_key_hex +
                     "\nsignature  " + signature_hex + "\n");
  return {};
}

CommandResult cmd_verify_message(Context& ctx) {
  RILO_TRY(ctx.args().check_known({"address", "hex", "text", "public-key", "signature"}, 1));
  auto address = ctx.args().required("address");
  if (!address) return make_err(std::move(address).error());
  auto message = message_option(ctx.args());
  if (!message) return make_err(std::move(message).error());
  auto public_key = hex_option(ctx.args(), "public-key");
  if (!public_key) return make_err(std::move(public_key).error());
  auto signature = hex_option(ctx.args(), "signature");
  if (!signature) return make_err(std::move(signature).error());
  // Only the address is trimmed, because signed_by compares it character by character. Blanks in
  // the message are part of what was signed and must stay.
  const std::string trimmed(trim_blanks(*address));
  // A failed check is returned as an error, which main turns into exit status 1, so a script can
  // rely on the status alone. The text does not say whether the address or the signature failed.
  if (!signed_by(trimmed, *message, *public_key, *signature)) {
    return make_err(std::string("the signature is not valid for that message and address"));
  }
  json::Value out = json::Value::empty_object();
  out.add("address", json::Value(trimmed));
  out.add("valid", json::Value(true));
  ctx.print(out, "valid\n");
  return {};
}

}  // namespace rilo::wallet
