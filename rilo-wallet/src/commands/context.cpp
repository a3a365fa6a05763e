/*
 * Turns the parsed command line into what a command works with: a wallet path, a node client, an
 * unlocked wallet and a way to print. wallet_path settles the file name once and keeps it in
 * wallet_path_; unlock, address and the settings lookup all go through it, so they agree on the
 * file. Results go to stdout, warnings and status lines to stderr, so a warning does not end up
 * inside --json output.
 */
#include "commands/context.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "cli/terminal_input.hpp"
#include "store/atomic_file.hpp"

namespace rilo::wallet {

// args_ is declared before json_, so it is already filled when its flag is read; the parameter has
// been moved from by then.
Context::Context(Args args) : args_(std::move(args)), json_(args_.flag("json")) {}

Result<std::string, std::string> Context::wallet_path() {
  if (!wallet_path_) {
    if (auto given = args_.option("wallet")) {
      if (given->empty()) return make_err(std::string("--wallet needs a file name"));
      wallet_path_ = *given;
    } else {
      auto path = default_wallet_path();
      if (!path) return make_err(std::move(path).error());
      wallet_path_ = *path;
    }
  }
  return *wallet_path_;
}

Result<WalletConfig, std::string> Context::config_beside_wallet() {
  auto path = wallet_path();
  if (!path) return WalletConfig{};  // no wallet file name, so no settings file beside it
  return load_wallet_config(*path);
}

Result<NodeClient, std::string> Context::node() {
  // The settings lookup is handed over as a callback, so it runs only if choose_rpc_url calls it.
  auto text = choose_rpc_url(args_.option("rpc"), std::getenv("RILO_RPC"),
                             [this] { return config_beside_wallet(); });
  if (!text) return make_err(std::move(text).error());
  auto url = parse_rpc_url(*text);
  if (!url) return make_err(std::move(url).error());
  return NodeClient(std::move(*url));
}

void Context::warn_if_exposed(const std::string& path) const {
  auto mode = file_mode(path);
  // 077 covers the group and other bits: 0640 leaves 040 and warns, 0600 leaves 0 and stays quiet.
  // A mode that cannot be read gives no warning.
  if (mode && (*mode & 077) != 0) {
    char octal[16];
    std::snprintf(octal, sizeof octal, "%04o", *mode & 07777u);
    std::cerr << "rilo-wallet: warning: " << path << " has mode " << octal
              << "; other users may read it (chmod 600 " << path << ")\n";
  }
}

Result<UnlockedWallet, std::string> Context::unlock() {
  auto path = wallet_path();
  if (!path) return make_err(std::move(path).error());
  auto address = read_wallet_address(*path);  // a missing or foreign file fails before the prompt
  if (!address) return make_err(std::move(address).error());
  warn_if_exposed(*path);
  auto pass = read_passphrase("Passphrase for " + *path + ": ", Confirm::No);
  if (!pass) return make_err(std::move(pass).error());
  return UnlockedWallet::open(*path, *pass);
}

Result<std::string, std::string> Context::address() {
  auto path = wallet_path();
  if (!path) return make_err(std::move(path).error());
  auto address = read_wallet_address(*path);
  if (address) warn_if_exposed(*path);
  return address;
}

void Context::announce(const std::string& text) const {
  if (json_) return;
  std::cout << text << std::flush;
}

void Context::print(const wire::json::Value& result, const std::string& text) const {
  if (json_) {
    std::cout << wire::json::to_sorted(result) << '\n';
  } else {
    std::cout << text;
  }
  std::cout.flush();
}

void Context::status_line(const std::string& text) const {
  if (json_ || ::isatty(STDERR_FILENO) == 0) return;
  // Goes back to the first column and erases the line, so a shorter text leaves no tail of a
  // longer one.
  std::cerr << "\r\033[K" << text << std::flush;
}

void Context::end_status() const {
  if (json_ || ::isatty(STDERR_FILENO) == 0) return;
  std::cerr << "\r\033[K" << std::flush;
}

}  // namespace rilo::wallet
