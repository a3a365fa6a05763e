// Misbehaviour points for what a peer sends: frames we cannot read, blocks refused for good
// and transactions refused only after their signature or hash chain was checked (the costly
// part). What an honest peer can send by being behind, on a side branch or a little ahead of
// our clock costs nothing.
#pragma once

#include <cstdint>
#include <string_view>

namespace rilo::p2p {

inline constexpr std::uint32_t UNREADABLE_FRAME_POINTS = 10;
inline constexpr std::uint32_t BAD_LENGTH_POINTS = 20;
inline constexpr std::uint32_t REFUSED_BLOCK_POINTS = 50;
inline constexpr std::uint32_t REFUSED_TX_POINTS = 20;

// Points for a block refused with `refusal` (the acceptance text); 0 unless final.
std::uint32_t block_refusal_points(std::string_view refusal);
// Points for a transaction refused with `refusal` (the admission text); 0 unless the refusal
// came from the signature or hash-chain check.
std::uint32_t tx_refusal_points(std::string_view refusal);

}  // namespace rilo::p2p
