// The sharpening factor of a strength and the integer multipliers that apply
// it exactly to a kernel sum.
#pragma once

#include <cstdint>

namespace vortane {

// Strengths outside 0..100 are clamped into it before use.
int32_t clampStrength(int32_t strength) noexcept;

// The factor of strength 1..100: strength × c, with c the single-precision
// number nearest to 0.01 (bits 0x3C23D70A), computed exactly and rounded once
// to single precision. 100 gives 1.0, 10 gives 0.099999994 (0x3DCCCCCC).
float sharpenFactor(int32_t strength) noexcept;

// Integer forms of one factor f. The correction of a kernel sum L is
// trunc(L × f): sign(L) × floor(|L| × f).
struct SharpenScale {
  // f × 2^30, exactly: every factor is a multiple of 2^-30 and at most 1.
  // floor(n × f) = (n × wide) >> 30 with a 64-bit product, for any n.
  uint32_t wide;
  // A 20-bit multiplier M = narrowHigh × 2^16 + narrowLow with
  // floor(n × f) = (n × narrowHigh + ((n × narrowLow) >> 16)) >> 4 for every
  // n in 0..kNarrowSumLimit, all in unsigned 16-bit arithmetic (the sum
  // before the shift is at most 16 × n <= 65280).
  uint16_t narrowHigh;
  uint16_t narrowLow;
  // A 23-bit multiplier W = wordHigh × 2^16 + wordLow with
  // floor(n × f) = (n × wordHigh + ((n × wordLow) >> 16)) >> 7 for every n in
  // 0..kWordSumLimit, computed in 16-bit lanes: the sums of 16-bit samples
  // below 2048 (see sharpenScale for why it is exact).
  uint16_t wordHigh;
  uint16_t wordLow;
};

// The largest |L| of 8-bit samples: 16 × 255. The 16-bit samples of a frame
// reach 16 × 65535.
inline constexpr int32_t kNarrowSumLimit = 16 * 255;
inline constexpr int32_t kWideSumLimit = 16 * 65535;
// The largest |L| of 16-bit samples below 2048, which 16-bit lanes hold.
inline constexpr int32_t kWordSumLimit = 16 * 2047;

SharpenScale sharpenScale(int32_t strength) noexcept;

}  // namespace vortane
