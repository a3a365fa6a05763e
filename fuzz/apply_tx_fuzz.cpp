// Transaction application on a small fixed state: three funded accounts, one open channel
// (sender 1, recipient 2) with a known Keccak hash chain, one closed channel. The first byte
// picks the input form:
//   0    the rest is transaction JSON, applied as read;
//   1-3  the rest chooses each field among known-good and arbitrary values (signer, nonce,
//        kind, addresses, amounts, fee, hashes, steps, block time) and the transaction is
//        signed by a known key (1: its own signer, 2: another key, 3: a damaged signature).
// Properties: a refusal leaves the state equal and byte-identical in its JSON form; an
// accepted transaction advances exactly one nonce by one, moves no more value than the fee
// out of circulation (balances + open deposits + fee = before), cannot be applied twice,
// and a journaled trial gives the same outcome as the direct application.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "rilo/crypto/keys.hpp"
#include "rilo/state/apply_tx.hpp"
#include "rilo/state/chain_state.hpp"
#include "rilo/state/chain_state_json.hpp"
#include "rilo/state/state_journal.hpp"
#include "rilo/testing/hash_chain.hpp"
#include "rilo/testing/keys.hpp"
#include "rilo/wire/decimal.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"
#include "rilo/wire/transaction_json.hpp"

namespace crypto = rilo::crypto;
namespace state = rilo::state;
namespace wire = rilo::wire;
using rilo::Hash32;
using rilo::u128;

namespace {

constexpr std::uint64_t CHAIN = 1;
constexpr std::uint32_t CHAIN_STEPS = 8;
constexpr std::uint64_t CHANNEL_EXPIRY = 1000;
constexpr u128 RILO = 1'000'000'000'000;

struct Fixture {
  std::array<crypto::KeyPair, 3> keys;
  std::vector<Hash32> chain;  // chain[i] = keccak^i(seed); chain.back() is the root
  std::string open_channel;
  std::string closed_channel;
  state::ChainState state{CHAIN};
  std::string state_json;
};

Fixture make_fixture() {
  Fixture f;
  for (std::uint8_t i = 0; i < f.keys.size(); ++i) f.keys[i] = rilo::testing::test_key(i);
  f.chain = rilo::testing::TestHashChain(CHAIN_STEPS).element;

  state::ChainState& s = f.state;
  s.height = 5;
  s.tip_hash = std::string(64, 'a');
  s.accounts[f.keys[0].address] = {10 * RILO, 0};
  s.accounts[f.keys[1].address] = {RILO / 1000, 3};
  s.accounts[f.keys[2].address] = {1, 1};
  auto channel = [&](std::uint64_t nonce, state::ChannelStatus status) {
    auto id =
        wire::derive_channel_id(CHAIN, f.keys[0].address, f.keys[1].address, nonce, f.chain.back());
    FUZZ_CHECK(id.ok());
    state::ChannelState c;
    c.channel_id = wire::to_hex(*id);
    c.sender = f.keys[0].address;
    c.recipient = f.keys[1].address;
    c.deposit_pulse = 8000;
    c.root_hash_hex = wire::to_hex(f.chain.back());
    c.max_steps = CHAIN_STEPS;
    c.unit_price_pulse = 1000;
    c.expires_at = CHANNEL_EXPIRY;
    c.status = status;
    c.opened_height = 2;
    s.channels[c.channel_id] = c;
    return c.channel_id;
  };
  f.open_channel = channel(100, state::ChannelStatus::Open);
  f.closed_channel = channel(101, state::ChannelStatus::Closed);
  f.state_json = state::to_json(s);
  return f;
}

const Fixture& fixture() {
  static const Fixture f = make_fixture();
  return f;
}

// Balances plus the deposits still locked in open channels.
u128 circulating(const state::ChainState& s) {
  u128 total = 0;
  for (const auto& [address, account] : s.accounts) total += account.balance_pulse;
  for (const auto& [id, channel] : s.channels)
    if (channel.status == state::ChannelStatus::Open) total += channel.deposit_pulse;
  return total;
}

std::string address(FuzzedDataProvider& in) {
  const Fixture& f = fixture();
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
    case 1:
    case 2:
      return f.keys[in.ConsumeIntegralInRange<std::size_t>(0, 2)].address;
    default:
      return in.ConsumeRandomLengthString(70);
  }
}

std::string amount(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0:
      return wire::format_u128(in.ConsumeIntegralInRange<std::uint64_t>(0, 20000));
    case 1:
      return wire::format_u128(in.ConsumeIntegral<std::uint64_t>());
    case 2:
      return wire::format_u128(~u128{0} - in.ConsumeIntegralInRange<std::uint64_t>(0, 3));
    case 3:
      return wire::format_u128(state::BASE_TX_FEE_PULSE +
                               in.ConsumeIntegralInRange<std::int64_t>(-1, 1));
    default:
      return in.ConsumeRandomLengthString(45);
  }
}

// Mostly a fee that passes the base-fee check, so that the later checks are reached.
std::string fee(FuzzedDataProvider& in) {
  if (in.ConsumeIntegralInRange(0, 3) == 0) return amount(in);
  return wire::format_u128(state::BASE_TX_FEE_PULSE + in.ConsumeIntegralInRange(0, 3));
}

std::string hash_hex(FuzzedDataProvider& in) {
  const Fixture& f = fixture();
  switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0:
      return f.open_channel;
    case 1:
      return f.closed_channel;
    case 2:
      return wire::to_hex(f.chain[in.ConsumeIntegralInRange<std::size_t>(0, CHAIN_STEPS)]);
    case 3: {
      Hash32 h{};
      const auto bytes = in.ConsumeBytes<std::uint8_t>(32);
      std::copy(bytes.begin(), bytes.end(), h.begin());
      return wire::to_hex(h);
    }
    default:
      return in.ConsumeRandomLengthString(70);
  }
}

wire::TxPayload payload(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: {
      wire::Transfer t{address(in), address(in), amount(in), fee(in)};
      return t;
    }
    case 1: {
      wire::OpenChannel o;
      o.sender = address(in);
      o.recipient = address(in);
      o.deposit_pulse = amount(in);
      o.root_hash_hex = hash_hex(in);
      o.max_steps = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::uint32_t>(0, 10)
                                     : in.ConsumeIntegral<std::uint32_t>();
      o.unit_price_pulse = amount(in);
      o.expires_at = in.ConsumeIntegral<std::uint64_t>();
      o.fee_pulse = fee(in);
      return o;
    }
    case 2: {
      wire::CloseChannel c;
      c.channel_id_hex = hash_hex(in);
      c.final_preimage_hex = hash_hex(in);
      // Steps stay small: a hash chain is checked in time linear in its length.
      c.steps = in.ConsumeIntegralInRange<std::uint32_t>(0, CHAIN_STEPS + 2);
      c.fee_pulse = fee(in);
      return c;
    }
    default:
      return wire::RefundChannel{hash_hex(in), fee(in)};
  }
}

wire::SignedTransaction structured(FuzzedDataProvider& in, int mode) {
  const Fixture& f = fixture();
  const std::size_t signer = in.ConsumeIntegralInRange<std::size_t>(0, 2);
  wire::SignedTransaction tx;
  tx.chain_id =
      in.ConsumeIntegralInRange<int>(0, 7) == 0 ? in.ConsumeIntegral<std::uint64_t>() : CHAIN;
  // Mostly the signer's next nonce.
  const std::uint64_t next = f.state.get_nonce(f.keys[signer].address);
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
      tx.nonce = in.ConsumeIntegral<std::uint64_t>();
      break;
    case 1:
      tx.nonce = next + 1;
      break;
    default:
      tx.nonce = next;
  }
  tx.payload = payload(in);
  tx.public_key_hex = wire::to_hex(f.keys[signer].public_key);
  const auto message = wire::signing_preimage(tx);
  const crypto::KeyPair& signing_key = mode == 2 ? f.keys[(signer + 1) % 3] : f.keys[signer];
  if (message) {
    auto signature = crypto::sign_message(*message, signing_key.secret_key);
    FUZZ_CHECK(signature.ok());
    if (mode == 3) (*signature)[in.ConsumeIntegralInRange<std::size_t>(0, 3308)] ^= 0x40;
    tx.signature_hex = wire::to_hex(*signature);
  } else {
    tx.signature_hex = in.ConsumeRandomLengthString(40);
  }
  return tx;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)fixture();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Fixture& f = fixture();
  FuzzedDataProvider in(data, size);
  const int mode = in.ConsumeIntegralInRange(0, 3);
  const std::uint64_t height = f.state.height + 1;
  wire::SignedTransaction tx;
  std::uint64_t timestamp = CHANNEL_EXPIRY;
  if (mode == 0) {
    auto read = wire::transaction_from_json(in.ConsumeRemainingBytesAsString());
    if (!read) return 0;
    tx = std::move(*read);
  } else {
    switch (in.ConsumeIntegralInRange(0, 2)) {
      case 0:
        timestamp = CHANNEL_EXPIRY - 1;  // the channel cannot be refunded yet
        break;
      case 1:
        break;
      default:
        timestamp = in.ConsumeIntegral<std::uint64_t>();
    }
    tx = structured(in, mode);
  }

  state::ChainState s = f.state;
  auto applied = s.apply_tx(tx, height, timestamp);

  state::ChainState trial = f.state;
  {
    state::StateJournal journal(trial);
    auto journaled = journal.apply_tx(tx, height, timestamp);
    FUZZ_CHECK(journaled.ok() == applied.ok());
    if (applied) {
      FUZZ_CHECK(*journaled == *applied);
      journal.commit();
    } else {
      FUZZ_CHECK(journaled.error() == applied.error());
    }
  }
  FUZZ_CHECK(trial == s);

  if (!applied) {
    FUZZ_CHECK(!applied.error().display().empty());
    FUZZ_CHECK(s == f.state);
    FUZZ_CHECK(state::to_json(s) == f.state_json);
    return 0;
  }

  std::size_t advanced = 0;
  for (const auto& [addr, account] : s.accounts) {
    const std::uint64_t before = f.state.get_nonce(addr);
    if (account.nonce != before) {
      FUZZ_CHECK(account.nonce == before + 1);
      ++advanced;
    }
  }
  FUZZ_CHECK(advanced == 1);
  FUZZ_CHECK(s.total_burned_pulse == f.state.total_burned_pulse + applied->burned_pulse);
  FUZZ_CHECK(circulating(s) + applied->burned_pulse + applied->miner_fee_pulse ==
             circulating(f.state));

  const state::ChainState after = s;
  const std::string after_json = state::to_json(s);
  FUZZ_CHECK(!s.apply_tx(tx, height, timestamp).ok());
  FUZZ_CHECK(s == after && state::to_json(s) == after_json);
  auto reread = state::chain_state_from_json(after_json);
  FUZZ_CHECK(reread.ok() && *reread == after);
  return 0;
}
