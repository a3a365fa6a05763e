// Start-up settings of the node: the command line and two environment variables,
// read once by main. Parsing is a pure function of (arguments, environment) so
// that it can be tested; unknown arguments are reported through the callback.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "node/limits.hpp"

namespace rilo::app {

inline constexpr std::uint64_t DEFAULT_CHAIN_ID = 71401;
inline constexpr std::uint64_t DEFAULT_BLOCK_PACE_SECS = 20;
inline constexpr std::uint64_t DEFAULT_MINER_THREADS = 1;

struct NodeOptions {
  std::string rpc_listen = "127.0.0.1:19400";
  std::string p2p_listen = "0.0.0.0:19401";
  std::string data_dir = "./rilo-data";
  std::uint64_t chain_id = DEFAULT_CHAIN_ID;
  std::vector<std::string> bootnodes;
  bool mining = false;
  std::uint64_t block_pace_secs = DEFAULT_BLOCK_PACE_SECS;
  std::optional<std::string> miner_address;
  std::optional<std::string> miner_seed_hex;
  std::uint64_t miner_threads = DEFAULT_MINER_THREADS;  // --threads; 0: one per physical core
  node::NodeLimits limits;    // --max-close-steps, --max-block-bytes, --mempool-*
  bool quiet = false;         // --quiet: no event lines on standard error
  bool show_help = false;     // --help or -h: print the usage text and exit
  bool show_version = false;  // --version: print the version and exit

  bool operator==(const NodeOptions&) const = default;
};

// Looks up an environment variable; nullopt when it is unset (or not valid text).
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The seed candidate from RILO_MINER_SEED_HEX, else RILO_MAINNET_SEED, trimmed;
// nullopt when the chosen value is empty after trimming or neither is set.
std::optional<std::string> seed_from_environment(const EnvLookup& env);

// Parses the arguments (args[0] is the program path and is skipped). Every skipped
// argument is passed to `unknown` (main prints "Unknown argument ignored: {}").
NodeOptions parse_options(const std::vector<std::string>& args, const EnvLookup& env,
                          const std::function<void(std::string_view)>& unknown);

}  // namespace rilo::app
