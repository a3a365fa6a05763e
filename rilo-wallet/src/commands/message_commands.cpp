// sign-message, verify-message: signatures over arbitrary bytes, checked by the node.
#include "commands/commands.hpp"
#include "rilo/wire/hex.hpp"
#include "rpc/node_methods.hpp"

namespace rilo::wallet {
namespace {

namespace json = wire::json;

Result<Bytes, std::string> hex_option(const Args& args, std::string_view name) {
  auto text = args.required(name);
  if (!text) return make_err(std::move(text).error());
  auto bytes = wire::decode_hex(*text);
  if (!bytes) return make_err("--" + std::string(name) + " is not hex: " + bytes.error());
  return *bytes;
}

}  // namespace

CommandResult cmd_sign_message(Context& ctx) {
  RILO_TRY(ctx.args().check_known({"hex"}, 1));
  auto message = hex_option(ctx.args(), "hex");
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
  out.add("messageHex", json::Value(wire::to_hex(*message)));
  out.add("publicKeyHex", json::Value(public_key_hex));
  out.add("signatureHex", json::Value(signature_hex));
  ctx.print(out, "address    " + key->address() + "\npublic key " + public_key_hex +
                     "\nsignature  " + signature_hex + "\n");
  return {};
}

CommandResult cmd_verify_message(Context& ctx) {
  RILO_TRY(ctx.args().check_known({"address", "hex", "public-key", "signature"}, 1));
  json::Value params = json::Value::empty_object();
  for (auto [option, member] :
       {std::pair{"address", "address"}, std::pair{"hex", "messageHex"},
        std::pair{"public-key", "publicKeyHex"}, std::pair{"signature", "signatureHex"}}) {
    auto value = ctx.args().required(option);
    if (!value) return make_err(std::move(value).error());
    params.add(member, json::Value(*value));
  }
  auto node = ctx.node();
  if (!node) return make_err(std::move(node).error());
  auto result = node->call("rilo_verifyMessage", std::move(params));
  if (!result) return make_err(std::move(result).error());
  const json::Value* valid = result->find("valid");
  if (valid == nullptr || !valid->is_bool()) {
    return make_err(std::string("unexpected answer from the node: no valid"));
  }
  if (!valid->as_bool()) {
    return make_err(std::string("the signature is not valid for that message and address"));
  }
  ctx.print(*result, "valid\n");
  return {};
}

}  // namespace rilo::wallet
