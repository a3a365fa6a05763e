// create, import-seed, export-seed, address.
#include <unistd.h>

#include "cli/terminal_input.hpp"
#include "commands/commands.hpp"
#include "rilo/wire/hex.hpp"

namespace rilo::wallet {
namespace {

namespace json = wire::json;

// Without the option the cost is "moderate", which leaves kdf_params_default in place. An unknown
// word is an error, so a typing mistake cannot quietly pick another cost.
Result<KdfParams, std::string> kdf_from_args(const Args& args) {
  const std::string cost = args.option("kdf-cost").value_or("moderate");
  KdfParams p = kdf_params_default();
  if (cost == "interactive") {
    p = kdf_params_interactive();
  } else if (cost == "sensitive") {
    p = kdf_params_sensitive();
  } else if (cost != "moderate") {
    return make_err("--kdf-cost must be interactive, moderate or sensitive, not '" + cost + "'");
  }
  return p;
}

// Writes a new wallet for `seed` and reports it.
CommandResult write_new_wallet(Context& ctx, const Secret32& seed, std::string_view verb) {
  // The cost, the path and the existing file are checked before the passphrase prompt, so a
  // mistake there shows up before the user has chosen one.
  auto kdf = kdf_from_args(ctx.args());
  if (!kdf) return make_err(std::move(kdf).error());
  auto path = ctx.wallet_path();
  if (!path) return make_err(std::move(path).error());
  // Replacing an existing wallet could destroy the last copy of its seed, so the command stops and
  // asks for another name.
  if (::access(path->c_str(), F_OK) == 0) {
    return make_err(*path + " already exists; refusing to overwrite it (use --wallet FILE)");
  }
  auto pass = read_passphrase("New passphrase for " + *path + ": ", Confirm::Yes);
  if (!pass) return make_err(std::move(pass).error());
  auto address = create_wallet(*path, *pass, seed, *kdf);
  if (!address) return make_err(std::move(address).error());
  json::Value out = json::Value::empty_object();
  out.add("address", json::Value(*address));
  out.add("wallet", json::Value(*path));
  ctx.print(out, std::string(verb) + " wallet " + *path + "\naddress: " + *address + "\n");
  return {};
}

}  // namespace

CommandResult cmd_create(Context& ctx) {
  RILO_TRY(ctx.args().check_known({"kdf-cost"}, 1));
  Secret32 seed;
  random_bytes(seed.bytes.data(), seed.bytes.size());
  return write_new_wallet(ctx, seed, "created");
}

CommandResult cmd_import_seed(Context& ctx) {
  RILO_TRY(ctx.args().check_known({"kdf-cost"}, 1));
  // The seed comes from standard input, not from an option, which would show in the process list
  // and the shell history.
  auto line = read_stdin_secret_line("Seed (64 hex digits): ");
  if (!line) return make_err(std::move(line).error());
  // A view into `line`, which must outlive it; trimming moves the ends of the view and makes no
  // further copy of the seed.
  std::string_view text = line->str();
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.substr(0, 2) == "0x") text.remove_prefix(2);
  auto decoded = wire::decode_hex32(text);
  // The length is checked besides the decoding: after one "0x" is taken off, exactly 64 characters
  // must remain.
  if (!decoded || text.size() != 64) {
    return make_err(std::string("the seed must be 64 hex digits (32 bytes) on standard input"));
  }
  Secret32 seed(*decoded);
  // `seed` has its own copy by now, so the plain decoded bytes are cleared before the passphrase
  // prompt.
  wipe(decoded->data(), decoded->size());
  return write_new_wallet(ctx, seed, "imported");
}

CommandResult cmd_export_seed(Context& ctx) {
  RILO_TRY(ctx.args().check_known({"yes"}, 1));
  auto wallet = ctx.unlock();
  if (!wallet) return make_err(std::move(wallet).error());
  // --yes skips the question but not the passphrase, since the wallet has been unlocked above.
  if (!ctx.args().flag("yes") &&
      !ask_yes("This prints the secret seed: anyone who sees it controls the account.\n"
               "Type yes to continue: ")) {
    return make_err(
        std::string("export-seed prints the secret seed; confirm on the terminal or pass --yes"));
  }
  SecretText hex;
  // Room for 64 digits and the line break up front, so the string need not grow and leave an old
  // copy of the seed in freed memory.
  hex.str().reserve(80);
  append_secret_hex(hex.str(), wallet->secrets().seed);
  if (ctx.json()) {
    // The document holds the seed only for the moment it is printed.
    json::Value out = json::Value::empty_object();
    out.add("address", json::Value(wallet->address()));
    out.add("seedHex", json::Value(hex.str()));
    ctx.print(out, "");
  } else {
    hex.str().push_back('\n');
    // The null value is never printed, as this branch runs only without --json.
    ctx.print(json::Value(), hex.str());
  }
  return {};
}

CommandResult cmd_address(Context& ctx) {
  RILO_TRY(ctx.args().check_known({}, 1));
  auto address = ctx.address();
  if (!address) return make_err(std::move(address).error());
  json::Value out = json::Value::empty_object();
  out.add("address", json::Value(*address));
  // The text is the bare address without a label, so a script can take it as it is.
  ctx.print(out, *address + "\n");
  return {};
}

}  // namespace rilo::wallet
