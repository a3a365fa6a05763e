/*
 * Reads the node's seed from its key file, or makes one when the file does not exist. Loading
 * tries the file first; only a missing file leads to creation, which draws random bytes, writes
 * them under a temporary name and links that name into place. If another process links its file
 * first, creation hands back an empty string and loading reads the winner's file. The low-level
 * helpers report errno values, which become a NodeKeyFileError with path and cause further up.
 */
#include "app/node_key_file.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "rilo/wire/hex.hpp"

namespace rilo::app {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t SEED_BYTES = 32;
constexpr std::string_view READ_FAILED = "failed to read the node key";
constexpr std::string_view WRITE_FAILED = "failed to write the node key";

NodeKeyFileError failure(std::string_view message, const fs::path& path, std::string cause) {
  return {std::string(message), path.string() + ": " + std::move(cause)};
}

std::string errno_text(int code) {
  return std::error_code(code, std::generic_category()).message();
}

// Closes the descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    // A negative value means open failed, so there is nothing to close.
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// The whole file, or the errno of the failure (ENOENT when it does not exist).
Result<std::string, int> read_whole_file(const fs::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return make_err(errno);
  std::string contents;
  std::array<char, 256> buffer{};
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    // A signal can interrupt the call before any byte is read; that is no failure, so the read is
    // repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return make_err(errno);
    if (n == 0) break;
    contents.append(buffer.data(), static_cast<std::size_t>(n));
    if (contents.size() > 4096) return make_err(EFBIG);  // not a key file
  }
  return contents;
}

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    // A return of 0 counts as failure, since retrying without progress could loop forever.
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

Result<std::string, int> fresh_seed_hex() {
  std::array<std::uint8_t, SEED_BYTES> seed{};
  std::size_t filled = 0;
  while (filled < seed.size()) {
    // getrandom may deliver fewer bytes than asked for, so each round requests only the part still
    // unfilled.
    const ssize_t n = ::getrandom(seed.data() + filled, seed.size() - filled, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return make_err(errno);
    filled += static_cast<std::size_t>(n);
  }
  std::string hex = wire::to_hex(seed);
  seed.fill(0);
  return hex;
}

// Syncs a folder so that a name just linked into it survives a crash.
int sync_folder(const fs::path& folder) {
  FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // errno is copied into the return value before the destructor of fd calls close, which could
  // change it.
  if (fd.get() < 0 || ::fsync(fd.get()) != 0) return errno;
  return 0;
}

// Writes `contents` to `path` only if no file is there: written and synced under a temporary
// name, then linked (link refuses to replace an existing name). 0, EEXIST, or another errno.
int write_new_file(const fs::path& path, std::string_view contents) {
  // The process id keeps two starting processes off each other's temporary file. It lies in the
  // same folder as the final name because a hard link cannot cross file systems.
  const fs::path temporary = path.string() + ".tmp." + std::to_string(::getpid());
  ::unlink(temporary.c_str());  // a leftover of a crashed start of this same process id
  int error = 0;
  {
    // O_EXCL insists on a new file, so the owner-only mode applies from its creation and no
    // existing file is written through. The inner scope closes the descriptor before the link.
    FileDescriptor fd(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (fd.get() < 0) return errno;
    // write_all can fail on a zero return without errno being set, so EIO stands in when errno is
    // 0; otherwise error would stay 0 and an incomplete file would be linked.
    if (!write_all(fd.get(), contents) || ::fsync(fd.get()) != 0) error = errno ? errno : EIO;
  }
  if (error == 0 && ::link(temporary.c_str(), path.c_str()) != 0) error = errno;
  ::unlink(temporary.c_str());
  if (error != 0) return error;
  return sync_folder(path.parent_path());
}

Result<std::string, NodeKeyFileError> create_key_file(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return make_err(failure(WRITE_FAILED, path.parent_path(), ec.message()));
  auto seed = fresh_seed_hex();
  if (!seed.ok()) return make_err(failure(WRITE_FAILED, path, errno_text(seed.error())));
  const int error = write_new_file(path, seed.value() + "\n");
  // Empty cannot be mistaken for a real seed, which has 64 characters here.
  if (error == EEXIST) return std::string();  // another start wrote it first: read that one
  if (error != 0) return make_err(failure(WRITE_FAILED, path, errno_text(error)));
  return std::move(seed).value();
}

}  // namespace

Result<std::string, std::string> parse_node_key_file(std::string_view contents) {
  // Only the end is trimmed, so leading white space makes the length wrong. Contents that are all
  // white space give npos and thus an empty text, refused by the same length check.
  const auto end = contents.find_last_not_of(" \t\r\n");
  const std::string_view digits = contents.substr(0, end == std::string_view::npos ? 0 : end + 1);
  if (digits.size() != 2 * SEED_BYTES) return make_err(std::string("not 64 hex digits"));
  // The decoded bytes are dropped; decoding only proves the digits valid, and the text is returned
  // in the letter case it has in the file.
  if (!wire::decode_hex(digits).ok()) return make_err(std::string("not 64 hex digits"));
  return std::string(digits);
}

Result<std::string, NodeKeyFileError> load_or_create_node_key(const fs::path& data_dir) {
  const fs::path path = data_dir / NODE_KEY_FILE_NAME;
  auto contents = read_whole_file(path);
  if (!contents.ok() && contents.error() == ENOENT) {
    auto created = create_key_file(path);
    // A failure or a freshly made seed ends here; only the empty string goes on to the second
    // read.
    if (!created.ok() || !created.value().empty()) return created;
    contents = read_whole_file(path);
  }
  if (!contents.ok()) return make_err(failure(READ_FAILED, path, errno_text(contents.error())));
  auto seed = parse_node_key_file(contents.value());
  if (!seed.ok()) return make_err(failure(READ_FAILED, path, seed.error()));
  return std::move(seed).value();
}

}  // namespace rilo::app
