// rilo-wallet: a command-line wallet that keeps its key encrypted on disk and talks to a
// rilo-node over JSON-RPC. Exit status 0 on success (help and --version included), 1 on any
// failure, 2 for a bad command line.
#include <iostream>
#include <string>
#include <vector>

#include "cli/version.hpp"
#include "commands/commands.hpp"
#include "rilo/wire/json.hpp"

namespace {

// The message goes to stderr in either mode; with --json an error object also goes to stdout, so a
// script reading stdout still gets a document. The status is handed back so that callers can write
// `return fail(...)`.
int fail(bool json, const std::string& message, int status) {
  std::cerr << "rilo-wallet: error: " << message << '\n';
  if (json) {
    rilo::wire::json::Value doc = rilo::wire::json::Value::empty_object();
    doc.add("error", rilo::wire::json::Value(message));
    std::cout << rilo::wire::json::to_sorted(doc) << '\n';
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace rilo::wallet;
  std::vector<std::string> argv_words(argv + 1, argv + argc);
  auto args = Args::parse(argv_words);
  // Parsing failed, so there is no --json flag to consult and the error is plain text.
  if (!args) return fail(false, args.error() + "\n" + usage_text(), 2);
  if (args->flag("version")) {
    std::cout << "rilo-wallet " << WALLET_VERSION << '\n';
    return 0;
  }
  const std::vector<std::string>& words = args->words();
  if (words.empty()) {
    std::cout << usage_text();
    // The same usage text counts as success only when help was asked for.
    return args->flag("help") ? 0 : 2;
  }
  // Copied now because args is moved into the context below, while the error paths after that
  // still need it. `words` refers into args and must not be used after the move either.
  const bool json = args->flag("json");
  if (words[0] == "help" || args->flag("help")) {
    // Both spellings lead to the same topic: "help send" drops its first word and "send --help"
    // keeps it, each leaving "send".
    const std::vector<std::string> topic(words.begin() + (words[0] == "help" ? 1 : 0), words.end());
    if (auto text = command_help(topic)) {
      std::cout << *text;
      return 0;
    }
    return fail(json, "unknown command '" + topic[0] + "'\n" + usage_text(), 2);
  }
  const CommandMatch match = find_command(words);
  if (match.fn == nullptr) {
    return fail(json, "unknown command '" + words[0] + "'\n" + usage_text(), 2);
  }
  // Commands return ordinary failures as a result; this catches what libraries throw, so that it
  // too ends with a message and status 1.
  try {
    Context ctx(std::move(*args));
    auto result = match.fn(ctx);
    if (!result) return fail(json, result.error(), 1);
    return 0;
  } catch (const std::exception& e) {
    return fail(json, std::string("unexpected failure: ") + e.what(), 1);
  }
}
