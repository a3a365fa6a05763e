// Secret input from a person or a script.
//   read_passphrase  RILO_WALLET_PASSPHRASE when it is set (for scripts); otherwise a prompt
//                    on the terminal (/dev/tty) with echo turned off. With Confirm::Yes the
//                    terminal asks twice and the two must match. An empty passphrase is
//                    refused when confirming (that is, when a new one is being chosen).
//   read_stdin_secret_line  one line from standard input (echo off when it is a terminal), the
//                    line end removed; for seeds, which never go on the command line.
//   ask_yes          asks a question on the terminal; true only for the answer "yes". Without
//                    a terminal the answer is no.
// Nothing read here is ever echoed or logged.
#pragma once

#include <string>
#include <string_view>

#include "rilo/common/result.hpp"
#include "store/secret.hpp"

namespace rilo::wallet {

inline constexpr std::string_view PASSPHRASE_ENV = "RILO_WALLET_PASSPHRASE";

enum class Confirm { No, Yes };

Result<SecretText, std::string> read_passphrase(std::string_view prompt, Confirm confirm);
Result<SecretText, std::string> read_stdin_secret_line(std::string_view prompt);
bool ask_yes(std::string_view question);

}  // namespace rilo::wallet
