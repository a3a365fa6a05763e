/*
 * Turns a listen address into an endpoint, opens a listening socket on it and renders failures as
 * text. Parsing gives an empty result without a reason, whereas binding reports through its error
 * argument, which debug_os_error can spell out.
 */
#include "app/listen_address.hpp"

#include <cerrno>
#include <charconv>

#include "rilo/wire/json.hpp"

namespace rilo::app {
namespace {

namespace asio = boost::asio;

std::optional<std::uint16_t> parse_port(std::string_view text) {
  // Five characters hold at most 99999, which fits an unsigned; the check below cuts the range to
  // 65535. Port 0 passes.
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::string_view error_kind(int code) {
  switch (code) {
    case EADDRINUSE:
      return "AddrInUse";
    case EADDRNOTAVAIL:
      return "AddrNotAvailable";
    case EACCES:
    case EPERM:
      return "PermissionDenied";
    case EINVAL:
      return "InvalidInput";
    default:
      return "Uncategorized";
  }
}

}  // namespace

std::optional<asio::ip::tcp::endpoint> parse_listen_address(std::string_view text) {
  boost::system::error_code ec;
  if (!text.empty() && text.front() == '[') {
    // For "[::1]:19400" close is 4, so the address is the 3 characters from index 1 and the port
    // starts at index 6.
    auto close = text.find("]:");
    if (close == std::string_view::npos) return std::nullopt;
    auto port = parse_port(text.substr(close + 2));
    auto address = asio::ip::make_address_v6(std::string(text.substr(1, close - 1)), ec);
    if (ec || !port) return std::nullopt;
    return asio::ip::tcp::endpoint(address, *port);
  }
  // An IPv6 address without brackets is split at its last colon too, and its left part then fails
  // as IPv4.
  auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  auto port = parse_port(text.substr(colon + 1));
  auto address = asio::ip::make_address_v4(std::string(text.substr(0, colon)), ec);
  if (ec || !port) return std::nullopt;
  return asio::ip::tcp::endpoint(address, *port);
}

asio::ip::tcp::acceptor bind_listener(const asio::any_io_executor& executor,
                                      const asio::ip::tcp::endpoint& endpoint,
                                      boost::system::error_code& error) {
  asio::ip::tcp::acceptor acceptor(executor);
  // Each step runs only while error is clear, so the first failure is the one reported. Address
  // reuse has to be set before bind to count for it.
  acceptor.open(endpoint.protocol(), error);
  if (!error) acceptor.set_option(asio::socket_base::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
  return acceptor;
}

std::string debug_address_parse_error() {
  return "AddrParseError(Socket)";
}

std::string debug_os_error(const boost::system::error_code& error) {
  std::string out = "Os { code: " + std::to_string(error.value()) + ", kind: ";
  out += error_kind(error.value());
  out += ", message: ";
  wire::json::append_quoted(out, error.message());
  out += " }";
  return out;
}

std::string debug_text(std::string_view text) {
  std::string out;
  wire::json::append_quoted(out, text);
  return out;
}

}  // namespace rilo::app
