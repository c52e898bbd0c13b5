#include "imaging/sharpen_scale.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vortane {

namespace {

constexpr float kOneHundredth = std::bit_cast<float>(0x3C23D70Au);

}  // namespace

int32_t clampStrength(int32_t strength) noexcept { return std::clamp<int32_t>(strength, 0, 100); }

float sharpenFactor(int32_t strength) noexcept {
  // The double product is exact: 7 bits times 24 bits.
  return static_cast<float>(static_cast<double>(strength) * static_cast<double>(kOneHundredth));
}

// Why a 20-bit multiplier is exact for n <= 4080: as a function of x, every
// floor(n × x) with n <= 4080 jumps only at fractions k / n, so all of them
// are constant on each interval [a, b) between two neighbouring fractions of
// denominator <= 4080. r = strength / 100 is such a fraction and its
// neighbours lie at least 1 / (100 × 4080) > 2^-19 from it. f is less than
// 2^-24 from r: strength × c is below r by at most 100 × 2.3e-10 < 2^-25.4,
// and rounding to single precision moves it by at most 2^-25; f equals r
// only for 25, 50, 75 and 100, where r is a multiple of 2^-20. So M / 2^20,
// f rounded to a multiple of 2^-20 towards r (down when f < r, up
// otherwise), lies in the same interval as f. The tests check every n and
// strength.
//
// The same for the 23-bit W and n <= 32752: the neighbours of r lie at least
// 1 / (100 × 32752) > 3.05e-7 from it, f at most 4.9e-8, and rounding f to a
// multiple of 2^-23 (1.2e-7) the same way keeps W / 2^23 between them. Its
// high part is at most 2^7, so n × wordHigh fits 22 bits.
SharpenScale sharpenScale(int32_t strength) noexcept {
  const auto wide = static_cast<uint32_t>(std::ldexp(static_cast<double>(sharpenFactor(strength)), 30));
  const bool belowRatio = static_cast<uint64_t>(wide) * 100u < (static_cast<uint64_t>(strength) << 30);
  const uint32_t narrow = belowRatio ? wide >> 10 : (wide + 1023u) >> 10;
  const uint32_t word = belowRatio ? wide >> 7 : (wide + 127u) >> 7;
  return {wide, static_cast<uint16_t>(narrow >> 16), static_cast<uint16_t>(narrow & 0xFFFFu),
          static_cast<uint16_t>(word >> 16), static_cast<uint16_t>(word & 0xFFFFu)};
}

}  // namespace vortane
