/*
 * Puts bytes on disk so that a reader finds either the old contents or the complete new ones, and
 * reads such files back with a size limit. A write goes to a temporary file, is synced and closed,
 * and only then takes the target's name by link or rename. The temporary file sits in the target's
 * own directory because neither call can cross file systems.
 */
#include "store/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace rilo::wallet {
namespace {

constexpr std::size_t MAX_FILE_BYTES = 16 * 1024 * 1024;

std::string os_error(std::string_view what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// Without a slash the file is in the current directory: "w.json" gives ".", "/w.json" gives "/"
// and "a/b/w.json" gives "a/b".
std::string parent_dir(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_name(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// write may take fewer bytes than asked, so the view shrinks by each count: of 10000 bytes with
// 4096 taken, 5904 remain. A call interrupted by a signal is retried. fsync comes last, so the
// contents are on disk before the caller gives the file its final name.
Result<void, std::string> write_all(int fd, std::string_view data, const std::string& path) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return make_err(os_error("cannot write", path));
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::fsync(fd) != 0) return make_err(os_error("cannot sync", path));
  return {};
}

// Makes the rename itself durable; a failure here is not worth failing the write for.
void sync_dir(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

Result<void, std::string> write_private_file(const std::string& path, std::string_view data,
                                             Replace replace) {
  const std::string dir = parent_dir(path);
  std::string temp = dir + "/." + base_name(path) + ".tmp.XXXXXX";
  // mkostemp replaces the six X's in place, so it needs a writable, null-terminated copy; temp
  // then takes the name actually chosen.
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);  // created with mode 0600
  if (fd < 0) return make_err(os_error("cannot create a file in", dir));
  temp.assign(name.data());
  auto fail = [&](std::string message) -> Result<void, std::string> {
    ::unlink(temp.c_str());
    return make_err(std::move(message));
  };
  if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
    ::close(fd);
    return fail(os_error("cannot set the mode of", temp));
  }
  auto written = write_all(fd, data, temp);
  // The descriptor is closed even after a failed write, and then the write's error is the one
  // returned.
  if (::close(fd) != 0 && written.ok()) return fail(os_error("cannot close", temp));
  if (!written) return fail(std::move(written).error());
  if (replace == Replace::No) {
    // link tests for the name and creates it in one step, so no other process can slip in between.
    // It adds a second name, hence the unlink of the temporary one afterwards.
    if (::link(temp.c_str(), path.c_str()) != 0) {
      if (errno == EEXIST) return fail(path + " already exists; refusing to overwrite it");
      return fail(os_error("cannot create", path));
    }
    ::unlink(temp.c_str());
  } else if (::rename(temp.c_str(), path.c_str()) != 0) {
    return fail(os_error("cannot replace", path));
  }
  sync_dir(dir);
  return {};
}

Result<std::string, std::string> read_small_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return make_err(os_error("cannot open", path));
  std::string out;
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The text is built before close, which may overwrite errno.
      const std::string message = os_error("cannot read", path);
      ::close(fd);
      return make_err(message);
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    // Checked after each chunk, so the text passes the limit by at most one 8192-byte buffer; a
    // file of exactly 16 MiB is accepted.
    if (out.size() > MAX_FILE_BYTES) {
      ::close(fd);
      return make_err(path + " is too large to be a wallet file");
    }
  }
  ::close(fd);
  return out;
}

Result<void, std::string> ensure_private_dir(const std::string& dir) {
  if (::mkdir(dir.c_str(), S_IRWXU) == 0 || errno == EEXIST) return {};
  return make_err(os_error("cannot create the directory", dir));
}

Result<unsigned, std::string> file_mode(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return make_err(os_error("cannot inspect", path));
  // The mask drops the file type bits: a regular file's 0100600 becomes 0600.
  return static_cast<unsigned>(st.st_mode & 07777);
}

}  // namespace rilo::wallet
