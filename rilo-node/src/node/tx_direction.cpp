/*
 * Decides which addresses a transaction touches and in which direction. Transfers and channel
 * openings name both parties in the payload; the other payloads are judged by the address derived
 * from the signer. Both functions branch on the payload the same way, and must stay in step so
 * that the address index agrees with the directions shown.
 */
#include "node/tx_direction.hpp"

#include "rilo/wire/signer.hpp"

namespace rilo::node {
namespace {

std::optional<std::string_view> between(std::string_view sender, std::string_view recipient,
                                        std::string_view address) {
  const bool out = sender == address;
  const bool in = recipient == address;
  if (out && in) return "self";
  if (out) return "out";
  if (in) return "in";
  return std::nullopt;
}

}  // namespace

std::optional<std::string_view> tx_direction(const wire::SignedTransaction& tx,
                                             std::string_view address) {
  if (const auto* t = std::get_if<wire::Transfer>(&tx.payload)) {
    return between(t->sender, t->recipient, address);
  }
  if (const auto* o = std::get_if<wire::OpenChannel>(&tx.payload)) {
    return between(o->sender, o->recipient, address);
  }
  auto signer = wire::signer_address(tx);
  // A signer that cannot be derived matches no address, so the transaction has no direction.
  if (signer && *signer == address) return "out";
  return std::nullopt;
}

}  // namespace rilo::node

namespace rilo::node {

std::vector<std::string> concerned_addresses(const wire::SignedTransaction& tx) {
  // A transfer to oneself lists the same address twice; callers that need it once must merge the
  // entries.
  if (const auto* t = std::get_if<wire::Transfer>(&tx.payload)) return {t->sender, t->recipient};
  if (const auto* o = std::get_if<wire::OpenChannel>(&tx.payload)) return {o->sender, o->recipient};
  if (auto signer = wire::signer_address(tx)) return {std::move(*signer)};
  return {};
}

}  // namespace rilo::node
