/*
 * Turns a transaction into the fixed-length byte string that is hashed, and derives channel ids in
 * a similar way. A SignedTransaction is dispatched on its payload type to a preimage_of overload,
 * which parses the decimal and hex texts and hands typed values to the matching encode function.
 * That function decodes addresses where it has them, writes the common head and then its fields in
 * a fixed order. tx_hash applies SHA3-256 to the result. Field order, widths and kind numbers are
 * all part of the hashed bytes, so changing one changes the hashes. Errors from parsing and
 * decoding come back as WireError.
 */
#include "rilo/wire/preimage.hpp"

#include <array>

#include "preimage_writer.hpp"
#include "rilo/crypto/address.hpp"
#include "rilo/crypto/keccak.hpp"
#include "rilo/wire/decimal.hpp"
#include "rilo/wire/hex.hpp"

namespace rilo::wire {

namespace {

// Written into the head of the preimage, so payloads of different kinds do not share the same
// bytes. Each number must stay unique and keep its meaning, or existing hashes no longer match.
constexpr std::uint8_t TRANSFER_KIND = 1;
constexpr std::uint8_t OPEN_CHANNEL_KIND = 2;
constexpr std::uint8_t CLOSE_CHANNEL_KIND = 3;
constexpr std::uint8_t REFUND_CHANNEL_KIND = 4;
// The chain id, two address hashes, nonce and root hash take 8 + 32 + 32 + 8 + 32 = 112 bytes,
// which leaves 7 for the domain tag.
constexpr std::size_t CHANNEL_ID_INPUT_LEN = 119;

// Converts the crypto error into a WireError, so that the encoders can pass it on unchanged.
Result<Hash32, WireError> decode_address(std::string_view address) {
  auto hash = crypto::address_to_hash32(address);
  if (!hash) return make_err(WireError(std::move(hash).error()));
  return *hash;
}

// A preimage buffer of its final size with the common head already written.
struct Preimage {
  // Must be declared before `put`: members are initialised in declaration order, and the writer
  // works on this buffer. Once `bytes` has been moved out, `put` must not be used.
  Bytes bytes;
  detail::PreimageWriter put;

  Preimage(std::size_t len, std::uint64_t chain_id, std::uint8_t kind, std::uint64_t nonce)
      : bytes(len), put(bytes) {
    // Every kind shares this order: tag, chain id, kind, nonce. The length passed in has to
    // include these parts as well as the fields that follow.
    put.text(TX_DOMAIN_TAG);
    put.u64(chain_id);
    put.u8(kind);
    put.u64(nonce);
  }
};

// The overloads check their texts one at a time and return the first error. Here a bad amount is
// reported before a bad fee, and both before a bad address, which the encoder decodes.
Result<Bytes, WireError> preimage_of(std::uint64_t chain_id, std::uint64_t nonce,
                                     const Transfer& t) {
  auto amount = read_amount_pulse(t.amount_pulse);
  if (!amount) return make_err(std::move(amount).error());
  auto fee = read_amount_pulse(t.fee_pulse);
  if (!fee) return make_err(std::move(fee).error());
  return encode_transfer_binary(chain_id, nonce, t.sender, t.recipient, *amount, *fee);
}

Result<Bytes, WireError> preimage_of(std::uint64_t chain_id, std::uint64_t nonce,
                                     const OpenChannel& o) {
  auto deposit = read_amount_pulse(o.deposit_pulse);
  if (!deposit) return make_err(std::move(deposit).error());
  auto unit_price = read_amount_pulse(o.unit_price_pulse);
  if (!unit_price) return make_err(std::move(unit_price).error());
  auto fee = read_amount_pulse(o.fee_pulse);
  if (!fee) return make_err(std::move(fee).error());
  auto root = decode_hex32(o.root_hash_hex);
  if (!root) return make_err(std::move(root).error());
  // Deposit, unit price and fee are all u128, so the compiler would not notice if two of them were
  // swapped here.
  return encode_open_channel_binary(chain_id, nonce, o.sender, o.recipient, *deposit, *root,
                                    o.max_steps, *unit_price, o.expires_at, *fee);
}

Result<Bytes, WireError> preimage_of(std::uint64_t chain_id, std::uint64_t nonce,
                                     const CloseChannel& c) {
  auto channel_id = decode_hex32(c.channel_id_hex);
  if (!channel_id) return make_err(std::move(channel_id).error());
  auto final_preimage = decode_hex32(c.final_preimage_hex);
  if (!final_preimage) return make_err(std::move(final_preimage).error());
  auto fee = read_amount_pulse(c.fee_pulse);
  if (!fee) return make_err(std::move(fee).error());
  // The encoder returns plain Bytes, as nothing can be malformed once the hashes and the fee are
  // decoded; the return wraps them into a successful Result.
  return encode_close_channel_binary(chain_id, nonce, *channel_id, *final_preimage, c.steps, *fee);
}

Result<Bytes, WireError> preimage_of(std::uint64_t chain_id, std::uint64_t nonce,
                                     const RefundChannel& r) {
  auto channel_id = decode_hex32(r.channel_id_hex);
  if (!channel_id) return make_err(std::move(channel_id).error());
  auto fee = read_amount_pulse(r.fee_pulse);
  if (!fee) return make_err(std::move(fee).error());
  return encode_refund_channel_binary(chain_id, nonce, *channel_id, *fee);
}

}  // namespace

Result<u128, WireError> read_amount_pulse(std::string_view text) {
  auto value = parse_u128_decimal(text);
  if (!value) return make_err(WireError::invalid_decimal(std::move(value).error()));
  return *value;
}

Result<Bytes, WireError> encode_transfer_binary(std::uint64_t chain_id, std::uint64_t nonce,
                                                std::string_view sender, std::string_view recipient,
                                                u128 amount_pulse, u128 fee_pulse) {
  auto from = decode_address(sender);
  if (!from) return make_err(std::move(from).error());
  auto to = decode_address(recipient);
  if (!to) return make_err(std::move(to).error());
  // Built only after both addresses have decoded, so a bad address costs no buffer.
  Preimage p(TRANSFER_PREIMAGE_LEN, chain_id, TRANSFER_KIND, nonce);
  p.put.bytes(*from);
  p.put.bytes(*to);
  p.put.u128(amount_pulse);
  p.put.u128(fee_pulse);
  // The explicit move is needed because `bytes` is a member of a local and not a local itself; a
  // plain return would copy the buffer.
  return std::move(p.bytes);
}

Result<Bytes, WireError> encode_open_channel_binary(std::uint64_t chain_id, std::uint64_t nonce,
                                                    std::string_view sender,
                                                    std::string_view recipient, u128 deposit_pulse,
                                                    const Hash32& root_hash,
                                                    std::uint32_t max_steps, u128 unit_price_pulse,
                                                    std::uint64_t expires_at, u128 fee_pulse) {
  auto from = decode_address(sender);
  if (!from) return make_err(std::move(from).error());
  auto to = decode_address(recipient);
  if (!to) return make_err(std::move(to).error());
  // The writes below must add up to OPEN_CHANNEL_PREIMAGE_LEN together with the head. A new or
  // resized field means changing that constant too.
  Preimage p(OPEN_CHANNEL_PREIMAGE_LEN, chain_id, OPEN_CHANNEL_KIND, nonce);
  p.put.bytes(*from);
  p.put.bytes(*to);
  p.put.u128(deposit_pulse);
  p.put.bytes(root_hash);
  p.put.u32(max_steps);
  p.put.u128(unit_price_pulse);
  p.put.u64(expires_at);
  p.put.u128(fee_pulse);
  return std::move(p.bytes);
}

Bytes encode_close_channel_binary(std::uint64_t chain_id, std::uint64_t nonce,
                                  const Hash32& channel_id, const Hash32& final_preimage,
                                  std::uint32_t steps, u128 fee_pulse) {
  Preimage p(CLOSE_CHANNEL_PREIMAGE_LEN, chain_id, CLOSE_CHANNEL_KIND, nonce);
  // Channel id and final preimage have the same type and stand side by side, so their order here
  // is all that tells them apart in the bytes.
  p.put.bytes(channel_id);
  p.put.bytes(final_preimage);
  p.put.u32(steps);
  p.put.u128(fee_pulse);
  return std::move(p.bytes);
}

Bytes encode_refund_channel_binary(std::uint64_t chain_id, std::uint64_t nonce,
                                   const Hash32& channel_id, u128 fee_pulse) {
  Preimage p(REFUND_CHANNEL_PREIMAGE_LEN, chain_id, REFUND_CHANNEL_KIND, nonce);
  p.put.bytes(channel_id);
  p.put.u128(fee_pulse);
  return std::move(p.bytes);
}

// The lambda is generic, so overload resolution picks the preimage_of for the payload held. A new
// payload type needs its own overload. Only the chain id, the nonce and the payload go in.
Result<Bytes, WireError> signing_preimage(const SignedTransaction& tx) {
  return std::visit([&](const auto& kind) { return preimage_of(tx.chain_id, tx.nonce, kind); },
                    tx.payload);
}

Result<Hash32, WireError> tx_hash(const SignedTransaction& tx) {
  auto preimage = signing_preimage(tx);
  if (!preimage) return make_err(std::move(preimage).error());
  // Hashes the same bytes that signing_preimage returns, so the hash depends on nothing else in
  // the transaction.
  return crypto::sha3_256(*preimage);
}

Result<std::string, WireError> tx_hash_hex(const SignedTransaction& tx) {
  auto hash = tx_hash(tx);
  if (!hash) return make_err(std::move(hash).error());
  return to_hex(*hash);
}

// Parses just the fee text, so it can succeed for a transaction whose other fields would make
// signing_preimage fail.
Result<u128, WireError> fee_pulse(const SignedTransaction& tx) {
  return read_amount_pulse(payload_fee_text(tx.payload));
}

// Sender and recipient take different places in the input, so swapping them gives another id. The
// nonce is included too, so the same two parties with the same root hash get a new id for each
// nonce.
Result<Hash32, WireError> derive_channel_id(std::uint64_t chain_id, std::string_view sender,
                                            std::string_view recipient, std::uint64_t nonce,
                                            const Hash32& root_hash) {
  auto from = decode_address(sender);
  if (!from) return make_err(std::move(from).error());
  auto to = decode_address(recipient);
  if (!to) return make_err(std::move(to).error());
  // Left uninitialised, so the writes below have to fill all 119 bytes; otherwise the hash would
  // cover indeterminate values.
  std::array<std::uint8_t, CHANNEL_ID_INPUT_LEN> input;
  detail::PreimageWriter put(input);
  // A tag of its own at the front sets these inputs apart from the transaction preimages, which
  // start with TX_DOMAIN_TAG.
  put.text(CHANNEL_ID_DOMAIN_TAG);
  put.u64(chain_id);
  put.bytes(*from);
  put.bytes(*to);
  put.u64(nonce);
  put.bytes(root_hash);
  return crypto::sha3_256(input);
}

}  // namespace rilo::wire
