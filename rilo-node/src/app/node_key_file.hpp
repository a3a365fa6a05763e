// The node's key kept in its data directory, so that rewards mined to it and the faucet's
// account stay spendable across restarts. The file holds the key's 32-byte seed as 64 hex
// digits and a line end, mode 0600; it is never printed.
#pragma once

#include <filesystem>
#include <string>

#include "rilo/common/result.hpp"

namespace rilo::app {

inline constexpr const char* NODE_KEY_FILE_NAME = "node-key";

// Why the key file could not be used: the fixed message and the cause's text.
struct NodeKeyFileError {
  std::string message;  // "failed to read the node key" or "failed to write the node key"
  std::string cause;
};

// The seed hex kept in `data_dir`/node-key. When the file is missing, a fresh seed from the
// system's random source is written first (a temporary file, synced, linked into place without
// replacing a file another process put there meanwhile, then the folder synced), creating the
// folder if needed. An unreadable or malformed file is an error and is left untouched.
Result<std::string, NodeKeyFileError> load_or_create_node_key(
    const std::filesystem::path& data_dir);

// The seed hex of a key file's contents: 64 hex digits, optionally followed by white space.
Result<std::string, std::string> parse_node_key_file(std::string_view contents);

}  // namespace rilo::app
