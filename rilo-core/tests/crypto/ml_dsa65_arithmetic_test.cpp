// The arithmetic under ML-DSA-65, against definitions rather than against itself: NTT products
// equal schoolbook negacyclic products, the rounding functions split and recover values as
// their lemmas say, and the decoders refuse every malformed hint and secret-key layout. The
// AVX2 kernels are checked against the portable ones on random and edge inputs (every value
// in [0, Q) for the rounding kernels).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "../../src/crypto/ml_dsa65_avx2.hpp"
#include "../../src/crypto/ml_dsa65_ntt.hpp"
#include "../../src/crypto/ml_dsa65_packing.hpp"
#include "../../src/crypto/ml_dsa65_rounding.hpp"
#include "../../src/crypto/ml_dsa65_sampling.hpp"
#include "ml_dsa65_backend_param.hpp"

namespace rilo::crypto::mldsa {
namespace {

using ml_dsa65::PerBackend;

std::int64_t mod_q(std::int64_t x) {
  return ((x % Q) + Q) % Q;
}

Poly random_poly(std::mt19937& rng, std::int32_t bound) {
  std::uniform_int_distribution<std::int32_t> d(-bound, bound);
  Poly p;
  for (auto& x : p.c) x = d(rng);
  return p;
}

Poly schoolbook(const Poly& a, const Poly& b) {
  std::int64_t acc[N] = {};
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t j = 0; j < N; ++j) {
      const std::int64_t prod = mod_q(std::int64_t{a.c[i]} * b.c[j]);
      if (i + j < N)
        acc[i + j] += prod;
      else
        acc[i + j - N] -= prod;  // X^256 = -1
    }
  }
  Poly r;
  for (std::size_t i = 0; i < N; ++i) r.c[i] = static_cast<std::int32_t>(mod_q(acc[i]));
  return r;
}

using MlDsaArithmetic = PerBackend;

TEST_P(MlDsaArithmetic, NttProductIsNegacyclicProduct) {
  std::mt19937 rng(7);
  for (int round = 0; round < 6; ++round) {
    Poly a = random_poly(rng, Q - 1);
    Poly b = random_poly(rng, Q - 1);
    if (round == 0) {  // extreme inputs
      for (auto& x : a.c) x = Q - 1;
      for (std::size_t i = 0; i < N; ++i) b.c[i] = (i % 2 != 0) ? Q - 1 : -(Q - 1);
    }
    const Poly expected = schoolbook(a, b);
    ntt(a);
    ntt(b);
    Poly r;
    poly_pointwise(r, a, b);
    inv_ntt_to_montgomery(r);
    poly_freeze(r);
    EXPECT_EQ(std::memcmp(r.c, expected.c, sizeof r.c), 0) << "round " << round;
  }
}

TEST_P(MlDsaArithmetic, MatrixProductMatchesRowSums) {
  std::mt19937 rng(11);
  Matrix a;
  PolyVecL v;
  for (auto& row : a)
    for (auto& p : row.p) p = random_poly(rng, Q - 1);
  for (auto& p : v.p) {
    p = random_poly(rng, Q - 1);
    ntt(p);  // NTT outputs are the largest inputs the product sees (|x| < 9Q)
  }
  PolyVecK t;
  matrix_mul(t, a, v);
  for (std::size_t row = 0; row < K; ++row) {
    for (std::size_t i = 0; i < N; ++i) {
      std::int64_t sum = 0;
      for (std::size_t col = 0; col < L; ++col)
        sum += mod_q(std::int64_t{a[row].p[col].c[i]} * v.p[col].c[i]);
      // t = sum * 2^-32: multiply back by 2^32
      ASSERT_EQ(mod_q(std::int64_t{t.p[row].c[i]} * MONT), mod_q(sum)) << row << "," << i;
      ASSERT_LT(std::abs(t.p[row].c[i]), Q);
    }
  }
}

TEST_P(MlDsaArithmetic, InverseNttToleratesItsInputBound) {
  // Inputs up to 4Q in magnitude: the result must still be exact (and UBSan sees no overflow).
  std::mt19937 rng(3);
  Poly big = random_poly(rng, 4 * Q - 1);
  for (std::size_t i = 0; i < N; i += 2) big.c[i] = 4 * Q - 1;
  Poly reduced = big;
  poly_freeze(reduced);
  inv_ntt_to_montgomery(big);
  inv_ntt_to_montgomery(reduced);
  for (std::size_t i = 0; i < N; ++i) {
    ASSERT_LT(std::abs(big.c[i]), Q);
    ASSERT_EQ(mod_q(big.c[i]), mod_q(reduced.c[i]));
  }
}

RILO_ML_DSA_PER_BACKEND(MlDsaArithmetic);

// Random polynomials and the edge cases of a bound: all +-(bound), alternating signs, zero.
std::vector<Poly> kernel_inputs(std::mt19937& rng, std::int32_t bound) {
  std::vector<Poly> inputs;
  for (int i = 0; i < 10; ++i) inputs.push_back(random_poly(rng, bound));
  Poly high, low, mixed, zero{};
  for (std::size_t i = 0; i < N; ++i) {
    high.c[i] = bound;
    low.c[i] = -bound;
    mixed.c[i] = i % 2 == 0 ? bound : -bound;
  }
  for (const Poly& p : {high, low, mixed, zero}) inputs.push_back(p);
  return inputs;
}

TEST(MlDsaBackends, KernelsAgreeBitForBit) {
  if (!ml_dsa65::backend_available(ml_dsa65::Backend::Avx2)) GTEST_SKIP() << "no AVX2";
  std::mt19937 rng(13);
  for (const Poly& x : kernel_inputs(rng, Q - 1)) {
    Poly p = x, v = x;
    portable::ntt(p);
    avx2::ntt(v);
    ASSERT_EQ(std::memcmp(p.c, v.c, sizeof p.c), 0);
  }
  // The inverse transform computes in another representation: equal modulo Q, |v| < Q.
  for (const Poly& x : kernel_inputs(rng, 4 * Q - 1)) {
    Poly p = x, v = x;
    portable::inv_ntt_to_montgomery(p);
    avx2::inv_ntt_to_montgomery(v);
    for (std::size_t i = 0; i < N; ++i) {
      ASSERT_EQ(mod_q(p.c[i]), mod_q(v.c[i])) << i;
      ASSERT_LT(std::abs(v.c[i]), Q) << i;
    }
  }
  // Rejection sampling over streams with many rejected candidates (0x7fffff >= Q for the
  // uniform sampler, nibbles 9..15 for the bounded one), into partly filled polynomials and
  // from buffers of many lengths, most not a whole number of vector steps.
  struct Sampler {
    std::size_t (*portable)(std::int32_t*, std::size_t, const std::uint8_t*, std::size_t);
    std::size_t (*avx2)(std::int32_t*, std::size_t, const std::uint8_t*, std::size_t);
    std::uint8_t rejected;
    std::size_t candidate_bytes;  // the stream length must be a multiple of this
  };
  const Sampler samplers[] = {{take_uniform, avx2::take_uniform, 0xff, 3},
                              {take_bounded, avx2::take_bounded, 0xfa, 1}};
  std::uniform_int_distribution<int> byte(0, 255);
  for (const Sampler& s : samplers) {
    for (int round = 0; round < 50; ++round) {
      std::uint8_t buf[UNIFORM_FIRST_BYTES];
      for (auto& b : buf)
        b = round % 2 == 0 && byte(rng) < 64 ? s.rejected : static_cast<std::uint8_t>(byte(rng));
      Poly p{}, v{};
      const std::size_t start = static_cast<std::size_t>(round);  // partly filled already
      std::size_t len = sizeof buf / static_cast<std::size_t>(1 + round % 5) -
                        static_cast<std::size_t>(round % 7);
      len -= len % s.candidate_bytes;
      const std::size_t np = s.portable(p.c, start, buf, len);
      const std::size_t nv = s.avx2(v.c, start, buf, len);
      ASSERT_EQ(np, nv) << "round " << round;
      // Past the fill level the vector kernels may leave scratch values.
      ASSERT_EQ(std::memcmp(p.c, v.c, np * sizeof p.c[0]), 0) << "round " << round;
    }
  }
}

// Runs f with each back end selected (the automatic choice restored afterwards) and returns
// the portable and the AVX2 result.
template <typename F>
auto on_both_backends(F f) {
  const ml_dsa65::Backend saved = ml_dsa65::active_backend();
  ml_dsa65::select_backend(ml_dsa65::Backend::Portable);
  auto portable_result = f();
  ml_dsa65::select_backend(ml_dsa65::Backend::Avx2);
  auto avx2_result = f();
  ml_dsa65::select_backend(saved);
  return std::pair(std::move(portable_result), std::move(avx2_result));
}

// The outputs of the rounding kernels for one polynomial a in [0, Q) and a second one b.
struct RoundingOutputs {
  Poly polys[8];  // decompose (2), power2round (2), hint, use_hint with it, with all, with none
  unsigned hints = 0;
  bool operator==(const RoundingOutputs& o) const {
    return std::memcmp(polys, o.polys, sizeof polys) == 0 && hints == o.hints;
  }
};

RoundingOutputs rounding_outputs(const Poly& a, const Poly& b) {
  RoundingOutputs out{};
  Poly* p = out.polys;
  poly_decompose(p[0], p[1], a);
  poly_power2round(p[2], p[3], a);
  out.hints = poly_make_hint(p[4], a, b);
  poly_use_hint(p[5], a, p[4]);
  Poly all_hints;
  for (auto& x : all_hints.c) x = 1;
  poly_use_hint(p[6], a, all_hints);
  const Poly no_hints{};
  poly_use_hint(p[7], a, no_hints);
  return out;
}

TEST(MlDsaBackends, RoundingKernelsAgreeOnEveryValue) {
  if (!ml_dsa65::backend_available(ml_dsa65::Backend::Avx2)) GTEST_SKIP() << "no AVX2";
  std::mt19937 rng(17);
  std::uniform_int_distribution<std::int32_t> near(-2 * GAMMA2, 2 * GAMMA2);
  for (std::int32_t first = 0; first < Q; first += N) {
    Poly a, b;
    for (std::size_t i = 0; i < N; ++i) {
      a.c[i] = std::min<std::int32_t>(first + static_cast<std::int32_t>(i), Q - 1);
      b.c[i] = static_cast<std::int32_t>(mod_q(std::int64_t{a.c[i]} + near(rng)));
    }
    const auto [p, v] = on_both_backends([&] { return rounding_outputs(a, b); });
    ASSERT_TRUE(p == v) << "block from " << first;
  }
}

TEST(MlDsaBackends, ReductionsAndNormCheckAgree) {
  if (!ml_dsa65::backend_available(ml_dsa65::Backend::Avx2)) GTEST_SKIP() << "no AVX2";
  std::mt19937 rng(19);
  // reduce32 accepts |a| < 2^31 - 2^22; the norm check sees reduced values.
  for (const Poly& x : kernel_inputs(rng, (1 << 30) + Q)) {
    const auto [p, v] = on_both_backends([&] {
      std::array<Poly, 5> out{x, x};  // reduced, frozen, frozen in the fused split, high, low
      poly_reduce(out[0]);
      poly_freeze(out[1]);
      out[2] = x;
      poly_freeze_decompose(out[3], out[4], out[2]);
      return out;
    });
    ASSERT_EQ(std::memcmp(&p, &v, sizeof p), 0);
    Poly high, low;
    poly_decompose(high, low, p[1]);
    ASSERT_EQ(std::memcmp(&p[1], &p[2], sizeof high), 0);
    ASSERT_EQ(std::memcmp(&high, &p[3], sizeof high), 0);
    ASSERT_EQ(std::memcmp(&low, &p[4], sizeof low), 0);
  }
  const std::int32_t bounds[] = {GAMMA1 - BETA, GAMMA2 - BETA, GAMMA2};
  for (const std::int32_t bound : bounds) {
    for (const std::int32_t edge : {bound - 1, bound, -(bound - 1), -bound}) {
      for (const std::size_t at : {std::size_t{0}, std::size_t{133}, N - 1}) {
        Poly x = random_poly(rng, bound - 1);
        x.c[at] = edge;
        const auto [p, v] = on_both_backends([&] { return poly_norm_below(x, bound); });
        ASSERT_EQ(p, v) << bound << " " << edge << " " << at;
        ASSERT_EQ(v, edge > -bound && edge < bound);
      }
    }
  }
}

TEST(MlDsaBackends, DecodersAgree) {
  if (!ml_dsa65::backend_available(ml_dsa65::Backend::Avx2)) GTEST_SKIP() << "no AVX2";
  std::mt19937 rng(23);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 12; ++round) {
    // Exact-size heap buffers, so that a read past the end is caught by the sanitizers.
    auto input = [&](std::size_t size) {
      std::vector<std::uint8_t> v(size);
      for (auto& b : v)
        b = static_cast<std::uint8_t>(round == 0 ? 0xff : round == 1 ? 0 : byte(rng));
      return v;
    };
    const auto pk = input(PUBLIC_KEY_BYTES);
    auto sk = input(SECRET_KEY_BYTES);
    if (round % 3 == 2) {  // nibbles of s1, s2 in range, so that decoding succeeds
      for (std::size_t i = 2 * SEED_BYTES + TR_BYTES; i < SECRET_KEY_BYTES - K * T0_POLY_BYTES; ++i)
        sk[i] = static_cast<std::uint8_t>((sk[i] & 0x0f) % 9 | ((sk[i] >> 4) % 9) << 4);
    }
    const auto sig = input(SIGNATURE_BYTES);
    const auto z_bytes = input(Z_POLY_BYTES);
    const auto [p, v] = on_both_backends([&] {
      auto pk_parts = std::make_unique<PublicKeyParts>();
      auto sk_parts = std::make_unique<SecretKeyParts>();
      auto sig_parts = std::make_unique<SignatureParts>();
      pk_decode(*pk_parts, pk.data());
      const bool sk_ok = sk_decode(*sk_parts, sk.data());
      sig_decode(*sig_parts, sig.data());
      Poly z;
      z_unpack(z, z_bytes.data());
      return std::tuple(std::move(pk_parts), std::move(sk_parts), sk_ok, std::move(sig_parts), z);
    });
    const auto& [ppk, psk, pok, psig, pz] = p;
    const auto& [vpk, vsk, vok, vsig, vz] = v;
    EXPECT_EQ(std::memcmp(ppk.get(), vpk.get(), sizeof *ppk), 0) << round;
    EXPECT_EQ(pok, vok) << round;
    EXPECT_EQ(pok, round % 3 == 2 || round == 1) << round;
    EXPECT_EQ(std::memcmp(psk.get(), vsk.get(), sizeof *psk), 0) << round;
    EXPECT_EQ(std::memcmp(&psig->z, &vsig->z, sizeof psig->z), 0) << round;
    EXPECT_EQ(std::memcmp(&pz, &vz, sizeof pz), 0) << round;
  }
}

TEST(MlDsaBackends, EncodersAgree) {
  if (!ml_dsa65::backend_available(ml_dsa65::Backend::Avx2)) GTEST_SKIP() << "no AVX2";
  std::mt19937 rng(29);
  // Coefficients over each encoding's whole range, the first and last at its ends.
  auto fill = [&](Poly& p, std::int32_t low, std::int32_t high) {
    std::uniform_int_distribution<std::int32_t> d(low, high);
    for (auto& x : p.c) x = d(rng);
    p.c[0] = low;
    p.c[N - 1] = high;
  };
  for (int round = 0; round < 8; ++round) {
    const std::uint8_t rho[SEED_BYTES] = {static_cast<std::uint8_t>(round)};
    PolyVecK t1;
    for (auto& p : t1.p) fill(p, 0, 1023);
    auto sk = std::make_unique<SecretKeyParts>();
    for (auto& p : sk->s1.p) fill(p, -ETA, ETA);
    for (auto& p : sk->s2.p) fill(p, -ETA, ETA);
    for (auto& p : sk->t0.p) fill(p, -(1 << 12) + 1, 1 << 12);
    PolyVecL z;
    for (auto& p : z.p) fill(p, -GAMMA1 + 1, GAMMA1);
    PolyVecK hint{};
    hint.p[round % K].c[round] = 1;
    const std::uint8_t ctilde[CTILDE_BYTES] = {7};
    const auto [p, v] = on_both_backends([&] {
      // Exact-size heap buffers, so that a write past the end is caught by the sanitizers.
      std::vector<std::uint8_t> pk(PUBLIC_KEY_BYTES), sk_bytes(SECRET_KEY_BYTES),
          sig(SIGNATURE_BYTES);
      pk_encode(pk.data(), rho, t1);
      sk_encode(sk_bytes.data(), *sk);
      sig_encode(sig.data(), ctilde, z, hint);
      return std::tuple(pk, sk_bytes, sig);
    });
    EXPECT_TRUE(std::get<0>(p) == std::get<0>(v)) << round;
    EXPECT_TRUE(std::get<1>(p) == std::get<1>(v)) << round;
    EXPECT_TRUE(std::get<2>(p) == std::get<2>(v)) << round;
  }
}

TEST(MlDsaRounding, SplitsEveryValue) {
  for (std::int32_t r = 0; r < Q; ++r) {
    const Split p = power2round(r);
    ASSERT_EQ((p.high << D) + p.low, r);
    ASSERT_TRUE(p.low > -(1 << (D - 1)) && p.low <= (1 << (D - 1))) << r;
    const Split s = decompose(r);
    ASSERT_TRUE(s.high >= 0 && s.high <= 15) << r;
    ASSERT_EQ(mod_q(std::int64_t{s.high} * 2 * GAMMA2 + s.low), r);
    ASSERT_TRUE(s.low >= -GAMMA2 && s.low <= GAMMA2) << r;
  }
}

TEST(MlDsaRounding, HintRecoversHighBitsOfSum) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<std::int32_t> any(0, Q - 1);
  std::uniform_int_distribution<std::int32_t> small(-GAMMA2, GAMMA2);
  for (int i = 0; i < 200000; ++i) {
    const std::int32_t r = i < 64 ? Q - 1 - i : any(rng);
    const std::int32_t z = small(rng);
    const auto sum = static_cast<std::int32_t>(mod_q(std::int64_t{r} + z));
    const bool hint = high_bits(r) != high_bits(sum);
    ASSERT_EQ(use_hint(hint, r), high_bits(sum)) << r << " " << z;
  }
}

// A signature layout with the given hint bytes (the rest zero).
bool hint_bytes_accepted(const std::uint8_t (&hint)[HINT_BYTES]) {
  std::uint8_t sig[SIGNATURE_BYTES] = {};
  std::memcpy(sig + SIGNATURE_BYTES - HINT_BYTES, hint, HINT_BYTES);
  SignatureParts parts;
  return sig_decode(parts, sig);
}

TEST(MlDsaPacking, HintDecodingRules) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::size_t, std::uint8_t>> bytes;  // (offset, value)
    bool accepted;
  };
  const Case cases[] = {
      {"no hints", {}, true},
      {"two hints in poly 0, counts carried",
       {{0, 3}, {1, 9}, {55, 2}, {56, 2}, {57, 2}, {58, 2}, {59, 2}, {60, 2}},
       true},
      {"positions not increasing",
       {{0, 9}, {1, 3}, {55, 2}, {56, 2}, {57, 2}, {58, 2}, {59, 2}, {60, 2}},
       false},
      {"repeated position",
       {{0, 3}, {1, 3}, {55, 2}, {56, 2}, {57, 2}, {58, 2}, {59, 2}, {60, 2}},
       false},
      {"decreasing count", {{0, 3}, {55, 1}}, false},
      {"count above omega", {{55, 56}}, false},
      {"unused slot not zero", {{5, 1}}, false},
      {"positions may restart in the next polynomial",
       {{0, 9}, {1, 3}, {55, 1}, {56, 2}, {57, 2}, {58, 2}, {59, 2}, {60, 2}},
       true},
  };
  for (const Case& c : cases) {
    std::uint8_t hint[HINT_BYTES] = {};
    for (const auto& [offset, value] : c.bytes) hint[offset] = value;
    EXPECT_EQ(hint_bytes_accepted(hint), c.accepted) << c.what;
  }
}

TEST(MlDsaPacking, SecretKeyRoundTripAndRangeCheck) {
  std::mt19937 rng(9);
  SecretKeyParts sk{};
  for (auto& p : sk.s1.p) p = random_poly(rng, ETA);
  for (auto& p : sk.s2.p) p = random_poly(rng, ETA);
  for (auto& p : sk.t0.p) {
    p = random_poly(rng, (1 << 12) - 1);
    p.c[0] = 1 << 12;
  }
  std::uint8_t bytes[SECRET_KEY_BYTES];
  sk_encode(bytes, sk);
  SecretKeyParts back;
  ASSERT_TRUE(sk_decode(back, bytes));
  EXPECT_EQ(std::memcmp(&back.s1, &sk.s1, sizeof sk.s1), 0);
  EXPECT_EQ(std::memcmp(&back.t0, &sk.t0, sizeof sk.t0), 0);
  // A nibble of 9 (s = -5) in s2 cannot come from key generation.
  bytes[SECRET_KEY_BYTES - K * T0_POLY_BYTES - 1] = 0x90;
  EXPECT_FALSE(sk_decode(back, bytes));
}

}  // namespace
}  // namespace rilo::crypto::mldsa
