// The wallet's settings file, "wallet.conf" in the wallet file's folder: lines "name = value",
// blank lines and lines starting with '#' are skipped. The one setting is "rpc" (the node's URL).
// Where the node's URL comes from, the first that is set wins: --rpc, the environment variable
// RILO_RPC, the settings file, DEFAULT_RPC_URL.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "rilo/common/result.hpp"

namespace rilo::wallet {

inline constexpr std::string_view CONFIG_FILE_NAME = "wallet.conf";

struct WalletConfig {
  std::optional<std::string> rpc;
};

// Reads settings text; refuses an unknown name, a line without '=', an empty value or a
// setting given twice, naming `source` and the line number.
Result<WalletConfig, std::string> parse_wallet_config(std::string_view text,
                                                      const std::string& source);
// The settings file beside `wallet_path`; a missing file gives no settings, an unreadable one
// an error.
Result<WalletConfig, std::string> load_wallet_config(const std::string& wallet_path);

// The node URL text by the order above; `env_rpc` is RILO_RPC (null or empty: unset).
// `load_config` is called only when neither is set; its failure is passed on.
Result<std::string, std::string> choose_rpc_url(
    const std::optional<std::string>& option, const char* env_rpc,
    const std::function<Result<WalletConfig, std::string>()>& load_config);

}  // namespace rilo::wallet
