// Typed wrappers of the node methods the wallet uses. Each checks the shape of the result it
// relies on and fails with "unexpected answer to METHOD: …" otherwise, so a node of another
// version cannot make the wallet act on a misread value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "rilo/common/result.hpp"
#include "rilo/common/types.hpp"
#include "rilo/wire/json.hpp"
#include "rilo/wire/transaction.hpp"
#include "rpc/node_client.hpp"

namespace rilo::wallet {

struct NonceInfo {
  std::uint64_t confirmed = 0;
  std::uint64_t next = 0;
};

struct TxStatus {
  bool found = false;
  bool confirmed = false;
  std::uint64_t confirmations = 0;
  std::optional<std::uint64_t> block_height;
};

Result<wire::json::Value, std::string> chain_info(const NodeClient& node);
Result<std::uint64_t, std::string> chain_id(const NodeClient& node);
Result<std::uint64_t, std::string> chain_height(const NodeClient& node);
Result<u128, std::string> get_balance(const NodeClient& node, const std::string& address);
Result<NonceInfo, std::string> get_nonce(const NodeClient& node, const std::string& address);
// The transaction hash the node reports.
Result<std::string, std::string> submit_tx(const NodeClient& node,
                                           const wire::SignedTransaction& tx);
Result<TxStatus, std::string> get_tx(const NodeClient& node, const std::string& tx_hash);
// The channel record (snake_case members of the chain state), or null when there is none.
Result<wire::json::Value, std::string> get_channel(const NodeClient& node,
                                                   const std::string& channel_id);
Result<wire::json::Array, std::string> list_channels(const NodeClient& node, std::uint64_t limit);
// The newest blocks, tip first ("rilo_listBlocks"; the node gives at most 100).
Result<wire::json::Array, std::string> list_blocks(const NodeClient& node, std::uint64_t limit);
Result<wire::json::Array, std::string> list_address_txs(const NodeClient& node,
                                                        const std::string& address,
                                                        std::uint64_t limit);

// Members of result objects. decimal_member takes a decimal string (RPC amounts) or a bare
// integer (the u128 fields of channel records).
Result<u128, std::string> decimal_member(const wire::json::Value& obj, std::string_view name);
Result<std::uint64_t, std::string> integer_member(const wire::json::Value& obj,
                                                  std::string_view name);
Result<std::string, std::string> string_member(const wire::json::Value& obj, std::string_view name);

}  // namespace rilo::wallet
