/*
 * Finds the node's URL for the wallet, reading the settings file only if it is needed.
 * choose_rpc_url takes the loader as a callback, so a broken file does not matter when the option
 * or the environment already decides. load_wallet_config finds and reads the file, then passes its
 * text to parse_wallet_config, which works on text alone and uses the path only in messages.
 */
#include "cli/wallet_config.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "rpc/node_client.hpp"

namespace rilo::wallet {
namespace {

std::string_view trim(std::string_view text) {
  // '\r' is in the set so that files with CRLF line ends read the same as others.
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

Result<WalletConfig, std::string> parse_wallet_config(std::string_view text,
                                                      const std::string& source) {
  WalletConfig config;
  std::size_t line_no = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = trim(text.substr(0, end));
    // Drops the line with its newline; a last line without one consumes the rest, which ends the
    // loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counted before blank lines and comments are skipped, so the number in a message matches the
    // line in the file.
    ++line_no;
    if (line.empty() || line.front() == '#') continue;
    const std::string where = source + " line " + std::to_string(line_no) + ": ";
    // The first '=' splits the line, so a value may contain more of them: "rpc = a=b" gives "a=b".
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return make_err(where + "expected name = value");
    const std::string_view name = trim(line.substr(0, eq));
    const std::string_view value = trim(line.substr(eq + 1));
    if (name != "rpc") {
      return make_err(where + "unknown setting '" + std::string(name) + "' (known: rpc)");
    }
    if (value.empty()) return make_err(where + "rpc needs a value");
    // The optional doubles as the record that rpc was already seen.
    if (config.rpc) return make_err(where + "rpc is set twice");
    config.rpc = std::string(value);
  }
  return config;
}

Result<WalletConfig, std::string> load_wallet_config(const std::string& wallet_path) {
  // A wallet path without a folder has an empty parent, so the settings file is then looked for in
  // the current directory.
  const std::string path =
      (std::filesystem::path(wallet_path).parent_path() / CONFIG_FILE_NAME).string();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    // exists sets no error for a file that is simply absent, so an error here means the check
    // itself failed, for example on a folder without access.
    if (ec) return make_err("cannot read " + path + ": " + ec.message());
    return WalletConfig{};
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  // Some platforms let a directory be opened as a stream, hence the separate check.
  if (!in || in.bad() || std::filesystem::is_directory(path, ec)) {
    return make_err("cannot read " + path);
  }
  return parse_wallet_config(text.str(), path);
}

Result<std::string, std::string> choose_rpc_url(
    const std::optional<std::string>& option, const char* env_rpc,
    const std::function<Result<WalletConfig, std::string>()>& load_config) {
  // A given option wins even when its text is empty, whereas an empty environment variable counts
  // as unset.
  if (option) return *option;
  if (env_rpc != nullptr && *env_rpc != '\0') return std::string(env_rpc);
  auto config = load_config();
  if (!config) return make_err(std::move(config).error());
  return config->rpc.value_or(std::string(DEFAULT_RPC_URL));
}

}  // namespace rilo::wallet
