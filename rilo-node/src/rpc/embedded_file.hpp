// Files built into the program (cmake/EmbedFiles.cmake generates their tables).
#pragma once

#include <span>
#include <string_view>

namespace rilo::rpc {

struct EmbeddedFile {
  std::string_view path;  // relative to the embedded folder, '/' separated, no leading '/'
  std::string_view content_type;
  std::span<const unsigned char> bytes;
};

// Every file under rilo-node/src/rpc/explorer/, in byte order of their paths.
std::span<const EmbeddedFile> explorer_files();

// The file of exactly `path` (compared byte for byte, nothing decoded or resolved), or nullptr.
const EmbeddedFile* find_embedded_file(std::span<const EmbeddedFile> files, std::string_view path);

}  // namespace rilo::rpc
