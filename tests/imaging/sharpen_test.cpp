// Sharpening: its defined cases on every implementation.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "transform_fixture.h"

namespace vortane::testing {
namespace {

// Each test runs on every implementation from allImplementations(): the instruction-set paths this
// processor can run, the public functions and the reference must all meet the same results.
// sharpened() returns the destination after one call, and the tests compare it with values worked
// out from the kernel sum L, the factor and the clamp to 255 or 1023. The two-pixel border is
// outside the sharpened area and keeps what the destination held, so a test's choice of starting
// destination decides what it expects there.
constexpr int32_t kSharpenedKinds[] = {ImageKindMono8, ImageKindMono16, ImageKindRgb24};

// Sharpens `source` into a destination that starts as `destination`.
Frame sharpened(const Implementation& impl, const Frame& source, Frame destination, int32_t strength) {
  // The destination arrives by value, so even a call that passes the same frame twice reads and
  // writes separate memory.
  impl.sharpen(source.data(), destination.data(), source.width, source.height, source.kind, strength);
  return destination;
}

TEST(Sharpen, UniformFrameComesOutUnchanged) {
  for (const Implementation& impl : allImplementations()) {
    for (int32_t kind : kSharpenedKinds) {
      // The kernel's weights add up to 0, so L is 0 on a uniform frame. The fill of 200 also lies
      // below both ceilings, so the clamp changes nothing.
      const Frame source(9, 7, kind, 200);
      EXPECT_EQ(sharpened(impl, source, source, 100).bytes, source.bytes) << impl.name << " kind " << kind;
    }
  }
}

// Nothing is written: too small, strength 0, Bayer, unknown kinds.
TEST(Sharpen, LeavesTheDestinationUntouchedWhenItDoesNotApply) {
  struct Case {
    int32_t width, height, kind, strength;
  };
  // A side of 4 is one short of the five pixels the kernel spans. Strength -3 is clamped to 0 and
  // so counts as no sharpening.
  constexpr Case kCases[] = {
      {4, 9, ImageKindMono8, 100}, {9, 4, ImageKindMono16, 100}, {4, 4, ImageKindRgb24, 100}, {9, 9, ImageKindMono8, 0},
      {9, 9, ImageKindRgb24, -3},  {9, 9, ImageKindBayer8, 100}, {9, 9, ImageKindBayer8, 37}, {9, 9, kUnknownKind, 100},
  };
  std::mt19937 random(1);
  for (const Implementation& impl : allImplementations()) {
    for (const Case& c : kCases) {
      // The unknown kind goes only to sharpen; the frames themselves are laid out as Mono8. Source
      // and destination hold different random bytes, so a plain copy of the source would be
      // noticed too.
      const Frame source = randomFrame(c.width, c.height, c.kind == kUnknownKind ? ImageKindMono8 : c.kind, random);
      const Frame untouched = randomFrame(c.width, c.height, source.kind, random);
      Frame out = untouched;
      impl.sharpen(source.data(), out.data(), c.width, c.height, c.kind, c.strength);
      EXPECT_EQ(out.bytes, untouched.bytes) << impl.name << " " << c.width << "x" << c.height << " kind " << c.kind;
    }
  }
}

TEST(Sharpen, FiveByFiveFrameChangesOnlyItsCentre) {
  for (const Implementation& impl : allImplementations()) {
    Frame source(5, 5, ImageKindMono8, 0);
    source.set(2, 2, 0, 10);
    // L is 16 × 10 = 160 and the factor lies just below 0.1, so the product falls just short of 16
    // and truncates to 15. A factor rounded up to the nearest float would give 26. The fill of 77
    // differs from the source, which exposes any write to the border.
    const Frame out = sharpened(impl, source, Frame(5, 5, ImageKindMono8, 77), 10);
    for (int32_t y = 0; y < 5; ++y) {
      for (int32_t x = 0; x < 5; ++x) {
        // 10 + trunc(160 × 0.099999994)
        EXPECT_EQ(out.at(y, x), y == 2 && x == 2 ? 25 : 77) << impl.name << " at " << y << "," << x;
      }
    }
  }
}

// On a uniform frame of `base`, the centre raised by `raise` and (-2, 0) by
// `above` gives the kernel sum 16 × raise - above.
TEST(Sharpen, CorrectionIsTruncatedTowardZeroAndClamped) {
  struct Case {
    int32_t kind, base, raise, above, strength, expected;
  };
  constexpr Case kCases[] = {
      {ImageKindMono8, 100, 3, 11, 100, 103 + 37},   // L 37, factor 1.0
      {ImageKindMono16, 500, 7, 12, 10, 507 + 9},    // L 100, factor just below 0.1
      {ImageKindMono8, 100, 0, 10, 25, 100 - 2},     // L -10 × 0.25 = -2.5 → -2
      {ImageKindMono16, 500, 0, 10, 25, 500 - 2},    //
      {ImageKindMono8, 100, 12, 0, 100, 255},        // 112 + 192 = 304
      {ImageKindMono8, 100, 0, 120, 100, 0},         // 100 - 120 = -20
      {ImageKindMono16, 1000, 0, 0, 100, 1000},      //
      {ImageKindMono16, 1000, 2, 0, 100, 1023},      // 1002 + 32
      {ImageKindMono16, 4000, 0, 0, 50, 1023},       // above the ceiling with L 0
      {ImageKindMono16, 60000, 0, 5000, 100, 1023},  // large sums of wrapped negatives
      {ImageKindMono16, 0, 0, 60000, 100, 0},        //
  };
  for (const Implementation& impl : allImplementations()) {
    for (const Case& c : kCases) {
      Frame source(7, 7, c.kind, c.base);
      // In a 7 × 7 frame (3, 3) has all its neighbours, and (1, 3) is the sample two rows above
      // it, where the weight is -1.
      source.set(3, 3, 0, c.base + c.raise);
      source.set(1, 3, 0, c.base + c.above);
      const Frame out = sharpened(impl, source, source, c.strength);
      EXPECT_EQ(out.at(3, 3), c.expected) << impl.name << " kind " << c.kind << " strength " << c.strength;
    }
  }
}

TEST(Sharpen, SixteenBitBorderKeepsValuesAboveTheCeiling) {
  for (const Implementation& impl : allImplementations()) {
    const Frame source(8, 8, ImageKindMono16, 4000);
    // On 8 × 8 the sharpened pixels run from 2 to 5 in both directions: (0, 3) and (6, 1) are
    // border, (5, 5) is the last inner pixel. Even with L 0 the inner pixel is clamped to 1023.
    const Frame out = sharpened(impl, source, source, 50);
    EXPECT_EQ(out.at(0, 3), 4000) << impl.name;
    EXPECT_EQ(out.at(6, 1), 4000) << impl.name;
    EXPECT_EQ(out.at(5, 5), 1023) << impl.name;
  }
}

// A single sample raised by `step` changes the output at (y - dy, x - dx) by
// trunc(K(dy, dx) × step × factor), and its own pixel by step more; for
// colour, only the middle band is raised and all three bands change.
TEST(Sharpen, StepResponseFollowsTheAsymmetricKernel) {
  struct Weight {
    int32_t dy, dx, k;
  };
  constexpr Weight kKernel[] = {{-2, 0, -1}, {-1, -1, -1}, {-1, 0, -2}, {-1, 1, -4}, {0, -2, -1}, {0, -1, -2},
                                {0, 0, 16},  {0, 2, -1},   {1, -1, -1}, {1, 0, -2},  {2, 0, -1}};
  // The factor of a strength is the single-precision product of the
  // strength and the float of bits 0x3C23D70A: for 73 and 99 one unit in
  // the last place below the float nearest to strength / 100.
  struct Case {
    int32_t kind, base, step, strength;
    uint32_t factorBits;
  };
  constexpr Case kCases[] = {{ImageKindMono8, 60, 9, 37, 0x3EBD70A4},
                             {ImageKindMono16, 500, 30, 73, 0x3F3AE147},
                             {ImageKindRgb24, 100, 7, 99, 0x3F7D70A3}};
  constexpr int32_t y = 4, x = 5;
  for (const Implementation& impl : allImplementations()) {
    for (const Case& c : kCases) {
      Frame source(11, 9, c.kind, c.base);
      const int32_t band = bandsOf(c.kind) / 2;
      source.set(y, x, band, c.base + c.step);
      const Frame out = sharpened(impl, source, source, c.strength);
      const double factor = std::bit_cast<float>(c.factorBits);
      Frame expected = source;
      for (const Weight& w : kKernel) {
        const auto delta = static_cast<int32_t>(std::trunc(w.k * c.step * factor));
        for (int32_t b = 0; b < bandsOf(c.kind); ++b) {
          expected.set(y - w.dy, x - w.dx, b, source.at(y - w.dy, x - w.dx, b) + delta);
        }
      }
      EXPECT_EQ(out.bytes, expected.bytes) << impl.name << " kind " << c.kind;
      EXPECT_LT(out.at(y + 1, x - 1), c.base) << impl.name << ": the -4 weight sits at (-1, +1)";
      EXPECT_EQ(out.at(y, x - 1), c.base) << impl.name << ": (0, +1) weighs 0";
    }
  }
}

TEST(Sharpen, ColourOuterBandsOfNeighboursHaveNoInfluence) {
  for (const Implementation& impl : allImplementations()) {
    Frame source(9, 9, ImageKindRgb24, 100);
    // The changed samples sit in bands 0 and 2 only, so the middle band stays uniform and L is 0
    // everywhere. Even the changed pixels come out as they were.
    source.set(4, 4, 0, 250);
    source.set(3, 4, 2, 0);
    source.set(4, 6, 0, 17);
    EXPECT_EQ(sharpened(impl, source, source, 100).bytes, source.bytes) << impl.name;
  }
}

}  // namespace
}  // namespace vortane::testing
