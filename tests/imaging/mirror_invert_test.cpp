// Mirroring and the negative: their defined cases on every implementation.
#include <gtest/gtest.h>

#include "transform_fixture.h"

namespace vortane::testing {
namespace {

// Pixels A B / C D as byte triples; the expected frames by code.
TEST(Mirror, TwoByTwoColourFrameMovesWholePixels) {
  const std::vector<uint8_t> a{1, 2, 3}, b{4, 5, 6}, c{7, 8, 9}, d{10, 11, 12};
  // Joins the triples in row order with no padding between rows, so a 2 × 2 colour frame is
  // exactly 12 bytes.
  const auto frame = [](std::initializer_list<std::vector<uint8_t>> pixels) {
    std::vector<uint8_t> bytes;
    for (const auto& p : pixels) bytes.insert(bytes.end(), p.begin(), p.end());
    return bytes;
  };
  const std::vector<uint8_t> source = frame({a, b, c, d});
  struct Case {
    int32_t mode;
    std::vector<uint8_t> expected;
  };
  // Vertical swaps the rows, horizontal swaps the pixels within a row, and both together reverse
  // the pixel order. The bytes inside a triple keep their order: mirroring both ways starts with
  // 10, 11, 12, not 12, 11, 10.
  const Case cases[] = {{kMirrorVertical, frame({c, d, a, b})},
                        {kMirrorHorizontal, frame({b, a, d, c})},
                        {kMirrorBoth, frame({d, c, b, a})}};
  for (const Implementation& impl : allImplementations()) {
    for (const Case& cs : cases) {
      std::vector<uint8_t> out(12);
      impl.mirror(source.data(), out.data(), 2, 2, ImageKindRgb24, cs.mode);
      EXPECT_EQ(out, cs.expected) << impl.name << " mode " << cs.mode;
    }
  }
}

TEST(Mirror, DegenerateDirectionsAndBayerFramesAreCopies) {
  struct Case {
    int32_t width, height, kind, mode;
  };
  // A single column has nothing to swap horizontally, and a single row nothing vertically. Bayer
  // frames are copied whatever the mode, even 2, which makes other kinds write nothing.
  constexpr Case kCases[] = {
      {1, 9, ImageKindMono16, kMirrorHorizontal}, {40, 1, ImageKindRgb24, kMirrorVertical},
      {37, 5, ImageKindBayer8, kMirrorVertical},  {37, 5, ImageKindBayer8, kMirrorHorizontal},
      {37, 5, ImageKindBayer8, kMirrorBoth},      {37, 5, ImageKindBayer8, 2},
  };
  std::mt19937 random(2);
  for (const Implementation& impl : allImplementations()) {
    for (const Case& c : kCases) {
      const Frame source = randomFrame(c.width, c.height, c.kind, random);
      Frame out(c.width, c.height, c.kind);
      impl.mirror(source.data(), out.data(), c.width, c.height, c.kind, c.mode);
      EXPECT_EQ(out.bytes, source.bytes) << impl.name << " kind " << c.kind << " mode " << c.mode;
    }
  }
}

TEST(Mirror, UnknownKindsAndModesWriteNothing) {
  struct Case {
    int32_t kind, mode;
  };
  // Either an unknown kind or an unknown mode is enough to stop the write, so each case gets just
  // one of them wrong.
  constexpr Case kCases[] = {
      {kUnknownKind, kMirrorBoth}, {ImageKindMono8, 2}, {ImageKindRgb24, 4}, {ImageKindMono16, -1}};
  std::mt19937 random(3);
  for (const Implementation& impl : allImplementations()) {
    for (const Case& c : kCases) {
      // Both buffers have room for three bytes per pixel, so a wrong write for a one- or two-byte
      // kind still lands inside the frame and shows up in the comparison.
      const Frame source = randomFrame(19, 3, ImageKindRgb24, random);
      const Frame untouched = randomFrame(19, 3, ImageKindRgb24, random);
      Frame out = untouched;
      impl.mirror(source.data(), out.data(), 19, 3, c.kind, c.mode);
      EXPECT_EQ(out.bytes, untouched.bytes) << impl.name << " kind " << c.kind << " mode " << c.mode;
    }
  }
}

TEST(Invert, MapsSamplesByKind) {
  struct Case {
    int32_t kind, before, after;
  };
  // Byte samples become 255 - v. 16-bit samples become 1024 - v modulo 65536, with no clamping:
  // 1025 gives -1, stored as 65535, and 4095 gives -3071, stored as 62465.
  constexpr Case kCases[] = {
      {ImageKindMono8, 0, 255},       {ImageKindMono8, 255, 0},       {ImageKindMono8, 100, 155},
      {ImageKindBayer8, 1, 254},      {ImageKindRgb24, 30, 225},      {ImageKindMono16, 0, 1024},
      {ImageKindMono16, 1, 1023},     {ImageKindMono16, 512, 512},    {ImageKindMono16, 1024, 0},
      {ImageKindMono16, 1025, 65535}, {ImageKindMono16, 4095, 62465}, {ImageKindMono16, 65535, 1025},
  };
  for (const Implementation& impl : allImplementations()) {
    for (const Case& c : kCases) {
      // 37 × 3 pixels: whole vector steps and a tail on every path.
      Frame frame(37, 3, c.kind, c.before);
      // Inversion works in place. All samples start equal, so one skipped or inverted twice, for
      // instance where the tail meets the last whole step, differs from the uniform expected
      // frame.
      impl.invert(frame.data(), 37, 3, c.kind);
      EXPECT_EQ(frame.bytes, Frame(37, 3, c.kind, c.after).bytes) << impl.name << " kind " << c.kind << " " << c.before;
    }
  }
}

TEST(Invert, UnknownKindIsLeftAlone) {
  std::mt19937 random(4);
  for (const Implementation& impl : allImplementations()) {
    // The call overwrites its argument, so the comparison needs this separate copy.
    const Frame before = randomFrame(21, 3, ImageKindMono8, random);
    Frame frame = before;
    impl.invert(frame.data(), 21, 3, kUnknownKind);
    EXPECT_EQ(frame.bytes, before.bytes) << impl.name;
  }
}

}  // namespace
}  // namespace vortane::testing
