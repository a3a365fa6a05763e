/*
 * Builds the four kinds of transaction from typed values. Each builder turns its amounts and
 * hashes into the text fields of one payload and passes it to sign_payload, which adds chain id
 * and nonce and has the key sign the whole. The fee from the header travels inside the payload, so
 * a builder must fill it in before that call.
 */
#include "tx/tx_builder.hpp"

#include "rilo/wire/decimal.hpp"
#include "rilo/wire/hex.hpp"

namespace rilo::wallet {
namespace {

// The transaction is filled completely before it is signed, since a field changed afterwards would
// no longer be what the signature covers. A signing error is passed on and no transaction is
// returned.
Result<wire::SignedTransaction, std::string> sign_payload(const SigningKey& key,
                                                          const TxHeader& header,
                                                          wire::TxPayload payload) {
  wire::SignedTransaction tx;
  tx.chain_id = header.chain_id;
  tx.nonce = header.nonce;
  tx.payload = std::move(payload);
  auto signed_ok = key.sign_transaction(tx);
  if (!signed_ok) return make_err(std::move(signed_ok).error());
  return tx;
}

}  // namespace

Result<wire::SignedTransaction, std::string> build_transfer(const SigningKey& key,
                                                            const TxHeader& header,
                                                            const std::string& recipient,
                                                            u128 amount_pulse) {
  wire::Transfer t;
  // The sender is taken from the signing key, so the two cannot differ.
  t.sender = key.address();
  t.recipient = recipient;
  t.amount_pulse = wire::format_u128(amount_pulse);
  t.fee_pulse = wire::format_u128(header.fee_pulse);
  return sign_payload(key, header, std::move(t));
}

Result<wire::SignedTransaction, std::string> build_open_channel(const SigningKey& key,
                                                                const TxHeader& header,
                                                                const OpenChannelTerms& terms) {
  wire::OpenChannel o;
  o.sender = key.address();
  o.recipient = terms.recipient;
  o.deposit_pulse = wire::format_u128(terms.deposit_pulse);
  // The root has to come from the same max_steps as the next field: a voucher is counted back from
  // that end of the chain.
  o.root_hash_hex = wire::to_hex(terms.root);
  o.max_steps = terms.max_steps;
  o.unit_price_pulse = wire::format_u128(terms.unit_price_pulse);
  o.expires_at = terms.expires_at;
  o.fee_pulse = wire::format_u128(header.fee_pulse);
  return sign_payload(key, header, std::move(o));
}

Result<wire::SignedTransaction, std::string> build_close_channel(const SigningKey& key,
                                                                 const TxHeader& header,
                                                                 const Hash32& channel_id,
                                                                 const Hash32& preimage,
                                                                 std::uint32_t steps) {
  wire::CloseChannel c;
  c.channel_id_hex = wire::to_hex(channel_id);
  // The preimage and steps belong together. With max_steps 10, the voucher for 3 steps is chain
  // element 7, and 3 more hashes lead to the root.
  c.final_preimage_hex = wire::to_hex(preimage);
  c.steps = steps;
  c.fee_pulse = wire::format_u128(header.fee_pulse);
  return sign_payload(key, header, std::move(c));
}

Result<wire::SignedTransaction, std::string> build_refund_channel(const SigningKey& key,
                                                                  const TxHeader& header,
                                                                  const Hash32& channel_id) {
  wire::RefundChannel r;
  r.channel_id_hex = wire::to_hex(channel_id);
  r.fee_pulse = wire::format_u128(header.fee_pulse);
  return sign_payload(key, header, std::move(r));
}

}  // namespace rilo::wallet
