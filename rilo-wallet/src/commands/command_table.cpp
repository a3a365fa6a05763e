#include <string_view>

#include "commands/commands.hpp"

namespace rilo::wallet {
namespace {

struct Entry {
  std::string_view word;
  std::string_view sub;  // empty for one-word commands
  CommandFn fn;
  std::string_view usage;
};

constexpr Entry TABLE[] = {
    {"create", "", cmd_create, "create [--kdf-cost interactive|moderate|sensitive]"},
    {"import-seed", "", cmd_import_seed, "import-seed [--kdf-cost …]   (64 hex digits on stdin)"},
    {"export-seed", "", cmd_export_seed, "export-seed [--yes]"},
    {"address", "", cmd_address, "address"},
    {"balance", "", cmd_balance, "balance"},
    {"nonce", "", cmd_nonce, "nonce"},
    {"history", "", cmd_history, "history [--limit N]"},
    {"faucet", "", cmd_faucet, "faucet [--amount AMOUNT] [--wait]"},
    {"send", "", cmd_send, "send --to ADDR --amount AMOUNT [--fee PULSE] [--wait]"},
    {"channel", "open", cmd_channel_open,
     "channel open --to ADDR --steps N --unit-price AMOUNT --expires-in DURATION [--wait]"},
    {"channel", "pay", cmd_channel_pay, "channel pay --id ID --steps K"},
    {"channel", "close", cmd_channel_close,
     "channel close --id ID --voucher PREIMAGE --steps K [--wait]"},
    {"channel", "refund", cmd_channel_refund, "channel refund --id ID [--wait]"},
    {"channel", "list", cmd_channel_list, "channel list"},
    {"channel", "show", cmd_channel_show, "channel show --id ID"},
    {"sign-message", "", cmd_sign_message, "sign-message --hex HEX"},
    {"verify-message", "", cmd_verify_message,
     "verify-message --address ADDR --hex HEX --public-key HEX --signature HEX"},
};

}  // namespace

CommandMatch find_command(const std::vector<std::string>& words) {
  if (words.empty()) return {};
  for (const Entry& e : TABLE) {
    if (words[0] != e.word) continue;
    if (e.sub.empty()) return {e.fn, 1};
    if (words.size() >= 2 && words[1] == e.sub) return {e.fn, 2};
  }
  return {};
}

std::string usage_text() {
  std::string out =
      "usage: rilo-wallet [--wallet FILE] [--rpc URL] [--json] COMMAND [options]\n\n"
      "commands:\n";
  for (const Entry& e : TABLE) out.append("  ").append(e.usage).append("\n");
  out.append(
      "\nAMOUNT is in RILO with up to 12 decimals (1.5) or in pulse with a suffix (1500pulse).\n"
      "DURATION is like 90s, 15m, 2h, 7d or 1h30m. The wallet file defaults to\n"
      "~/.rilo-wallet/wallet.json and the node to http://127.0.0.1:19400. The passphrase is\n"
      "asked on the terminal, or taken from RILO_WALLET_PASSPHRASE.\n");
  return out;
}

}  // namespace rilo::wallet
