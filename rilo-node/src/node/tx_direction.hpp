// How a transaction concerns an address, for address histories and their index. Pure;
// addresses are compared as exact texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rilo/wire/transaction.hpp"

namespace rilo::node {

// Transfer, OpenChannel: "self" (sender and recipient), "out" (sender), "in" (recipient).
// CloseChannel, RefundChannel: "out" when the signer (wire::signer_address, the chain's own
// reading of the key, "0x" prefix included) is exactly `address`.
// Nothing when the transaction does not concern `address`.
std::optional<std::string_view> tx_direction(const wire::SignedTransaction& tx,
                                             std::string_view address);

// Every address tx_direction gives a direction for: sender and recipient of a transfer or
// channel opening, the signer of a channel close or refund (none when it cannot be derived).
std::vector<std::string> concerned_addresses(const wire::SignedTransaction& tx);

}  // namespace rilo::node
