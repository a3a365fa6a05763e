/*
 * Builds the node's options from the environment and the command line. The seed from the
 * environment goes in first, then the arguments are walked from left to right, so a later setting
 * overwrites an earlier one. Each argument is tried as a flag, then as an option that consumes the
 * next argument, and otherwise handed to the caller's callback. Malformed numbers never stop the
 * parsing; they put the default back. Addresses and seeds are stored as given, without a check of
 * their form.
 */
#include "app/options.hpp"

#include <array>

namespace rilo::app {
namespace {

constexpr std::string_view WHITESPACE = " \t\n\r\f\v";

// Text made only of white space gives an empty view; without that early return, npos would enter
// the length arithmetic.
std::string_view trim(std::string_view s) {
  auto first = s.find_first_not_of(WHITESPACE);
  if (first == std::string_view::npos) return {};
  auto last = s.find_last_not_of(WHITESPACE);
  return s.substr(first, last - first + 1);
}

// Optional single "+", then one or more ASCII digits, fitting in 64 bits.
std::optional<std::uint64_t> parse_number(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so value never wraps. At 1844674407370955161 a further digit 5
    // gives exactly UINT64_MAX and passes, while for 6 the bound drops to 1844674407370955160 and
    // the number is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Environment values count only when they are valid UTF-8 text.
bool is_utf8(std::string_view s) {
  // The smallest code point that needs each count of continuation bytes. It refuses overlong
  // forms: the bytes C0 80 decode to 0, below the 0x80 required for two bytes.
  static constexpr std::uint32_t MIN_BY_EXTRA[] = {0, 0x80, 0x800, 0x10000};
  std::size_t i = 0;
  while (i < s.size()) {
    auto lead = static_cast<unsigned char>(s[i]);
    // The count of continuation bytes the lead announces. 4 marks a byte that cannot start a
    // character, such as a stray continuation byte.
    std::size_t extra = lead < 0x80           ? 0
                        : (lead >> 5) == 0x6  ? 1
                        : (lead >> 4) == 0xe  ? 2
                        : (lead >> 3) == 0x1e ? 3
                                              : 4;
    // The character needs extra + 1 bytes; the length test keeps s[i + k] below inside the text.
    if (extra == 4 || s.size() - i <= extra) return false;
    // The mask strips the length marker from the lead. For C3 A9, extra is 1 and the lead leaves
    // 3; adding the six bits 0x29 gives 0xE9.
    std::uint32_t cp = lead & (0x7f >> extra);
    for (std::size_t k = 1; k <= extra; ++k) {
      auto next = static_cast<unsigned char>(s[i + k]);
      if ((next >> 6) != 0x2) return false;
      cp = (cp << 6) | (next & 0x3f);
    }
    // The surrogate range D800 to DFFF is no valid text in UTF-8, nor is anything above 10FFFF.
    if (cp < MIN_BY_EXTRA[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    i += extra + 1;
  }
  return true;
}

std::vector<std::string> parse_list(std::string_view s) {
  std::vector<std::string> items;
  while (true) {
    auto comma = s.find(',');
    // Without a comma, find gives npos and substr takes the whole rest. Blank pieces are dropped,
    // so " a, ,b" yields "a" and "b".
    auto piece = trim(s.substr(0, comma));
    if (!piece.empty()) items.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    s.remove_prefix(comma + 1);
  }
  return items;
}

// The node's limits, one option each; a bad number restores the default.
void apply_limit(node::NodeLimits& l, std::string_view name, const std::string& value) {
  // Taken from a fresh object rather than from l, so a bad number also undoes a good one given
  // earlier for the same option.
  const node::NodeLimits defaults;
  auto number = parse_number(value);
  if (name == "--max-close-steps") l.max_close_steps = number.value_or(defaults.max_close_steps);
  if (name == "--max-block-bytes") l.max_block_bytes = number.value_or(defaults.max_block_bytes);
  if (name == "--mempool-max-bytes")
    l.mempool_max_bytes = number.value_or(defaults.mempool_max_bytes);
  if (name == "--mempool-max-count")
    l.mempool_max_count = number.value_or(defaults.mempool_max_count);
  if (name == "--mempool-max-per-sender")
    l.max_pending_per_sender = number.value_or(defaults.max_pending_per_sender);
  if (name == "--mempool-expiry")
    l.mempool_expiry_secs = number.value_or(defaults.mempool_expiry_secs);
  if (name == "--max-reorg-depth") l.max_reorg_depth = number.value_or(defaults.max_reorg_depth);
}

// The caps on peers; a bad number restores the default.
void apply_peer_limit(p2p::PeerLimits& l, std::string_view name, const std::string& value) {
  const p2p::PeerLimits defaults;
  auto number = parse_number(value);
  if (name == "--max-inbound-peers") l.max_inbound = number.value_or(defaults.max_inbound);
  if (name == "--max-peers-per-address")
    l.max_per_address = number.value_or(defaults.max_per_address);
  if (name == "--peer-ban-score") {
    // The score has 32 bits: 4294967296 would be cut to 0 by the cast, so it counts as a bad
    // number instead.
    const bool fits = number && *number <= UINT32_MAX;
    l.ban_score = fits ? static_cast<std::uint32_t>(*number) : defaults.ban_score;
  }
}

// Every option with a value passes through here and on to both limit functions, which ignore names
// they do not know. A repeated option replaces the earlier value; a second --bootnodes does not
// add to the first list.
void apply_value(NodeOptions& o, std::string_view name, const std::string& value) {
  if (name == "--threads") o.miner_threads = parse_number(value).value_or(DEFAULT_MINER_THREADS);
  if (name == "--data-dir") o.data_dir = value;
  if (name == "--chain-id") o.chain_id = parse_number(value).value_or(DEFAULT_CHAIN_ID);
  if (name == "--bootnodes") o.bootnodes = parse_list(value);
  if (name == "--rpc-listen") o.rpc_listen = value;
  if (name == "--p2p-listen") o.p2p_listen = value;
  if (name == "--block-pace")
    o.block_pace_secs = parse_number(value).value_or(DEFAULT_BLOCK_PACE_SECS);
  if (name == "--miner-address") o.miner_address = value;
  if (name == "--miner-seed-hex") o.miner_seed_hex = value;
  apply_limit(o.limits, name, value);
  apply_peer_limit(o.peer_limits, name, value);
}

// Decides which arguments consume the one after them. A new option needs its name here as well as
// its assignment above, or it is reported as unknown. The size must match the list: spare entries
// would be empty names, which an empty argument would match.
constexpr std::array<std::string_view, 19> VALUE_OPTIONS = {"--threads",
                                                            "--data-dir",
                                                            "--chain-id",
                                                            "--bootnodes",
                                                            "--rpc-listen",
                                                            "--p2p-listen",
                                                            "--block-pace",
                                                            "--miner-address",
                                                            "--miner-seed-hex",
                                                            "--max-close-steps",
                                                            "--max-block-bytes",
                                                            "--mempool-max-bytes",
                                                            "--mempool-max-count",
                                                            "--mempool-max-per-sender",
                                                            "--mempool-expiry",
                                                            "--max-inbound-peers",
                                                            "--max-peers-per-address",
                                                            "--peer-ban-score",
                                                            "--max-reorg-depth"};

bool takes_value(std::string_view arg) {
  for (auto name : VALUE_OPTIONS)
    if (arg == name) return true;
  return false;
}

// The options without a value; false when `arg` is none of them.
bool set_flag(NodeOptions& o, std::string_view arg) {
  if (arg == "--mine") {
    o.mining = true;
  } else if (arg == "--quiet") {
    o.quiet = true;
  } else if (arg == "--help" || arg == "-h") {
    o.show_help = true;
  } else if (arg == "--version") {
    o.show_version = true;
  } else if (arg == "--test-no-relay") {
    o.limits.relay = false;  // test-only, left out of the usage text
  } else if (arg == "--test-no-reorg") {
    o.limits.reorganise = false;  // tests only: a node that keeps the first chain it has
  } else {
    return false;
  }
  return true;
}

}  // namespace

// The second variable is consulted only when the first is unset or not UTF-8. A first variable
// holding only blanks still wins, and the result is then no seed.
std::optional<std::string> seed_from_environment(const EnvLookup& env) {
  auto valid = [&](std::string_view name) {
    auto value = env(name);
    if (value && !is_utf8(*value)) value.reset();
    return value;
  };
  auto candidate = valid("RILO_MINER_SEED_HEX");
  if (!candidate) candidate = valid("RILO_MAINNET_SEED");
  if (!candidate) return std::nullopt;
  auto trimmed = trim(*candidate);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

NodeOptions parse_options(const std::vector<std::string>& args, const EnvLookup& env,
                          const std::function<void(std::string_view)>& unknown) {
  NodeOptions options;
  options.miner_seed_hex = seed_from_environment(env);
  // Index 0 holds the program's name.
  std::size_t i = 1;
  while (i < args.size()) {
    const std::string& arg = args[i];
    if (set_flag(options, arg)) {
      i += 1;
    } else if (takes_value(arg) && i + 1 < args.size()) {
      // The next argument is taken whatever it looks like: "--data-dir --mine" sets the folder to
      // "--mine" and leaves mining alone.
      apply_value(options, arg, args[i + 1]);
      i += 2;
    } else {
      // An option that needs a value but stands last also ends up here, and its setting keeps what
      // it had.
      unknown(arg);
      i += 1;
    }
  }
  return options;
}

}  // namespace rilo::app
