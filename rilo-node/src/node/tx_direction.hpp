// tx_direction: how a transaction concerns an address, for address histories.
//
//   Transfer, OpenChannel:       sender and recipient equal "self", sender only "out",
//                                recipient only "in", neither nothing.
//   CloseChannel, RefundChannel: "out" when the signer's key (public_key_hex, decoded) derives
//                                exactly the address, else nothing.
// Addresses are compared as exact texts. Pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rilo/wire/transaction.hpp"

namespace rilo::rpc {

// The address of the key in public_key_hex (even length, plain hex digits, a valid key), if any.
std::optional<std::string> signer_address(const wire::SignedTransaction& tx);

std::optional<std::string_view> tx_direction(const wire::SignedTransaction& tx,
                                             std::string_view address);

}  // namespace rilo::rpc
