// The plain hint line written after a fatal start-up message ("hint: …"), naming what to do
// about the common causes. Nothing when the cause is not one of them.
#pragma once

#include <boost/system/error_code.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace rilo::app {

// A listening socket for `option` ("--rpc-listen") on `address` could not be bound.
std::optional<std::string> bind_hint(std::string_view option, std::string_view address,
                                     const boost::system::error_code& error);

// The value of `option` is not a literal socket address: the accepted forms.
std::string listen_address_hint(std::string_view option);

// The node could not be built (key, miner address or store); `cause` is the failure text.
std::optional<std::string> node_failure_hint(std::string_view cause, std::string_view data_dir);

// The node key file in `data_dir` could not be read (`reading`) or written.
std::string key_file_hint(bool reading, std::string_view data_dir);

}  // namespace rilo::app
