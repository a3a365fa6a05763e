#include "app/startup_hints.hpp"

#include <cerrno>

#include "app/node_key_file.hpp"

namespace rilo::app {
namespace {

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

std::optional<std::string> bind_hint(std::string_view option, std::string_view address,
                                     const boost::system::error_code& error) {
  const std::string choose = "choose another " + std::string(option);
  switch (error.value()) {
    case EADDRINUSE:
      return "hint: another program listens on " + std::string(address) + "; stop it or " + choose;
    case EADDRNOTAVAIL:
      return "hint: " + std::string(address) + " is not an address of this machine; " + choose;
    case EACCES:
    case EPERM:
      return "hint: ports below 1024 need extra privileges; " + choose;
    default:
      return std::nullopt;
  }
}

std::string listen_address_hint(std::string_view option) {
  return "hint: " + std::string(option) +
         " takes an IPv4 address and port (127.0.0.1:19400) or a bracketed IPv6 address and "
         "port ([::1]:19400); host names are not accepted";
}

std::optional<std::string> node_failure_hint(std::string_view cause, std::string_view data_dir) {
  // RocksDB's text when another process holds the store's lock file.
  if (contains(cause, "lock") && contains(cause, "LOCK"))
    return "hint: another rilo-node uses this --data-dir (" + std::string(data_dir) +
           "); stop it or choose another --data-dir";
  if (contains(cause, "No space left on device"))
    return "hint: the filesystem of --data-dir (" + std::string(data_dir) +
           ") is full; free some space or choose another --data-dir";
  if (contains(cause, "Read-only file system") || contains(cause, "Permission denied"))
    return "hint: --data-dir (" + std::string(data_dir) +
           ") cannot be written; make it writable or choose another --data-dir";
  if (contains(cause, "invalid miner"))
    return std::string(
        "hint: --miner-address takes a Rilo address (63 characters beginning rilo1); leave it "
        "out to credit the node's own key");
  if (contains(cause, "miner seed"))
    return std::string(
        "hint: the seed (--miner-seed-hex, RILO_MINER_SEED_HEX or "
        "RILO_MAINNET_SEED) is 64 hex digits, optionally after 0x");
  return std::nullopt;
}

std::string key_file_hint(bool reading, std::string_view data_dir) {
  const std::string file = std::string(data_dir) + "/" + NODE_KEY_FILE_NAME;
  if (reading)
    return "hint: " + file +
           " holds this node's key; restore it from a backup, or give --miner-seed-hex; "
           "moving it away makes a new key, and coins of the old one stay with the old key";
  return "hint: the node keeps its key in " + file + "; make --data-dir writable";
}

}  // namespace rilo::app
