// Files that hold secrets: written whole or not at all, readable by the owner only.
//   write_private_file  writes a temporary file (mode 0600) beside `path`, syncs it, then moves
//                       it into place: rename() replaces an existing file, or, with
//                       Replace::No, link() refuses one that exists (so a second `create`
//                       cannot destroy a wallet). A crash leaves the old file or the new one,
//                       never a mix; the temporary file is removed on every failure.
//   read_small_file     reads a whole file (refusing anything over 16 MiB).
//   ensure_private_dir  creates a directory with mode 0700 when it is missing.
//   file_mode           the permission bits of a file (for the "readable by others" warning).
// Failures are texts naming the path and the operating system's reason.
#pragma once

#include <string>
#include <string_view>

#include "rilo/common/result.hpp"

namespace rilo::wallet {

enum class Replace { Yes, No };

Result<void, std::string> write_private_file(const std::string& path, std::string_view data,
                                             Replace replace);
Result<std::string, std::string> read_small_file(const std::string& path);
Result<void, std::string> ensure_private_dir(const std::string& dir);
Result<unsigned, std::string> file_mode(const std::string& path);

}  // namespace rilo::wallet
