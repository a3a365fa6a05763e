/*
 * Feeds argument lists and a made-up environment to the option parser and compares the whole
 * resulting NodeOptions with the expected one. parse() is the shared harness: it answers variable
 * lookups from a map and collects the arguments reported as unknown. One table covers the command
 * line, another the choice of the miner seed between two environment variables.
 */
#include "app/options.hpp"

#include <gtest/gtest.h>

#include <map>

using rilo::app::NodeOptions;
using rilo::app::parse_options;

namespace {

struct Parsed {
  NodeOptions options;
  std::vector<std::string> unknown;
};

Parsed parse(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
  // The program name goes in front, as in argv, so the tests list only the arguments proper.
  args.insert(args.begin(), "rilo-node");
  Parsed out;
  out.options = parse_options(
      args,
      [&](std::string_view name) -> std::optional<std::string> {
        // This map has no transparent comparator, so the name must become a string for the lookup.
        auto it = env.find(std::string(name));
        if (it == env.end()) return std::nullopt;
        return it->second;
      },
      [&](std::string_view arg) { out.unknown.emplace_back(arg); });
  return out;
}

TEST(Options, DefaultsWithoutArgumentsOrEnvironment) {
  auto p = parse({});
  EXPECT_EQ(p.options, NodeOptions{});
  // Comparing with NodeOptions{} passes whatever the defaults are; the literals from here on pin
  // the values themselves.
  EXPECT_EQ(p.options.rpc_listen, "127.0.0.1:19400");
  EXPECT_EQ(p.options.p2p_listen, "0.0.0.0:19401");
  EXPECT_EQ(p.options.data_dir, "./rilo-data");
  EXPECT_EQ(p.options.chain_id, 71401u);
  EXPECT_EQ(p.options.block_pace_secs, 20u);
  EXPECT_EQ(p.options.miner_threads, 1u);
  EXPECT_FALSE(p.options.miner_seed_hex.has_value());
  EXPECT_TRUE(p.unknown.empty());
}

// One row of the table. `expect` edits a fresh NodeOptions, so a field it does not touch must keep
// its default, and `unknown` lists the reported arguments in order.
struct Case {
  std::vector<std::string> args;
  std::function<void(NodeOptions&)> expect;  // applied to the defaults
  std::vector<std::string> unknown;
};

// A number that does not parse puts the option back to its default instead of keeping an earlier
// good value: 5 followed by x ends at the default chain id. Decimal digits may have a leading plus
// or zeros, so 007 gives 7, while 18446744073709551616, one above the 64-bit maximum, is refused.
TEST(Options, CommandLineTable) {
  // An option that needs a value but stands last is reported as unknown. Otherwise it takes the
  // next argument whatever it looks like: `--data-dir --mine` names the folder "--mine" and leaves
  // mining off.
  const std::vector<Case> cases = {
      {{"--chain-id", "5", "--chain-id", "x"}, [](NodeOptions&) {}, {}},
      {{"--chain-id", "+7"}, [](NodeOptions& o) { o.chain_id = 7; }, {}},
      {{"--chain-id", "007"}, [](NodeOptions& o) { o.chain_id = 7; }, {}},
      {{"--chain-id", "18446744073709551615"}, [](NodeOptions& o) { o.chain_id = UINT64_MAX; }, {}},
      {{"--chain-id", "18446744073709551616"}, [](NodeOptions&) {}, {}},
      {{"--block-pace", "-1"}, [](NodeOptions&) {}, {}},
      {{"--block-pace", "+"}, [](NodeOptions&) {}, {}},
      {{"--block-pace", ""}, [](NodeOptions&) {}, {}},
      {{"--block-pace", " 5"}, [](NodeOptions&) {}, {}},
      {{"--block-pace", "0"}, [](NodeOptions& o) { o.block_pace_secs = 0; }, {}},
      {{"--block-pace", "3", "--block-pace", "4x"}, [](NodeOptions&) {}, {}},
      {{"--max-close-steps", "5", "--max-block-bytes", "6", "--mempool-max-bytes", "7",
        "--mempool-max-count", "8", "--mempool-max-per-sender", "9", "--mempool-expiry", "10"},
       [](NodeOptions& o) { o.limits = {5, 6, 7, 8, 9, 10}; },
       {}},
      {{"--mempool-max-count", "8", "--mempool-max-count", "x"}, [](NodeOptions&) {}, {}},
      {{"--max-reorg-depth", "12"}, [](NodeOptions& o) { o.limits.max_reorg_depth = 12; }, {}},
      {{"--max-reorg-depth", "12", "--max-reorg-depth", "-1"}, [](NodeOptions&) {}, {}},
      {{"--test-no-reorg"}, [](NodeOptions& o) { o.limits.reorganise = false; }, {}},
      {{"--max-inbound-peers", "3", "--max-peers-per-address", "2", "--peer-ban-score", "0"},
       [](NodeOptions& o) {
         // The next row repeats the first option with -1 and gives a ban score of 4294967296, one
         // more than 32 bits can hold; both fields end at their defaults.
         o.peer_limits.max_inbound = 3;
         o.peer_limits.max_per_address = 2;
         o.peer_limits.ban_score = 0;
       },
       {}},
      {{"--max-inbound-peers", "3", "--max-inbound-peers", "-1", "--peer-ban-score", "4294967296"},
       [](NodeOptions&) {},
       {}},
      {{"--mempool-expiry"}, [](NodeOptions&) {}, {"--mempool-expiry"}},
      {{"--mine", "true"}, [](NodeOptions& o) { o.mining = true; }, {"true"}},
      {{"--miner", "--Mine", "--chain-id=5", "--mine=1"},
       [](NodeOptions&) {},
       {"--miner", "--Mine", "--chain-id=5", "--mine=1"}},
      {{"--data-dir"}, [](NodeOptions&) {}, {"--data-dir"}},
      {{"--data-dir", "--mine"}, [](NodeOptions& o) { o.data_dir = "--mine"; }, {}},
      {{"--threads", "8"}, [](NodeOptions& o) { o.miner_threads = 8; }, {}},
      {{"--threads", "0"}, [](NodeOptions& o) { o.miner_threads = 0; }, {}},
      {{"--threads", "4", "--threads", "-2"}, [](NodeOptions&) {}, {}},
      {{"--threads"}, [](NodeOptions&) {}, {"--threads"}},
      {{"--bootnodes", " a:1 , ,, b:2 "},
       [](NodeOptions& o) {
         // The list is split at commas, entries are trimmed and empty ones dropped. In the next
         // row a later list replaces the earlier one instead of adding to it.
         o.bootnodes = {"a:1", "b:2"};
       },
       {}},
      {{"--bootnodes", "a:1", "--bootnodes", ""}, [](NodeOptions&) {}, {}},
      {{"--rpc-listen", "[::1]:1", "--p2p-listen", "127.0.0.1:2"},
       [](NodeOptions& o) {
         // Text values are stored as given: the rows after this one keep the blanks around an
         // address and a seed.
         o.rpc_listen = "[::1]:1";
         o.p2p_listen = "127.0.0.1:2";
       },
       {}},
      {{"--miner-address", " not checked "},
       [](NodeOptions& o) { o.miner_address = " not checked "; },
       {}},
      {{"--miner-seed-hex", " 00 "}, [](NodeOptions& o) { o.miner_seed_hex = " 00 "; }, {}},
      {{"--quiet"}, [](NodeOptions& o) { o.quiet = true; }, {}},
      {{"--test-no-relay"}, [](NodeOptions& o) { o.limits.relay = false; }, {}},
      {{"--test-no-relay", "1", "--test-no-relay=1"},
       [](NodeOptions& o) { o.limits.relay = false; },
       {"1", "--test-no-relay=1"}},
      {{"--help"}, [](NodeOptions& o) { o.show_help = true; }, {}},
      {{"-h", "--mine"},
       [](NodeOptions& o) {
         // Asking for help does not end the parsing, so the flag after it still takes effect.
         o.show_help = true;
         o.mining = true;
       },
       {}},
      {{"--version", "--bogus"}, [](NodeOptions& o) { o.show_version = true; }, {"--bogus"}},
      // Flags take no value and are never a value's prefix or extension.
      {{"--quiet", "1", "--help=1", "-H", "--versions"},
       [](NodeOptions& o) { o.quiet = true; },
       {"1", "--help=1", "-H", "--versions"}},
      {{"--data-dir", "--help"}, [](NodeOptions& o) { o.data_dir = "--help"; }, {}},
  };
  for (const auto& c : cases) {
    // The failing line is the same for each row, so the trace names the arguments that led to it.
    SCOPED_TRACE(testing::PrintToString(c.args));
    auto p = parse(c.args);
    NodeOptions expected;
    c.expect(expected);
    EXPECT_EQ(p.options, expected);
    EXPECT_EQ(p.unknown, c.unknown);
  }
}

TEST(Options, SeedFromEnvironment) {
  const std::string seed(64, 'a');
  struct EnvCase {
    std::map<std::string, std::string> env;
    std::optional<std::string> expected;
  };
  // RILO_MINER_SEED_HEX is looked at first and its value is trimmed. Once set to readable text it
  // decides alone: three blanks mean no seed, even with RILO_MAINNET_SEED present. The content is
  // not checked at this stage, so "ab" is passed on.
  const std::vector<EnvCase> cases = {
      {{{"RILO_MINER_SEED_HEX", "  " + seed + "\n"}}, seed},
      {{{"RILO_MAINNET_SEED", seed}}, seed},
      {{{"RILO_MINER_SEED_HEX", "   "}, {"RILO_MAINNET_SEED", seed}}, std::nullopt},
      {{{"RILO_MINER_SEED_HEX", ""}}, std::nullopt},
      {{{"RILO_MINER_SEED_HEX", "ab"}, {"RILO_MAINNET_SEED", seed}}, "ab"},
      {{}, std::nullopt},
      // Text that is not UTF-8 counts as unset, so the second variable is consulted.
      {{{"RILO_MINER_SEED_HEX", "\xff"}, {"RILO_MAINNET_SEED", seed}}, seed},
      {{{"RILO_MINER_SEED_HEX", "\xc3\xa9"}}, "\xc3\xa9"},
      {{{"RILO_MAINNET_SEED", "\xe0\x80\x80"}}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse({}, c.env).options.miner_seed_hex, c.expected);
  }
  // The command line replaces the environment, even with the empty text.
  EXPECT_EQ(parse({"--miner-seed-hex", ""}, {{"RILO_MINER_SEED_HEX", seed}}).options.miner_seed_hex,
            "");
}

}  // namespace
