// The wallet's commands, one function each; every one returns nothing on success or the text
// of what went wrong. find_command maps the command words to a function; usage_text lists them;
// command_help gives one command's help.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commands/context.hpp"

namespace rilo::wallet {

using CommandResult = Result<void, std::string>;
using CommandFn = CommandResult (*)(Context&);

// Keys and the wallet file (key_commands.cpp).
CommandResult cmd_create(Context& ctx);
CommandResult cmd_import_seed(Context& ctx);
CommandResult cmd_export_seed(Context& ctx);
CommandResult cmd_address(Context& ctx);
// The account on the node (account_commands.cpp, history_command.cpp).
CommandResult cmd_balance(Context& ctx);
CommandResult cmd_nonce(Context& ctx);
CommandResult cmd_history(Context& ctx);
CommandResult cmd_faucet(Context& ctx);
// Payments (send_command.cpp).
CommandResult cmd_send(Context& ctx);
// Following a submitted transaction (wait_command.cpp).
CommandResult cmd_wait(Context& ctx);
// Payment channels (channel_open_commands.cpp, channel_settle_commands.cpp,
// channel_view_commands.cpp).
CommandResult cmd_channel_open(Context& ctx);
CommandResult cmd_channel_pay(Context& ctx);
CommandResult cmd_channel_close(Context& ctx);
CommandResult cmd_channel_refund(Context& ctx);
CommandResult cmd_channel_list(Context& ctx);
CommandResult cmd_channel_show(Context& ctx);
// Messages (message_commands.cpp).
CommandResult cmd_sign_message(Context& ctx);
CommandResult cmd_verify_message(Context& ctx);

struct CommandMatch {
  CommandFn fn = nullptr;
  std::size_t words = 0;  // how many command words it takes
};

CommandMatch find_command(const std::vector<std::string>& words);
std::string usage_text();
// Usage line, what it does and every option with its default, for the command words (the
// first one or two of `words`); "channel" alone gives every channel command; no words give
// usage_text. Nothing for an unknown command.
std::optional<std::string> command_help(const std::vector<std::string>& words);

}  // namespace rilo::wallet
