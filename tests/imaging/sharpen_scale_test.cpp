// The factor of each strength, and the proof that every path's integer
// scaling equals trunc(L × factor) for every kernel sum a frame can produce.
#include "imaging/sharpen_scale.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numeric>
#include <vector>

#include "support/imaging/transform_path_lookup.h"

namespace vortane {
namespace {

TEST(SharpenFactor, IsTheSinglePrecisionProductOfTheStrengthAndOneHundredth) {
  struct Case {
    int32_t strength;
    uint32_t bits;
  };
  constexpr Case kCases[] = {
      {100, 0x3F800000u},  // 1.0
      {50, 0x3F000000u},   // 0.5
      {25, 0x3E800000u},   // 0.25
      {10, 0x3DCCCCCCu},   // just below 0.1, whose nearest float is 0x3DCCCCCD
      {1, 0x3C23D70Au},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(std::bit_cast<uint32_t>(sharpenFactor(c.strength)), c.bits) << "strength " << c.strength;
  }
}

TEST(SharpenFactor, StrengthsOutsideTheRangeAreClamped) {
  EXPECT_EQ(clampStrength(-5), 0);
  EXPECT_EQ(clampStrength(0), 0);
  EXPECT_EQ(clampStrength(37), 37);
  EXPECT_EQ(clampStrength(250), 100);
}

// Every sum of 8-bit samples (Mono8 and the colour middle band) lies within
// ±16 × 255, and every sum of 16-bit samples within ±16 × 65535 (the
// negative can leave any 16-bit value in a frame): the kernel's positive
// weight is 16 and its negative weights add up to -16.
template <class Sum, class Scale>
void expectExact(int32_t limit, int32_t stride, const std::vector<int32_t>& strengths, Scale scaleOf) {
  std::vector<Sum> sums;
  for (int64_t l = -limit; l <= limit; l += stride) sums.push_back(static_cast<Sum>(l));
  sums.push_back(static_cast<Sum>(limit));
  std::vector<Sum> expected(sums.size());
  std::vector<Sum> corrections(sums.size());
  for (int32_t strength : strengths) {
    const double factor = sharpenFactor(strength);
    for (size_t i = 0; i < sums.size(); ++i) expected[i] = static_cast<Sum>(std::trunc(sums[i] * factor));
    for (TransformPathId id : {TransformPathId::Scalar, TransformPathId::Sse2, TransformPathId::Avx2}) {
      const TransformPath* path = transformPath(id);
      if (path == nullptr) continue;
      scaleOf (*path)(sums.data(), corrections.data(), sums.size(), sharpenScale(strength));
      ASSERT_EQ(corrections, expected) << path->name << " strength " << strength;
    }
  }
}

std::vector<int32_t> everyStrength() {
  std::vector<int32_t> strengths(100);
  std::iota(strengths.begin(), strengths.end(), 1);
  return strengths;
}

// The 20-bit multiplier is an approximation of the factor that is exact only
// over 8-bit sums: checked for every sum and every strength.
TEST(SharpenScale, EightBitSumsScaleExactlyOnEveryPath) {
  expectExact<int16_t>(kNarrowSumLimit, 1, everyStrength(), [](const TransformPath& p) { return p.scaleNarrowSums; });
}

// The sums of 16-bit samples below 2048 (every 10-bit frame) scale in 16-bit
// lanes with a 23-bit multiplier, exact only up to 16 × 2047: checked for
// every sum and every strength.
TEST(SharpenScale, SumsOfTenBitSamplesScaleExactlyInSixteenBitLanesOnEveryPath) {
  expectExact<int16_t>(kWordSumLimit, 1, everyStrength(), [](const TransformPath& p) { return p.scaleWordSums; });
}

// The 16-bit sums use no approximation: each lane takes bits 30 and up of
// the exact 64-bit product |L| × f × 2^30 (below 2^51), which is
// floor(|L| × f) as soon as f × 2^30 is the integer the scale holds. So the
// proof is that identity for every strength (with a sample of sums), and
// the lanes' arithmetic (lane order, sign, which bits are kept) over every
// sum for the largest strength of each power-of-two range of the factor,
// which gives the products their full range of lengths.
TEST(SharpenScale, SixteenBitMultiplierIsTheFactorExactly) {
  for (int32_t strength : everyStrength()) {
    EXPECT_EQ(std::ldexp(static_cast<double>(sharpenScale(strength).wide), -30), sharpenFactor(strength)) << strength;
  }
  expectExact<int32_t>(kWideSumLimit, 997, everyStrength(), [](const TransformPath& p) { return p.scaleWideSums; });
}

class SixteenBitSums : public ::testing::TestWithParam<int32_t> {};

TEST_P(SixteenBitSums, ScaleExactlyOnEveryPath) {
  expectExact<int32_t>(kWideSumLimit, 1, {GetParam()}, [](const TransformPath& p) { return p.scaleWideSums; });
}

INSTANTIATE_TEST_SUITE_P(LargestStrengthOfEachPowerOfTwo, SixteenBitSums,
                         ::testing::Values(1, 3, 6, 12, 24, 49, 99, 100));

}  // namespace
}  // namespace vortane
