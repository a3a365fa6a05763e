// Runs a test suite once per ML-DSA-65 arithmetic back end: each test forces its back end and
// puts the automatic choice back afterwards. A back end the processor lacks is skipped.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "rilo/crypto/ml_dsa65.hpp"

namespace rilo::crypto::ml_dsa65 {

class PerBackend : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    saved_ = active_backend();
    if (!select_backend(GetParam())) GTEST_SKIP() << "back end not supported by this processor";
  }
  void TearDown() override { select_backend(saved_); }

 private:
  Backend saved_ = Backend::Portable;
};

inline std::string backend_name(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::Avx2 ? "Avx2" : "Portable";
}

#define RILO_ML_DSA_PER_BACKEND(suite)                                                    \
  INSTANTIATE_TEST_SUITE_P(Backends, suite,                                               \
                           ::testing::Values(::rilo::crypto::ml_dsa65::Backend::Portable, \
                                             ::rilo::crypto::ml_dsa65::Backend::Avx2),    \
                           ::rilo::crypto::ml_dsa65::backend_name)

}  // namespace rilo::crypto::ml_dsa65
