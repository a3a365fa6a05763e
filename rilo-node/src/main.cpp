// Process entry: reads the start-up settings and hands them to the start-up sequence.
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "options.hpp"

namespace {

std::optional<std::string> read_env(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  auto options = rilo::node::parse_options(args, read_env, [](std::string_view arg) {
    std::cerr << "Unknown argument ignored: " << arg << '\n';
  });
  (void)options;
  return EXIT_SUCCESS;
}
