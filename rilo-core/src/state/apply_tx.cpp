// The transition rule of one signed transaction. Every check of a branch comes before
// its first write, and all writes go through the journal, so a refusal changes nothing.
#include "rilo/state/apply_tx.hpp"

#include <string>

#include "rilo/common/result.hpp"
#include "rilo/crypto/address.hpp"
#include "rilo/crypto/keys.hpp"
#include "rilo/state/chain_state.hpp"
#include "rilo/state/close_precheck.hpp"
#include "rilo/state/hash_chain_verifier.hpp"
#include "rilo/state/signature_verifier.hpp"
#include "rilo/state/state_error.hpp"
#include "rilo/state/state_journal.hpp"
#include "rilo/state/tx_signer.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"
#include "rilo/wire/transaction.hpp"

namespace rilo::state {

using wire::SignedTransaction;
using Applied = Result<AppliedTxFees, StateError>;
using Checked = Result<void, StateError>;

namespace {

// What the common checks established about a transaction.
struct Verified {
  std::string signer;  // address of the signing key
  // Already held to the base fee by check_tx_signer, unless the verifier supplied it.
  u128 fee = 0;
  // Copied from the transaction and not yet compared with an account; each branch does that
  // through expect_nonce.
  std::uint64_t nonce = 0;
  // Read by a channel opening, which records it as opened_height.
  std::uint64_t height = 0;
  // Read by a refund, which compares it with the channel's expiry.
  std::uint64_t timestamp = 0;
};

Result<u128, StateError> read_amount(std::string_view text) {
  auto value = wire::read_amount_pulse(text);
  if (!value.ok()) return make_err(StateError(std::move(value).error()));
  return *value;
}

Result<Bytes, StateError> read_hex(std::string_view text) {
  auto bytes = wire::decode_hex(text);
  if (!bytes.ok()) return make_err(StateError(wire::WireError::invalid_hex(bytes.error())));
  return std::move(bytes).value();
}

Result<Hash32, StateError> read_hex32(std::string_view text) {
  auto bytes = wire::decode_hex32(text);
  if (!bytes.ok()) return make_err(StateError(bytes.error()));
  return *bytes;
}

// The nonce must equal the account's exactly, so gaps are refused as well as repeats: an account
// at 7 accepts 7 and then stands at 8.
Checked expect_nonce(const AccountState& account, std::uint64_t nonce) {
  if (account.nonce != nonce) return make_err(StateError::invalid_nonce(account.nonce, nonce));
  return {};
}

// Ties the key that signed to the party the rule requires: the sender for a transfer, opening or
// refund, the recipient for a close.
Checked expect_signer(const Verified& v, std::string_view address) {
  if (v.signer != address) return make_err(StateError::invalid_signer());
  return {};
}

Result<u128, StateError> checked_add(u128 a, u128 b) {
  // The subtraction cannot wrap, and a exceeds U128_MAX - b exactly when a + b would.
  if (a > U128_MAX - b) return make_err(StateError::invalid_tx("u128 overflow"));
  return a + b;
}

// Steps 1 to 8 of every transaction: everything that does not depend on the kind. Steps 2 to
// 8 read only the transaction; a verifier may already know their outcome for it.
Result<Verified, StateError> verify_common(const ChainState& state, const SignedTransaction& tx,
                                           std::uint64_t height, std::uint64_t timestamp,
                                           const SignatureVerifier* verifier) {
  if (tx.chain_id != state.chain_id) {
    return make_err(StateError::wrong_chain_id(state.chain_id, tx.chain_id));
  }
  Verified v;
  v.nonce = tx.nonce;
  v.height = height;
  v.timestamp = timestamp;
  // The chain id is compared above even for a transaction the verifier already knows, since that
  // answer depends on the state and not on the transaction alone.
  const TxSigner* known = verifier != nullptr ? verifier->known_signer(tx) : nullptr;
  if (known != nullptr) {
    v.fee = known->fee;
    v.signer = known->address;
    return v;
  }
  RILO_ASSIGN_OR_RETURN(TxSigner checked, check_tx_signer(tx, verifier));
  v.fee = checked.fee;
  v.signer = std::move(checked.address);
  return v;
}

// The sender of a transfer or channel opening pays the fee plus `amount` and spends its nonce:
// the nonce is checked first, then the total, then the balance; the write comes last.
Checked charge_sender(StateJournal& j, const std::string& address, const Verified& v, u128 amount) {
  const AccountState sender = j.account(address);
  RILO_TRY(expect_nonce(sender, v.nonce));
  RILO_ASSIGN_OR_RETURN(const u128 total, checked_add(v.fee, amount));
  if (sender.balance_pulse < total) {
    return make_err(StateError::insufficient_balance(sender.balance_pulse, total));
  }
  // With balance 150, nonce 7, fee 10 and amount 100, the account is left with 40 and nonce 8. The
  // check above keeps the subtraction from wrapping.
  j.put_account(address, {sender.balance_pulse - total, sender.nonce + 1});
  return {};
}

Checked apply_transfer(StateJournal& j, const wire::Transfer& p, const Verified& v) {
  RILO_TRY(expect_signer(v, p.sender));
  RILO_ASSIGN_OR_RETURN(const u128 amount, read_amount(p.amount_pulse));
  if (amount == 0) return make_err(StateError::invalid_tx("transfer amount must be > 0"));
  RILO_TRY(charge_sender(j, p.sender, v, amount));
  j.credit(p.recipient, amount);  // read after the sender's write: a self-transfer pays the fee
  return {};
}

Checked apply_open_channel(StateJournal& j, const wire::OpenChannel& p, const Verified& v) {
  RILO_TRY(expect_signer(v, p.sender));
  if (p.sender == p.recipient)
    return make_err(StateError::invalid_tx("sender and recipient must differ"));
  RILO_ASSIGN_OR_RETURN(const u128 deposit, read_amount(p.deposit_pulse));
  RILO_ASSIGN_OR_RETURN(const u128 unit_price, read_amount(p.unit_price_pulse));
  // Besides refusing empty terms, this keeps max_steps nonzero for the division that follows.
  if (deposit == 0 || unit_price == 0 || p.max_steps == 0) {
    return make_err(StateError::invalid_tx("invalid channel economics"));
  }
  if (unit_price > U128_MAX / p.max_steps) {
    return make_err(StateError::invalid_tx("channel capacity overflow"));
  }
  // The product cannot wrap after the check above. At a unit price of 5 and 100 steps the deposit
  // must be at least 500; a larger one is accepted, and what is not settled returns to the sender
  // at the close.
  if (deposit < unit_price * p.max_steps) {
    return make_err(StateError::invalid_tx("deposit below max_steps * unit_price"));
  }
  RILO_ASSIGN_OR_RETURN(const Hash32 root, read_hex32(p.root_hash_hex));
  // The id depends on the nonce the transaction claims, which is compared with the account only in
  // charge_sender. A wrong nonce is still refused there before anything is written.
  RILO_ASSIGN_OR_RETURN(const Hash32 id, wire::derive_channel_id(j.state().chain_id, p.sender,
                                                                 p.recipient, v.nonce, root));
  const std::string key = wire::to_hex(id);
  if (j.channel(key) != nullptr)
    return make_err(StateError::invalid_tx("channelId already exists"));
  // The first write of the opening, hence placed after the duplicate check. The deposit leaves the
  // sender's balance here and is held by the channel record until a close or refund pays it out.
  RILO_TRY(charge_sender(j, p.sender, v, deposit));
  ChannelState channel;
  channel.channel_id = key;
  channel.sender = p.sender;
  channel.recipient = p.recipient;
  channel.deposit_pulse = deposit;
  // Encoded again from the decoded bytes, so the state holds the form to_hex gives and not the
  // sender's own text.
  channel.root_hash_hex = wire::to_hex(root);
  channel.max_steps = p.max_steps;
  channel.unit_price_pulse = unit_price;
  channel.expires_at = p.expires_at;
  channel.opened_height = v.height;
  j.put_channel(key, channel);
  return {};
}

// The OPEN channel named by a close or refund, and its key.
Result<std::pair<std::string, ChannelState>, StateError> open_channel_of(const ChainState& s,
                                                                         std::string_view id_hex) {
  RILO_ASSIGN_OR_RETURN(const Hash32 id, read_hex32(id_hex));
  // Lookups go through the same encoding that apply_open_channel used for the key, whatever text
  // the payload carries.
  std::string key = wire::to_hex(id);
  const auto found = s.channels.find(key);
  if (found == s.channels.end()) return make_err(StateError::channel_not_found(std::move(key)));
  if (found->second.status != ChannelStatus::Open) {
    return make_err(StateError::channel_not_open());
  }
  // The channel is a copy, so callers can change it freely; nothing reaches the state until they
  // hand it to put_channel.
  return std::pair{std::move(key), found->second};
}

// What the checks of a close before its hash chain establish.
struct CloseTerms {
  std::string key;
  ChannelState channel;
  // The account as it stood before the close; the settlement and the new nonce are both worked out
  // from it.
  AccountState recipient;
  HashChainClaim chain;
};

// The checks of a close that come before its hash chain, in the rule's order.
Result<CloseTerms, StateError> close_terms(const ChainState& s, const wire::CloseChannel& p,
                                           const Verified& v) {
  RILO_ASSIGN_OR_RETURN(auto found, open_channel_of(s, p.channel_id_hex));
  auto& [key, channel] = found;
  RILO_TRY(expect_signer(v, channel.recipient));
  // The lower bound also matters to settle, which divides by the step count.
  if (p.steps < 1 || p.steps > channel.max_steps) {
    return make_err(StateError::invalid_tx("invalid steps count"));
  }
  const AccountState recipient = s.account(channel.recipient);
  RILO_TRY(expect_nonce(recipient, v.nonce));
  RILO_ASSIGN_OR_RETURN(const Hash32 root, read_hex32(channel.root_hash_hex));
  RILO_ASSIGN_OR_RETURN(const Hash32 preimage, read_hex32(p.final_preimage_hex));
  return CloseTerms{std::move(key), std::move(channel), recipient, {root, preimage, p.steps}};
}

// Settled and refund together make up the whole deposit. With unit price 3, 10 steps, deposit 50
// and a recipient balance of 5, settled is 30, refund 20 and credit 35; a fee of 4 then leaves the
// recipient 31.
struct Settlement {
  u128 settled = 0;  // to the recipient
  u128 refund = 0;   // back to the sender
  u128 credit = 0;   // the recipient's balance plus the settlement, before the fee
};

// The check of a close after its hash chain: settlement plus balance must cover the fee.
Result<Settlement, StateError> settle(const CloseTerms& t, u128 fee) {
  const u128 unit_price = t.channel.unit_price_pulse;
  const std::uint32_t steps = t.chain.steps;
  // The pay saturates instead of wrapping and is then capped at the deposit, which keeps the
  // refund below from going under zero. For a channel made by apply_open_channel neither limit is
  // reached, as its deposit covers max_steps.
  const u128 pay = unit_price > U128_MAX / steps ? U128_MAX : unit_price * steps;
  const u128 settled = pay < t.channel.deposit_pulse ? pay : t.channel.deposit_pulse;
  const u128 credit = saturating_add(t.recipient.balance_pulse, settled);
  // The fee may come out of the settlement itself, so a recipient with an empty balance can still
  // close.
  if (credit < fee) return make_err(StateError::insufficient_balance(credit, fee));
  return Settlement{settled, t.channel.deposit_pulse - settled, credit};
}

Checked apply_close_channel(StateJournal& j, const wire::CloseChannel& p, const Verified& v,
                            const HashChainVerifier* chains) {
  RILO_ASSIGN_OR_RETURN(CloseTerms t, close_terms(j.state(), p, v));
  // Stands between close_terms and settle, so a broken chain is reported ahead of a balance too
  // small for the fee. precheck_close relies on this order.
  if (!verify_chain_with(chains, t.chain.root, t.chain.preimage, t.chain.steps)) {
    return make_err(StateError::hashchain_failed());
  }
  RILO_ASSIGN_OR_RETURN(const Settlement paid, settle(t, v.fee));
  // Writes begin here, after the last check. The balance is set from the copy in t, which is
  // current because nothing has been written to this account since it was read.
  j.put_account(t.channel.recipient, {paid.credit - v.fee, t.recipient.nonce + 1});
  // An opening requires sender and recipient to differ, so this credit does not touch the account
  // just written.
  if (paid.refund > 0) j.credit(t.channel.sender, paid.refund);
  t.channel.status = ChannelStatus::Closed;
  t.channel.settled_amount_pulse = paid.settled;
  t.channel.steps_settled = p.steps;
  j.put_channel(t.key, t.channel);
  return {};
}

Checked apply_refund_channel(StateJournal& j, const wire::RefundChannel& p, const Verified& v) {
  RILO_ASSIGN_OR_RETURN(auto found, open_channel_of(j.state(), p.channel_id_hex));
  auto& [key, channel] = found;
  RILO_TRY(expect_signer(v, channel.sender));
  // The expiry moment itself counts as expired: with expires_at 1000, timestamp 999 is refused and
  // 1000 accepted. A close does not look at expires_at, so whichever of the two is applied first
  // decides the channel.
  if (v.timestamp < channel.expires_at) {
    return make_err(StateError::invalid_tx("channel has not expired yet"));
  }
  const AccountState sender = j.account(channel.sender);
  RILO_TRY(expect_nonce(sender, v.nonce));
  // The whole deposit goes back, and the fee may be taken from it: balance 0, deposit 50 and fee 4
  // leave the sender 46.
  const u128 credit = saturating_add(sender.balance_pulse, channel.deposit_pulse);
  if (credit < v.fee) return make_err(StateError::insufficient_balance(credit, v.fee));
  j.put_account(channel.sender, {credit - v.fee, sender.nonce + 1});
  // Leaving the Open status is what stops a second payout, as open_channel_of refuses any other
  // status.
  channel.status = ChannelStatus::Refunded;
  j.put_channel(key, channel);
  return {};
}

Checked apply_branch(StateJournal& j, const wire::TxPayload& payload, const Verified& v,
                     const HashChainVerifier* chains) {
  // The lambda is instantiated once per payload type and discards the branches for the others, so
  // each rule receives its own concrete type. A new payload type needs its own branch here.
  return std::visit(
      [&](const auto& p) -> Checked {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, wire::Transfer>) return apply_transfer(j, p, v);
        if constexpr (std::is_same_v<P, wire::OpenChannel>) return apply_open_channel(j, p, v);
        if constexpr (std::is_same_v<P, wire::CloseChannel>) {
          return apply_close_channel(j, p, v, chains);
        }
        if constexpr (std::is_same_v<P, wire::RefundChannel>) return apply_refund_channel(j, p, v);
      },
      payload);
}

}  // namespace

// Runs the common checks, then the rule for the payload's kind, and counts the burned share once
// both have succeeded. The miner's share is not credited here: it is returned, and the block's
// rule adds up these shares and pays them together with the reward.
Applied StateJournal::apply_tx(const SignedTransaction& tx, std::uint64_t height,
                               std::uint64_t timestamp, const SignatureVerifier* verifier,
                               const HashChainVerifier* chains) {
  RILO_ASSIGN_OR_RETURN(const Verified v, verify_common(state_, tx, height, timestamp, verifier));
  RILO_TRY(apply_branch(*this, tx.payload, v, chains));
  const AppliedTxFees fees = split_fee(v.fee);
  state_.total_burned_pulse = saturating_add(state_.total_burned_pulse, fees.burned_pulse);
  return fees;
}

Applied ChainState::apply_tx(const SignedTransaction& tx, std::uint64_t height,
                             std::uint64_t timestamp, const SignatureVerifier* verifier,
                             const HashChainVerifier* chains) {
  // This journal covers a single transaction, whereas a block runs all of its transactions through
  // one journal so that they stand or fall together.
  StateJournal journal(*this);
  auto fees = journal.apply_tx(tx, height, timestamp, verifier, chains);
  if (fees.ok()) journal.commit();
  return fees;
}

// The same code as apply_tx up to the hash chain; a close neither reads the block height nor
// its timestamp.
Result<ClosePrecheck, StateError> precheck_close(const ChainState& state,
                                                 const SignedTransaction& tx,
                                                 const SignatureVerifier* verifier) {
  const auto* close = std::get_if<wire::CloseChannel>(&tx.payload);
  // Any other kind of transaction gets an empty precheck, before its signature or fee is looked
  // at.
  if (close == nullptr) return ClosePrecheck{};
  RILO_ASSIGN_OR_RETURN(const Verified v, verify_common(state, tx, 0, 0, verifier));
  RILO_ASSIGN_OR_RETURN(const CloseTerms t, close_terms(state, *close, v));
  // Hands out the chain claim unverified, so that the caller can check it separately.
  ClosePrecheck out{t.chain, std::nullopt};
  auto paid = settle(t, v.fee);
  // Not returned as an error, because apply_close_channel would report a failed chain first. The
  // refusal applies once the chain is known to hold.
  if (!paid.ok()) out.refusal_if_chain_holds = std::move(paid).error();
  return out;
}

// Takes the cheap checks first and the signature last. The address comes from the public key and
// not from the payload, which is what lets expect_signer compare it with the party named there.
// The order also decides which error a transaction with several faults gets, so changing it
// changes the reported refusal.
Result<TxSigner, StateError> check_tx_signer(const SignedTransaction& tx,
                                             const SignatureVerifier* verifier) {
  TxSigner out;
  RILO_ASSIGN_OR_RETURN(out.fee, wire::fee_pulse(tx));
  // A fee equal to the base is enough.
  if (out.fee < BASE_TX_FEE_PULSE) return make_err(StateError::fee_below_base(out.fee));
  RILO_ASSIGN_OR_RETURN(const Bytes public_key, read_hex(tx.public_key_hex));
  RILO_ASSIGN_OR_RETURN(const Bytes signature, read_hex(tx.signature_hex));
  // The derivation of wire::signer_address, with its failures reported in this order.
  auto signer = crypto::derive_address_from_pubkey(public_key);
  if (!signer.ok()) return make_err(StateError::invalid_signer());
  out.address = std::move(signer).value();
  RILO_ASSIGN_OR_RETURN(const Bytes message, wire::signing_preimage(tx));
  if (!verify_with(verifier, message, signature, public_key)) {
    return make_err(StateError::invalid_signature());
  }
  return out;
}

}  // namespace rilo::state
