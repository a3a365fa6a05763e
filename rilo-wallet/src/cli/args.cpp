/*
 * Sorts the command line into words, valued options and flags, without knowing which command is
 * being run. Parsing settles only the form, so a misspelt option that has a value is stored like a
 * real one. A command must therefore call check_known with its own list to have such names
 * refused. Lookups afterwards read the stored strings and leave their meaning to the caller.
 */
#include "cli/args.hpp"

#include <algorithm>

namespace rilo::wallet {
namespace {

// A name listed here never takes a value; any other name must have one.
constexpr std::string_view FLAGS[] = {"json", "wait", "yes", "help", "version"};
// These are accepted by check_known for every command; "wait" and "yes" are not among them, so a
// command has to allow those itself.
constexpr std::string_view GLOBAL[] = {"json", "help", "version", "wallet", "rpc"};

bool is_flag(std::string_view name) {
  return std::find(std::begin(FLAGS), std::end(FLAGS), name) != std::end(FLAGS);
}

bool is_global(std::string_view name) {
  return std::find(std::begin(GLOBAL), std::end(GLOBAL), name) != std::end(GLOBAL);
}

}  // namespace

Result<Args, std::string> Args::parse(const std::vector<std::string>& argv) {
  Args args;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    // Anything too short for "--" plus a name, or without that prefix, is a word, unless it starts
    // with a dash. A lone "-" and an empty string pass as words, while "-h" and a bare "--" are
    // errors.
    if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
      if (!arg.empty() && arg[0] == '-' && arg != "-") {
        return make_err("unknown option " + arg + " (options are written --name)");
      }
      args.words_.push_back(arg);
      continue;
    }
    std::string name = arg.substr(2);
    std::optional<std::string> value;
    // Only the first '=' splits, so "--name=a=b" gives the value "a=b". "--name=" gives an empty
    // value, which still counts as given.
    if (const auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    if (is_flag(name)) {
      if (value) return make_err("--" + name + " takes no value");
      args.flags_.insert(name);
      continue;
    }
    if (!value) {
      if (i + 1 >= argv.size()) return make_err("--" + name + " needs a value");
      // The next argument is taken as it stands, even if it begins with dashes, and the index
      // moves on so it is not parsed again.
      value = argv[++i];
    }
    // emplace leaves an existing entry alone and reports it, which is how a repeated option is
    // noticed. A repeated flag is harmless, since flags are a set.
    if (!args.options_.emplace(name, *value).second) {
      return make_err("--" + name + " is given twice");
    }
  }
  return args;
}

std::optional<std::string> Args::option(std::string_view name) const {
  const auto it = options_.find(std::string(name));
  if (it == options_.end()) return std::nullopt;
  return it->second;
}

Result<std::string, std::string> Args::required(std::string_view name) const {
  auto value = option(name);
  if (!value) return make_err("missing --" + std::string(name));
  return *value;
}

Result<void, std::string> Args::check_known(std::initializer_list<std::string_view> allowed,
                                            std::size_t max_words) const {
  auto known = [&](const std::string& name) {
    return is_global(name) || std::find(allowed.begin(), allowed.end(), name) != allowed.end();
  };
  for (const auto& [name, value] : options_) {
    if (!known(name)) return make_err("unknown option --" + name + " for this command");
  }
  for (const auto& name : flags_) {
    if (!known(name)) return make_err("unknown option --" + name + " for this command");
  }
  // Words count from zero, so words_[max_words] is the first one too many.
  if (words_.size() > max_words) return make_err("unexpected argument '" + words_[max_words] + "'");
  return {};
}

}  // namespace rilo::wallet
