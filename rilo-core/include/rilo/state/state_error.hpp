// StateError: the closed set of refusals of every state transition (transactions
// and blocks), with fixed display texts ({} is the carried value in decimal, or the text):
//   Wire                 "wire error: {wire.display()}"
//   WrongChainId         "wrong chain_id: expected {expected}, got {got}"
//   FeeBelowBase         "fee {fee} below BASE_TX_FEE_PULSE"
//   InvalidSigner        "invalid public key or signer address mismatch"
//   InvalidSignature     "invalid ML-DSA-65 signature"
//   InvalidNonce         "invalid nonce: expected {expected}, got {got}"
//   InsufficientBalance  "insufficient balance: have {have}, need {need}"
//   InvalidTx            "invalid transaction parameters: {message}"
//   ChannelNotFound      "channel not found: {message}"   (message is the channel id)
//   ChannelNotOpen       "channel is not OPEN"
//   HashchainFailed      "hashchain verification failed"
//   BlockValidation      "block validation error: {message}"
// In WrongChainId and InvalidNonce `expected` is what the state expects and `got`
// what the transaction carried. A WireError converts into the Wire case.
#pragma once

#include <cstdint>
#include <string>

#include "rilo/common/types.hpp"
#include "rilo/wire/wire_error.hpp"

namespace rilo::state {

struct StateError {
  enum class Kind {
    Wire,
    WrongChainId,
    FeeBelowBase,
    InvalidSigner,
    InvalidSignature,
    InvalidNonce,
    InsufficientBalance,
    InvalidTx,
    ChannelNotFound,
    ChannelNotOpen,
    HashchainFailed,
    BlockValidation,
  };

  Kind kind = Kind::InvalidTx;
  wire::WireError wire;        // Wire
  std::uint64_t expected = 0;  // WrongChainId, InvalidNonce
  std::uint64_t got = 0;       // WrongChainId, InvalidNonce
  u128 fee = 0;                // FeeBelowBase
  u128 have = 0;               // InsufficientBalance
  u128 need = 0;               // InsufficientBalance
  std::string message;         // InvalidTx, ChannelNotFound (the id), BlockValidation

  StateError() = default;
  StateError(wire::WireError e) : kind(Kind::Wire), wire(std::move(e)) {}  // NOLINT: conversion

  static StateError wrong_chain_id(std::uint64_t expected, std::uint64_t got);
  static StateError fee_below_base(u128 fee);
  static StateError invalid_signer() { return of(Kind::InvalidSigner); }
  static StateError invalid_signature() { return of(Kind::InvalidSignature); }
  static StateError invalid_nonce(std::uint64_t expected, std::uint64_t got);
  static StateError insufficient_balance(u128 have, u128 need);
  static StateError invalid_tx(std::string message) {
    return of(Kind::InvalidTx, std::move(message));
  }
  static StateError channel_not_found(std::string id) {
    return of(Kind::ChannelNotFound, std::move(id));
  }
  static StateError channel_not_open() { return of(Kind::ChannelNotOpen); }
  static StateError hashchain_failed() { return of(Kind::HashchainFailed); }
  static StateError block_validation(std::string message) {
    return of(Kind::BlockValidation, std::move(message));
  }

  std::string display() const;
  bool operator==(const StateError&) const = default;

 private:
  static StateError of(Kind k, std::string message = {}) {
    StateError e;
    e.kind = k;
    e.message = std::move(message);
    return e;
  }
};

}  // namespace rilo::state
