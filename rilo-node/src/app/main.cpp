// Process entry: creates the runtime, reads the start-up settings and runs the node on it.
#include <boost/asio/co_spawn.hpp>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "app/startup.hpp"
#include "app/usage.hpp"
#include "runtime/runtime.hpp"

namespace {

std::optional<std::string> read_env(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<rilo::runtime::Runtime> runtime;
  try {
    runtime = std::make_unique<rilo::runtime::Runtime>();
  } catch (const std::exception& e) {
    std::cerr << "Failed building the Runtime: " << e.what() << std::endl;
    return EXIT_FAILURE;
  }
  std::vector<std::string> args(argv, argv + argc);
  auto options = rilo::app::parse_options(args, read_env, [](std::string_view arg) {
    std::cerr << "Unknown argument ignored: " << arg << '\n';
  });
  // Asked what it is: answered before any store or port is opened.
  if (options.show_help || options.show_version) {
    std::cout << (options.show_help ? rilo::app::usage_text() : rilo::app::version_text());
    std::cout.flush();
    std::cerr.flush();
    std::_Exit(EXIT_SUCCESS);
  }

  int status = EXIT_FAILURE;
  boost::asio::co_spawn(runtime->executor(), rilo::app::run_node(std::move(options), *runtime),
                        [&](std::exception_ptr error, int code) {
                          status = error ? EXIT_FAILURE : code;
                          runtime->io_context().stop();
                        });
  runtime->run();
  // Tasks may still be running on other threads (a proof-of-work search, say); the store has
  // flushed every block it took, so the process ends here without waiting for them.
  std::cout.flush();
  std::cerr.flush();
  std::_Exit(status);
}
