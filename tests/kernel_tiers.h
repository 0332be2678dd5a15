// What the tests convert with: the kernel tier the program would take,
// and suites that run on every kernel tier.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>

#include "bytepath/kernel_choice.h"
#include "bytepath/utf8_kernels.h"
#include "codec/safe_chars.h"
#include "cycle/conversion_setup.h"

namespace refkanji::testing {

// The tier the program takes here, REFKANJI_KERNELS included, for the
// tests of whole cycles; the suites below go over every tier themselves.
inline const Utf8Kernels& ProgramKernels() {
  static const Utf8Kernels& kernels = []() -> const Utf8Kernels& {
    const char* forced = std::getenv("REFKANJI_KERNELS");
    return *ChooseUtf8Kernels(forced ? forced : "").kernels;
  }();
  return kernels;
}

// The program's conversions with a repertoire of the test's own.
inline ConversionSetup SetupWith(const SafeChars& safeChars) {
  return {safeChars, ProgramKernels()};
}

// Why a tier is not run here.
inline std::string TierSkipped(KernelTier tier) {
  return std::string(TierName(tier)) + (BuiltUtf8Kernels(tier) ? ": this processor lacks the tier"
                                                                 : ": this build has no such kernels") +
         ", skipped";
}

// A suite run once for each tier, named by it (".../plain", ".../avx2",
// ".../avx512"); where the processor lacks the tier, it is skipped and
// says which. Instantiate with INSTANTIATE_FOR_EVERY_TIER.
class EveryTier : public ::testing::TestWithParam<KernelTier> {
 protected:
  void SetUp() override {
    kernels_ = RunnableUtf8Kernels(GetParam());
    if (!kernels_) GTEST_SKIP() << TierSkipped(GetParam());
  }
  const Utf8Kernels& Kernels() const { return *kernels_; }

 private:
  const Utf8Kernels* kernels_ = nullptr;
};

inline std::string TierParamName(const ::testing::TestParamInfo<KernelTier>& info) {
  return TierName(info.param);
}

#define INSTANTIATE_FOR_EVERY_TIER(Suite)                                         \
  INSTANTIATE_TEST_SUITE_P(Tier, Suite, ::testing::ValuesIn(::refkanji::kKernelTiers), \
                           ::refkanji::testing::TierParamName)

// The same for a table of cases, each run on every tier: the parameter
// is (case, tier), named "<case>_<tier>" by the case's `name`.
template <typename Case>
class EveryTierOf : public ::testing::TestWithParam<std::tuple<Case, KernelTier>> {
 protected:
  void SetUp() override {
    const KernelTier tier = std::get<1>(this->GetParam());
    kernels_ = RunnableUtf8Kernels(tier);
    if (!kernels_) GTEST_SKIP() << TierSkipped(tier);
  }
  const Case& TestCase() const { return std::get<0>(this->GetParam()); }
  const Utf8Kernels& Kernels() const { return *kernels_; }

 private:
  const Utf8Kernels* kernels_ = nullptr;
};

template <typename Case>
std::string CaseAndTierName(const ::testing::TestParamInfo<std::tuple<Case, KernelTier>>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + TierName(std::get<1>(info.param));
}

#define INSTANTIATE_CASES_FOR_EVERY_TIER(Suite, cases, Case)                                   \
  INSTANTIATE_TEST_SUITE_P(                                                                   \
      Table, Suite,                                                                           \
      ::testing::Combine(::testing::ValuesIn(cases), ::testing::ValuesIn(::refkanji::kKernelTiers)), \
      ::refkanji::testing::CaseAndTierName<Case>)

}  // namespace refkanji::testing
