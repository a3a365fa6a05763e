#include "rpc/embedded_file.hpp"

#include <algorithm>

namespace rilo::rpc {

const EmbeddedFile* find_embedded_file(std::span<const EmbeddedFile> files, std::string_view path) {
  // Only names that were embedded match, so "..", "%2e" and the like find nothing.
  auto it = std::find_if(files.begin(), files.end(),
                         [path](const EmbeddedFile& file) { return file.path == path; });
  return it == files.end() ? nullptr : &*it;
}

}  // namespace rilo::rpc
