// Every fast path against the reference on random frames of awkward sizes:
// widths up to a little over two AVX2 steps of 32 pixels, so that every
// remainder of every step size occurs (short rows, whole steps, overlapping
// last steps), and frames wide enough to span several colour strips.
#include <gtest/gtest.h>

#include "transform_fixture.h"

namespace vortane::testing {
namespace {

struct Size {
  int32_t width, height;
};

std::vector<Size> awkwardSizes() {
  std::vector<Size> sizes;
  for (int32_t width = 5; width <= 72; ++width) sizes.push_back({width, 5 + width % 4});
  sizes.push_back({1001, 23});
  sizes.push_back({4103, 6});  // wider than a colour strip
  return sizes;
}

class SharpenOfKind : public ::testing::TestWithParam<int32_t> {};

TEST_P(SharpenOfKind, MatchesTheReference) {
  const int32_t kind = GetParam();
  std::mt19937 random(5);
  for (const Size& size : awkwardSizes()) {
    for (bool tenBit : {false, true}) {
      const Frame source = randomFrame(size.width, size.height, kind, random, tenBit);
      const Frame initial = randomFrame(size.width, size.height, kind, random);
      for (int32_t strength : {1, 10, 37, 64, 99, 100}) {
        Frame expected = initial;
        reference::SharpenFrame(source.data(), expected.data(), size.width, size.height, kind, strength);
        for (const Implementation& impl : fastImplementations()) {
          Frame out = initial;
          impl.sharpen(source.data(), out.data(), size.width, size.height, kind, strength);
          ASSERT_EQ(out.bytes, expected.bytes)
              << impl.name << " " << size.width << "x" << size.height << " strength " << strength;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(FastPaths, SharpenOfKind, ::testing::ValuesIn(kAllKinds));

// 16-bit rows whose neighbourhood stays below 2048 are summed in 16-bit
// lanes: samples at the extremes of that range give the largest sums, and a
// single sample of 2048 or more in one row sends the five rows around it
// back to the 32-bit lanes, so that one frame mixes both.
TEST(FastPaths, SixteenBitFramesAroundTheNarrowLimitMatchTheReference) {
  std::mt19937 random(8);
  constexpr int32_t kExtremes[] = {0, 1, 2046, 2047};
  for (const Size& size : {Size{5, 5}, Size{21, 9}, Size{40, 12}, Size{71, 16}, Size{1001, 14}}) {
    for (int32_t outlier : {-1, 2048, 65535}) {
      Frame source(size.width, size.height, ImageKindMono16);
      for (int32_t y = 0; y < size.height; ++y)
        for (int32_t x = 0; x < size.width; ++x) source.set(y, x, 0, kExtremes[random() % 4]);
      if (outlier >= 0) source.set(size.height / 2, static_cast<int32_t>(random() % size.width), 0, outlier);
      const Frame initial = randomFrame(size.width, size.height, ImageKindMono16, random);
      for (int32_t strength : {1, 50, 100}) {
        Frame expected = initial;
        reference::SharpenFrame(source.data(), expected.data(), size.width, size.height, ImageKindMono16, strength);
        for (const Implementation& impl : fastImplementations()) {
          Frame out = initial;
          impl.sharpen(source.data(), out.data(), size.width, size.height, ImageKindMono16, strength);
          ASSERT_EQ(out.bytes, expected.bytes) << impl.name << " " << size.width << "x" << size.height << " outlier "
                                               << outlier << " strength " << strength;
        }
      }
    }
  }
}

TEST(FastPaths, MirrorMatchesTheReference) {
  std::mt19937 random(6);
  std::vector<Size> sizes = awkwardSizes();
  sizes.push_back({64, 2});
  sizes.push_back({131, 3});  // mirror steps of 64 bytes and a tail
  for (const Size& size : sizes) {
    for (int32_t kind : kAllKinds) {
      const Frame source = randomFrame(size.width, size.height, kind, random);
      for (int32_t mode : {kMirrorVertical, kMirrorHorizontal, kMirrorBoth}) {
        Frame expected(size.width, size.height, kind);
        reference::MirrorFrame(source.data(), expected.data(), size.width, size.height, kind, mode);
        for (const Implementation& impl : fastImplementations()) {
          Frame out(size.width, size.height, kind);
          impl.mirror(source.data(), out.data(), size.width, size.height, kind, mode);
          ASSERT_EQ(out.bytes, expected.bytes)
              << impl.name << " " << size.width << "x" << size.height << " kind " << kind << " mode " << mode;
        }
      }
    }
  }
}

TEST(FastPaths, InvertMatchesTheReference) {
  std::mt19937 random(7);
  for (const Size& size : awkwardSizes()) {
    for (int32_t kind : kAllKinds) {
      const Frame source = randomFrame(size.width, size.height, kind, random);
      Frame expected = source;
      reference::InvertFrame(expected.data(), size.width, size.height, kind);
      for (const Implementation& impl : fastImplementations()) {
        Frame out = source;
        impl.invert(out.data(), size.width, size.height, kind);
        ASSERT_EQ(out.bytes, expected.bytes)
            << impl.name << " " << size.width << "x" << size.height << " kind " << kind;
      }
    }
  }
}

// Row cuts 0 < ... < height that split a frame next to its two border rows
// at each end and in its middle; a band may be empty or one row.
std::vector<int32_t> bandCuts(int32_t height) {
  std::vector<int32_t> cuts{0};
  for (const int32_t cut : {1, 3, height / 2, height / 2 + 1, height - 3, height - 2}) {
    if (cut > cuts.back() && cut < height) cuts.push_back(cut);
  }
  cuts.push_back(height);
  return cuts;
}

// The fused pass against the reference transforms in turn, for every kind,
// mirror code (and none), strength (and none) and negative: frames too
// small to sharpen, every step remainder, several colour strips; 16-bit
// frames of 10-bit and of full-range samples (the two sharpening lanes).
TEST(FastPaths, FusedPassMatchesTheTransformsInTurnWholeAndInBands) {
  std::mt19937 random(9);
  std::vector<Size> sizes = awkwardSizes();
  for (const Size small : {Size{3, 7}, Size{6, 4}, Size{64, 2}, Size{131, 3}}) sizes.push_back(small);
  for (const Size& size : sizes) {
    for (int32_t kind : kAllKinds) {
      const Frame source = randomFrame(size.width, size.height, kind, random, size.width % 2 == 0);
      const Frame initial = randomFrame(size.width, size.height, kind, random);
      for (int32_t mirror : {kNoMirror, kMirrorVertical, kMirrorHorizontal, kMirrorBoth}) {
        for (int32_t strength : {0, 1, 37, 100}) {
          for (bool invert : {false, true}) {
            const FrameSteps steps{mirror, strength, invert};
            Frame expected = initial;
            referenceTransformFrame(source.data(), expected.data(), size.width, size.height, kind, steps);
            for (const Implementation& impl : fastImplementations()) {
              Frame out = initial;
              impl.transform(source.data(), out.data(), size.width, size.height, kind, steps, 0, size.height);
              ASSERT_EQ(out.bytes, expected.bytes) << impl.name << " " << size.width << "x" << size.height << " kind "
                                                   << kind << " mirror " << mirror << " strength " << strength
                                                   << " invert " << invert;
              // The same in bands, cut next to the border rows, in the
              // middle and at the bottom, run bottom band first.
              Frame banded = initial;
              const std::vector<int32_t> cuts = bandCuts(size.height);
              for (size_t i = cuts.size() - 1; i > 0; --i) {
                impl.transform(source.data(), banded.data(), size.width, size.height, kind, steps, cuts[i - 1],
                               cuts[i]);
              }
              ASSERT_EQ(banded.bytes, expected.bytes) << impl.name << " in bands " << size.width << "x" << size.height
                                                      << " kind " << kind << " mirror " << mirror << " strength "
                                                      << strength << " invert " << invert;
            }
          }
        }
      }
    }
  }
}

TEST(FastPaths, PublicFunctionsRunTheBestPathOfThisProcessor) {
  const TransformPath* avx2 = transformPath(TransformPathId::Avx2);
  EXPECT_STREQ(activeTransformPath().name, avx2 != nullptr ? "avx2" : "sse2");
}

}  // namespace
}  // namespace vortane::testing
