// The command line: words (the command and its sub-command) and options, in any order.
//   --name VALUE or --name=VALUE   an option with a value
//   --json --wait --yes --help --version   flags (no value)
// A second use of the same option, a missing value or a stray word is an error. Commands say
// which options they take (check_known), so a mistyped option is refused instead of ignored.
// Secrets never come from here (seeds are read from standard input, passphrases from the
// terminal or RILO_WALLET_PASSPHRASE): other users can read a process's command line.
#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rilo/common/result.hpp"

namespace rilo::wallet {

class Args {
 public:
  static Result<Args, std::string> parse(const std::vector<std::string>& argv);

  const std::vector<std::string>& words() const { return words_; }
  bool flag(std::string_view name) const { return flags_.count(std::string(name)) != 0; }
  std::optional<std::string> option(std::string_view name) const;
  Result<std::string, std::string> required(std::string_view name) const;

  // Fails naming the first option or flag (other than the global ones) not in `allowed`, and
  // any word past `max_words`.
  Result<void, std::string> check_known(std::initializer_list<std::string_view> allowed,
                                        std::size_t max_words) const;

 private:
  std::vector<std::string> words_;
  std::map<std::string, std::string> options_;
  std::set<std::string> flags_;
};

}  // namespace rilo::wallet
