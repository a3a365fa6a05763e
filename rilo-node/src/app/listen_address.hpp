// Listen addresses of the start-up settings: a literal socket address only, either
// IPv4 and port ("127.0.0.1:19400") or a bracketed IPv6 address and port ("[::1]:19400").
// Host names, a missing port and anything around the address are refused.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace rilo::app {

std::optional<boost::asio::ip::tcp::endpoint> parse_listen_address(std::string_view text);

// Binds a listening socket (address reuse on, as usual for servers) or gives the OS error.
boost::asio::ip::tcp::acceptor bind_listener(const boost::asio::any_io_executor& executor,
                                             const boost::asio::ip::tcp::endpoint& endpoint,
                                             boost::system::error_code& error);

// Debug renderings for the fatal start-up messages.
std::string debug_address_parse_error();                             // AddrParseError(Socket)
std::string debug_os_error(const boost::system::error_code& error);  // Os { code: …, … }
std::string debug_text(std::string_view text);                       // the text, quoted

}  // namespace rilo::app
