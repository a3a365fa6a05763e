// SHA3-256 and SHAKE128 against OpenSSL's EVP implementation in the same run. The OpenSSL side
// reuses one fetched digest and one context, its cheapest way of hashing many short texts; for
// short texts its one-call EVP_Digest, which sets both up per call, is measured as well.
// "ticks" is the TSC count per call. The four-way permutation has its own program.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <vector>

#include "rilo/crypto/keccak.hpp"
#include "tsc_ticks.hpp"

namespace {

using rilo::Bytes;

constexpr std::size_t SHAKE_INPUT = 34;    // seed and two indices, as in matrix expansion
constexpr std::size_t SHAKE_OUTPUT = 840;  // five SHAKE128 blocks

Bytes message(std::size_t n) {
  Bytes m(n);
  for (std::size_t i = 0; i < n; ++i) m[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return m;
}

// Runs body once per iteration and reports throughput and TSC ticks per call.
template <typename Body>
void measure(benchmark::State& state, std::size_t bytes, Body&& body) {
  state.counters["ticks/B"] = count_ticks(state, bytes, body) / static_cast<double>(bytes);
}

class OpensslDigest {
 public:
  explicit OpensslDigest(const char* name)
      : md_(EVP_MD_fetch(nullptr, name, nullptr)), ctx_(EVP_MD_CTX_new()) {}
  ~OpensslDigest() {
    EVP_MD_CTX_free(ctx_);
    EVP_MD_free(md_);
  }
  OpensslDigest(const OpensslDigest&) = delete;
  OpensslDigest& operator=(const OpensslDigest&) = delete;

  void digest(const Bytes& in, std::uint8_t* out) {
    EVP_DigestInit_ex2(ctx_, md_, nullptr);
    EVP_DigestUpdate(ctx_, in.data(), in.size());
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx_, out, &len);
  }
  void xof(const Bytes& in, std::uint8_t* out, std::size_t n) {
    EVP_DigestInit_ex2(ctx_, md_, nullptr);
    EVP_DigestUpdate(ctx_, in.data(), in.size());
    EVP_DigestFinalXOF(ctx_, out, n);
  }

 private:
  EVP_MD* md_;
  EVP_MD_CTX* ctx_;
};

void BM_Sha3_256(benchmark::State& state) {
  const Bytes m = message(static_cast<std::size_t>(state.range(0)));
  measure(state, m.size(), [&] { benchmark::DoNotOptimize(rilo::crypto::sha3_256(m)); });
}

void BM_Sha3_256_OpenSSL(benchmark::State& state) {
  const Bytes m = message(static_cast<std::size_t>(state.range(0)));
  OpensslDigest openssl("SHA3-256");
  std::uint8_t out[32];
  measure(state, m.size(), [&] {
    openssl.digest(m, out);
    benchmark::DoNotOptimize(out);
  });
}

void BM_Sha3_256_OpenSSL_OneCall(benchmark::State& state) {
  const Bytes m = message(static_cast<std::size_t>(state.range(0)));
  std::uint8_t out[32];
  measure(state, m.size(), [&] {
    unsigned int len = 0;
    EVP_Digest(m.data(), m.size(), out, &len, EVP_sha3_256(), nullptr);
    benchmark::DoNotOptimize(out);
  });
}

void BM_Shake128_840(benchmark::State& state) {
  const Bytes m = message(SHAKE_INPUT);
  std::uint8_t out[SHAKE_OUTPUT];
  measure(state, SHAKE_OUTPUT, [&] {
    rilo::crypto::shake128(m, out);
    benchmark::DoNotOptimize(out);
  });
}

void BM_Shake128_840_OpenSSL(benchmark::State& state) {
  const Bytes m = message(SHAKE_INPUT);
  OpensslDigest openssl("SHAKE128");
  std::uint8_t out[SHAKE_OUTPUT];
  measure(state, SHAKE_OUTPUT, [&] {
    openssl.xof(m, out, SHAKE_OUTPUT);
    benchmark::DoNotOptimize(out);
  });
}

}  // namespace

BENCHMARK(BM_Sha3_256)->Arg(64)->Arg(200)->Arg(16384);
BENCHMARK(BM_Sha3_256_OpenSSL)->Arg(64)->Arg(200)->Arg(16384);
BENCHMARK(BM_Sha3_256_OpenSSL_OneCall)->Arg(64)->Arg(200);
BENCHMARK(BM_Shake128_840);
BENCHMARK(BM_Shake128_840_OpenSSL);
