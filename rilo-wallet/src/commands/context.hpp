// What every command works with: the parsed command line, the wallet file it names, the node
// it talks to, and the one way results are printed.
//   node         the node named by --rpc, RILO_RPC or wallet.conf beside the wallet file, else
//                the default URL (wallet_config.hpp); a bad URL or settings file is an error.
//   announce     a progress line on stdout, written at once, only without --json.
//   print        with --json: the object, compact, members sorted by name, one line on stdout;
//                otherwise the human text (which ends with a line break).
//   status_line  a transient progress line on stderr, only when stderr is a terminal and
//                --json is off; end_status clears it.
//   unlock       asks for the passphrase (or reads RILO_WALLET_PASSPHRASE) and opens the wallet.
//   address      the wallet's address, read without the passphrase.
// Warns on stderr when the wallet file is readable or writable by other users.
#pragma once

#include <optional>
#include <string>

#include "cli/args.hpp"
#include "cli/wallet_config.hpp"
#include "rilo/common/result.hpp"
#include "rilo/wire/json.hpp"
#include "rpc/node_client.hpp"
#include "store/wallet.hpp"

namespace rilo::wallet {

class Context {
 public:
  explicit Context(Args args);

  const Args& args() const { return args_; }
  bool json() const { return json_; }

  Result<std::string, std::string> wallet_path();
  Result<NodeClient, std::string> node();
  Result<UnlockedWallet, std::string> unlock();
  Result<std::string, std::string> address();

  void announce(const std::string& text) const;
  void print(const wire::json::Value& result, const std::string& text) const;
  void status_line(const std::string& text) const;
  void end_status() const;

 private:
  void warn_if_exposed(const std::string& path) const;
  Result<WalletConfig, std::string> config_beside_wallet();

  Args args_;
  bool json_;
  std::optional<std::string> wallet_path_;
};

}  // namespace rilo::wallet
