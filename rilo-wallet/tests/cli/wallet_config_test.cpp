/*
 * Checks where the wallet finds its node address. parse_wallet_config is tested on text alone,
 * choose_rpc_url on stand-alone loaders passed in as functions, and load_wallet_config on a real
 * file in a temporary directory. An absent setting shows as an rpc without a value, which is not
 * an error.
 */
#include "cli/wallet_config.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "rpc/node_client.hpp"

namespace rilo::wallet {
namespace {

TEST(WalletConfig, ReadsTheRpcLineAndSkipsCommentsAndBlanks) {
  // Spaces around the name and value and the carriage return of a Windows line ending must all be
  // trimmed off.
  auto config = parse_wallet_config("# my node\n\n  rpc =  http://10.0.0.2:19400  \r\n", "f");
  ASSERT_TRUE(config.ok()) << config.error();
  EXPECT_EQ(config->rpc, "http://10.0.0.2:19400");
  EXPECT_FALSE(parse_wallet_config("", "f")->rpc.has_value());
}

TEST(WalletConfig, RefusesWhatItCannotRead) {
  const std::pair<const char*, const char*> cases[] = {
      {"rpc http://x", "f line 1: expected name = value"},
      {"\nrcp = http://x", "f line 2: unknown setting 'rcp' (known: rpc)"},
      {"rpc =", "f line 1: rpc needs a value"},
      {"rpc = http://a\nrpc = http://b", "f line 2: rpc is set twice"},
  };
  for (const auto& [text, message] : cases) {
    auto config = parse_wallet_config(text, "f");
    ASSERT_FALSE(config.ok()) << text;
    EXPECT_EQ(config.error(), message);
  }
}

// --rpc, then RILO_RPC, then the file, then the default; the file is read only when needed.
TEST(WalletConfig, OptionThenEnvironmentThenFileThenDefault) {
  int loads = 0;
  auto file = [&]() -> Result<WalletConfig, std::string> {
    ++loads;
    return WalletConfig{"http://file:1"};
  };
  auto none = []() -> Result<WalletConfig, std::string> { return WalletConfig{}; };
  auto broken = []() -> Result<WalletConfig, std::string> { return make_err(std::string("bad")); };
  EXPECT_EQ(*choose_rpc_url("http://opt:1", "http://env:1", file), "http://opt:1");
  EXPECT_EQ(*choose_rpc_url(std::nullopt, "http://env:1", file), "http://env:1");
  // Checked before the first call that falls through to the file, which raises the count.
  EXPECT_EQ(loads, 0);
  EXPECT_EQ(*choose_rpc_url(std::nullopt, "", file), "http://file:1");
  EXPECT_EQ(*choose_rpc_url(std::nullopt, nullptr, file), "http://file:1");
  EXPECT_EQ(*choose_rpc_url(std::nullopt, nullptr, none), DEFAULT_RPC_URL);
  // A file that fails to load is reported; the default does not hide it.
  EXPECT_EQ(choose_rpc_url(std::nullopt, nullptr, broken).error(), "bad");
}

TEST(WalletConfig, TheFileBesideTheWalletIsOptional) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "rilo-wallet-conf-XXXXXX").string();
  // mkdtemp writes the final name over the X characters, so it needs a writable buffer, and
  // pattern holds the real path only after this call.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  const std::string wallet = (dir / "wallet.json").string();
  EXPECT_FALSE(load_wallet_config(wallet)->rpc.has_value());
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before the next line reads it.
  std::ofstream(dir / "wallet.conf") << "rpc = http://127.0.0.1:5\n";
  EXPECT_EQ(load_wallet_config(wallet)->rpc, "http://127.0.0.1:5");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace rilo::wallet
