#pragma once

#include <string>

namespace rilo::app {

// What --help prints: every option with its default, and the two seed variables.
std::string usage_text();

// What --version prints: "rilo-node 1.3" and a line end.
std::string version_text();

}  // namespace rilo::app
