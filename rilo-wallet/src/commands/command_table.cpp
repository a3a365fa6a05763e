/*
 * Connects the words typed by the user with the functions that run them, and builds the help from
 * the same rows. find_command walks the table to choose a function, while usage_text and
 * command_help walk it to produce text, so a new row shows up in all three. The usage string of a
 * row does double duty: it is printed, and it is searched to decide which shared option texts
 * belong to the command. The table is constant and nothing changes at run time.
 */
#include <string_view>

#include "commands/commands.hpp"

namespace rilo::wallet {
namespace {

// One command as the user sees it. The views point at string literals, which live as long as the
// program, so rows can be copied or referred to freely.
struct Entry {
  std::string_view word;
  std::string_view sub;  // empty for one-word commands
  CommandFn fn;
  // Also searched by takes, so a shared option such as --fee must be named here or its description
  // is left out of the command's help.
  std::string_view usage;
  std::string_view summary;  // what it does, one or two lines
  std::string_view options;  // one line per option: name, value, default and units
};

// Added by entry_help to each command whose usage names --fee, so the rows leave that option out
// of their own text.
constexpr std::string_view FEE_OPTION =
    "  --fee AMOUNT        the fee (default 0.0001 RILO, also the least accepted); half is\n"
    "                      burned, half goes to the block's miner\n";

// Describes --timeout along with --wait. The wait command names only --timeout in its usage, does
// not get this text and so describes the option in its own row.
constexpr std::string_view WAIT_OPTIONS =
    "  --wait              follow the transaction until a block holds it (default: return once\n"
    "                      the node has queued it)\n"
    "  --timeout DURATION  how long --wait waits (default 2m)\n";

// Rows are searched from the top and printed in this order. A one-word row matches whatever
// follows it, so a row for "channel" without a second word would hide the channel rows below it.
// The options a command accepts are listed again in the check_known call of its function; changing
// one means changing both.
constexpr Entry TABLE[] = {
    {"create", "", cmd_create, "create [--kdf-cost interactive|moderate|sensitive]",
     "Makes a new key from fresh randomness and writes it, encrypted under a passphrase asked\n"
     "twice, to a new wallet file. Refuses to overwrite an existing file.\n",
     "  --kdf-cost COST     passphrase hashing cost: interactive, moderate or sensitive\n"
     "                      (default moderate)\n"},
    {"import-seed", "", cmd_import_seed, "import-seed [--kdf-cost …]   (64 hex digits on stdin)",
     "Makes a wallet file from a seed of 64 hex digits read from standard input (never from the\n"
     "command line); the same seed always gives the same address.\n",
     "  --kdf-cost COST     as for create (default moderate)\n"},
    {"export-seed", "", cmd_export_seed, "export-seed [--yes]",
     "Prints the wallet's secret seed after the passphrase; anyone who sees it controls the\n"
     "account.\n",
     "  --yes               skip the confirmation question (default: ask on the terminal)\n"},
    {"address", "", cmd_address, "address",
     "Prints the wallet's address; needs no passphrase and no node.\n", ""},
    {"balance", "", cmd_balance, "balance", "Prints the address's confirmed balance in RILO.\n",
     ""},
    {"nonce", "", cmd_nonce, "nonce",
     "Prints the nonce the next transaction will carry (counting pending ones) and the\n"
     "confirmed one.\n",
     ""},
    {"history", "", cmd_history, "history [--limit N]",
     "Lists what moved the balance, newest first: transfers, channel opens, payouts and\n"
     "refunds, and mining rewards of the last 100 blocks, with fee, date (UTC) and\n"
     "confirmations.\n",
     "  --limit N           how many rows, 1 to 100 (default 20)\n"},
    {"faucet", "", cmd_faucet, "faucet [--amount AMOUNT] [--wait] [--timeout DURATION]",
     "Asks the node to pay test coins from its own key to the wallet's address.\n",
     "  --amount AMOUNT     how much (default: the node's, 10 RILO)\n"},
    {"send", "", cmd_send,
     "send --to ADDR --amount AMOUNT [--fee AMOUNT] [--wait] [--timeout DURATION]",
     "Signs a transfer of AMOUNT to ADDR and submits it to the node.\n",
     "  --to ADDR           the recipient's address (required)\n"
     "  --amount AMOUNT     how much to send (required)\n"},
    {"wait", "", cmd_wait, "wait TXHASH [--timeout DURATION]",
     "Waits until a block holds the transaction TXHASH (as printed by send and the other\n"
     "commands), polling the node every half second.\n",
     "  --timeout DURATION  how long to wait (default 2m)\n"},
    {"channel", "open", cmd_channel_open,
     "channel open --to ADDR --steps N --unit-price AMOUNT --expires-in DURATION [--fee AMOUNT]\n"
     "             [--wait] [--timeout DURATION]",
     "Opens a payment channel to ADDR: locks N times the unit price from the balance; the\n"
     "recipient can settle it until it expires, after that the sender can take it back.\n",
     "  --to ADDR           the recipient's address (required)\n"
     "  --steps N           the most steps it can pay, 1 to 1000000 (required)\n"
     "  --unit-price AMOUNT\n"
     "                      the price of one step (required)\n"
     "  --expires-in DURATION\n"
     "                      from now until the sender may refund it (required)\n"},
    {"channel", "pay", cmd_channel_pay, "channel pay --id ID --steps K",
     "Prints the voucher that pays K steps of a channel this wallet opened; hand it to the\n"
     "recipient. Needs no node: nothing is sent.\n",
     "  --id ID             the channel id, 64 hex digits (required)\n"
     "  --steps K           the steps paid in all, 1 to the channel's N (required)\n"},
    {"channel", "close", cmd_channel_close,
     "channel close --id ID --voucher PREIMAGE --steps K [--fee AMOUNT] [--wait]\n"
     "              [--timeout DURATION]",
     "Settles a channel paid to this wallet with the sender's voucher for K steps; the rest of\n"
     "the deposit goes back to the sender. The fee may be paid out of the payout.\n",
     "  --id ID             the channel id, 64 hex digits (required)\n"
     "  --voucher PREIMAGE  the voucher from channel pay (required)\n"
     "  --steps K           the steps the voucher pays (required)\n"},
    {"channel", "refund", cmd_channel_refund,
     "channel refund --id ID [--fee AMOUNT] [--wait] [--timeout DURATION]",
     "Takes the whole deposit of an expired, unsettled channel back to this wallet, its sender.\n",
     "  --id ID             the channel id, 64 hex digits (required)\n"},
    {"channel", "list", cmd_channel_list, "channel list",
     "Lists the node's 100 most recently opened channels that this wallet sends or receives.\n",
     ""},
    {"channel", "show", cmd_channel_show, "channel show --id ID",
     "Shows one channel: parties, deposit, price, expiry, status and what was settled.\n",
     "  --id ID             the channel id, 64 hex digits (required)\n"},
    {"sign-message", "", cmd_sign_message, "sign-message --hex HEX | --text TEXT",
     "Signs the message with the wallet's key and prints the address, public key and\n"
     "signature; needs no node.\n",
     "  --hex HEX           the message as hex bytes\n"
     "  --text TEXT         the message as text (its UTF-8 bytes)\n"},
    {"verify-message", "", cmd_verify_message,
     "verify-message --address ADDR --hex HEX | --text TEXT --public-key HEX --signature HEX",
     "Checks that the public key belongs to ADDR and that the signature over the message is\n"
     "valid; prints valid or fails. Needs no node and no wallet.\n",
     "  --address ADDR      the claimed signer (required)\n"
     "  --hex HEX           the message as hex bytes (or --text)\n"
     "  --text TEXT         the message as text (or --hex)\n"
     "  --public-key HEX    the signer's public key, as sign-message prints it (required)\n"
     "  --signature HEX     the signature, as sign-message prints it (required)\n"},
};

// Twelve decimals reach exactly one pulse: 0.000000000001 RILO is 1 pulse. A duration adds up its
// parts, so 1h30m is 5400 seconds.
constexpr std::string_view UNITS =
    "AMOUNT is in RILO with up to 12 decimals (1.5) or in pulse with a suffix (1500pulse);\n"
    "1 RILO = 1000000000000 pulse. DURATION is like 90s, 15m, 2h, 7d or 1h30m.\n";

// Printed in full only by usage_text; the help of a single command ends with a line that points
// there.
constexpr std::string_view GLOBAL_OPTIONS =
    "global options:\n"
    "  --wallet FILE       the wallet file (default ~/.rilo-wallet/wallet.json)\n"
    "  --rpc URL           the node (default: RILO_RPC, else \"rpc = URL\" in wallet.conf beside\n"
    "                      the wallet file, else http://127.0.0.1:19400)\n"
    "  --json              print one JSON object instead of text\n"
    "  --help              this text, or a command's with the command\n"
    "  --version           the program's version\n";

// A plain, case-sensitive substring search over the whole usage text, not a match of whole words:
// an option whose name merely began with "--fee" would count as well. For send it finds both --fee
// and --wait, for faucet only --wait.
bool takes(const Entry& e, std::string_view option) {
  return e.usage.find(option) != std::string_view::npos;
}

// Puts the page together as usage, summary, the row's own options, the shared ones, and then the
// units where they matter. The options are copied into a string first because the row's view
// cannot be extended.
std::string entry_help(const Entry& e) {
  std::string out = "usage: rilo-wallet " + std::string(e.usage) + "\n\n" + std::string(e.summary);
  std::string options(e.options);
  if (takes(e, "--fee")) options.append(FEE_OPTION);
  if (takes(e, "--wait")) options.append(WAIT_OPTIONS);
  // The heading depends on the combined text, so address, which has no options of either kind,
  // gets no empty section.
  if (!options.empty()) out.append("\noptions:\n").append(options);
  out.append("\n");
  // Looks for the upper-case placeholders, not for option names. The usage of channel open has
  // both words and gets the units; that of channel pay has neither and does not.
  if (takes(e, "AMOUNT") || takes(e, "DURATION")) out.append(UNITS);
  out.append("Global options (--wallet, --rpc, --json): rilo-wallet help\n");
  return out;
}

}  // namespace

// Returns the function together with the number of words that named it: 1 for "balance", 2 for
// "channel open". No words, or words that fit no row, give a default CommandMatch.
CommandMatch find_command(const std::vector<std::string>& words) {
  if (words.empty()) return {};
  for (const Entry& e : TABLE) {
    if (words[0] != e.word) continue;
    // Further words are not looked at here, so "wait" followed by a hash matches with a count of 1
    // and the hash is left over as an argument.
    if (e.sub.empty()) return {e.fn, 1};
    // The size test has to come first, since words[1] does not exist when "channel" stands alone.
    // An unknown second word just moves on to the next row and finally falls out of the loop.
    if (words.size() >= 2 && words[1] == e.sub) return {e.fn, 2};
  }
  return {};
}

// Lists the usage of each row in table order. Only the first line of a usage is indented here;
// rows that run over two lines carry the indent of the second in their own text.
std::string usage_text() {
  std::string out =
      "usage: rilo-wallet [--wallet FILE] [--rpc URL] [--json] COMMAND [options]\n\n"
      "commands:\n";
  for (const Entry& e : TABLE) out.append("  ").append(e.usage).append("\n");
  out.append("\n").append(UNITS).append("\n").append(GLOBAL_OPTIONS);
  out.append(
      "\nThe passphrase is asked on the terminal, or taken from RILO_WALLET_PASSPHRASE.\n"
      "rilo-wallet help COMMAND (or COMMAND --help) shows a command's options.\n");
  return out;
}

// Gives the general text for no words, a single page for a complete command, and nullopt for an
// unknown one. A first word shared by several rows, as in "channel" alone, gives the pages of all
// of them in table order.
std::optional<std::string> command_help(const std::vector<std::string>& words) {
  if (words.empty()) return usage_text();
  std::string out;
  for (const Entry& e : TABLE) {
    if (words[0] != e.word) continue;
    if (e.sub.empty() || (words.size() >= 2 && words[1] == e.sub)) return entry_help(e);
    // Reached only for a row that needs a second word. With none typed, the page is collected,
    // with a newline between pages but not before the first. With a wrong one, as in "channel
    // foo", nothing is added, so the result is nullopt and not the list of channel pages.
    if (words.size() < 2) out.append(out.empty() ? "" : "\n").append(entry_help(e));
  }
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace rilo::wallet
