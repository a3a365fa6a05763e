/*
 * Checks that a listen address is read only from a literal IP address with a port, and that
 * binding a port already taken reports the system's error through the error code.
 */
#include "app/listen_address.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

namespace rilo::app {
namespace {

TEST(ListenAddress, AcceptsLiteralSocketAddressesOnly) {
  const std::pair<std::string_view, std::string_view> accepted[] = {
      {"127.0.0.1:19400", "127.0.0.1:19400"},
      {"0.0.0.0:0", "0.0.0.0:0"},
      {"[::1]:19401", "[::1]:19401"},
      {"[::]:65535", "[::]:65535"},
  };
  for (auto [text, endpoint] : accepted) {
    auto parsed = parse_listen_address(text);
    ASSERT_TRUE(parsed.has_value()) << text;
    std::ostringstream written;
    written << *parsed;
    EXPECT_EQ(written.str(), endpoint);
  }
  // Near misses: a host name, a missing, signed or too large port, blanks at either end, IPv6
  // without brackets and IPv4 inside them.
  for (auto refused : {"localhost:19400", "127.0.0.1", "127.0.0.1:", "127.0.0.1:65536",
                       "127.0.0.1:-1", "127.0.0.1:+80", " 127.0.0.1:80", "127.0.0.1:80 ", "::1:80",
                       "[::1]", "[::1]80", "[127.0.0.1]:80", "1.2.3:80", ""}) {
    EXPECT_FALSE(parse_listen_address(refused).has_value()) << refused;
  }
}

TEST(ListenAddress, BindingAPortInUseGivesTheOsError) {
  boost::asio::io_context io;
  boost::system::error_code error;
  auto endpoint = *parse_listen_address("127.0.0.1:0");
  auto first = bind_listener(io.get_executor(), endpoint, error);
  ASSERT_FALSE(error);
  // Port 0 made the system pick a free port; local_endpoint() gives the real number, which `first`
  // still holds here.
  auto second = bind_listener(io.get_executor(), first.local_endpoint(), error);
  ASSERT_TRUE(error);
  EXPECT_TRUE(debug_os_error(error).starts_with("Os { code: 98, kind: AddrInUse, message: "))
      << debug_os_error(error);
}

}  // namespace
}  // namespace rilo::app
