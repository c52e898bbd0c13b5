// The frames a simulated camera sends: reproducible, decodable, and varied
// enough that mirroring, sharpening and the negative show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "transport_sim/control.h"

namespace sim_test {
namespace {

// Tests the frame generator on its own, without opening a camera or stream: frames are rendered
// into plain vectors, their numbers read back, and single samples compared. Each parameterised
// test runs once for every entry of the format table, and the fixture's helpers take the name and
// pixel size from the current entry. Rendering depends only on its arguments, so the tests can
// render a frame twice and compare the bytes. The decoder answers -1 for data that does not carry
// an intact number, which the tests use to show that a frame was altered.
struct Format {
  const char* name;
  uint32_t bytesPerPixel;
  uint32_t maxValue;
};
// The largest value is that of one sample, not of a whole pixel: 2^10 - 1 = 1023 for Mono10, and
// 255 for each of the three RGB samples. An entry added here runs through all the parameterised
// tests, but sample() takes two bytes per pixel to mean one 16-bit sample.
constexpr Format kFormats[] = {
    {"Mono8", 1, 255},    {"Mono10", 2, 1023},    {"Mono12", 2, 4095},
    {"Mono14", 2, 16383}, {"RGB8Packed", 3, 255}, {"BayerBG8", 1, 255},
};

// Names the format in test names and messages.
void PrintTo(const Format& format, std::ostream* out) { *out << format.name; }

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;

class TestPatternTest : public ::testing::TestWithParam<Format> {
 protected:
  // Uses EXPECT because gtest's ASSERT macros return without a value and so cannot be used in a
  // function that returns one.
  std::vector<uint8_t> render(uint32_t frameNumber, bool ramp = false) const {
    std::vector<uint8_t> frame(bytes());
    EXPECT_EQ(TsimRenderFrame(GetParam().name, kWidth, kHeight, frameNumber, ramp ? 1 : 0, frame.data(),
                              static_cast<uint32_t>(frame.size())),
              static_cast<int32_t>(frame.size()));
    return frame;
  }
  uint32_t bytes() const { return kWidth * kHeight * GetParam().bytesPerPixel; }
  int64_t decode(const std::vector<uint8_t>& frame) const {
    return TsimFrameNumber(GetParam().name, kWidth, kHeight, frame.data(), static_cast<uint32_t>(frame.size()));
  }
  // Sample `s` (0 for mono, 0..2 for RGB) of pixel (x, y).
  uint32_t sample(const std::vector<uint8_t>& frame, int32_t x, int32_t y, uint32_t s = 0) const {
    const size_t at = (size_t{static_cast<uint32_t>(y)} * kWidth + x) * GetParam().bytesPerPixel;
    // Two-byte samples store the low byte first. For Mono10, pixel (2, 1) starts at (1 * 320 + 2)
    // * 2 = 644, so byte 644 is the low half and 645 the high half.
    if (GetParam().bytesPerPixel == 2) return frame[at] | (frame[at + 1] << 8);
    return frame[at + s];
  }
};

TEST_P(TestPatternTest, FramesAreReproducibleAndCarryTheirNumber) {
  // The largest number must decode as 4294967295 and not as the failure value -1, which is why the
  // decoder's result has 64 bits.
  for (uint32_t number : {0u, 1u, 12345u, 0xFFFFFFFFu}) {
    const std::vector<uint8_t> frame = render(number);
    EXPECT_EQ(render(number), frame);
    EXPECT_EQ(decode(frame), static_cast<int64_t>(number));
  }
  EXPECT_NE(render(1), render(2)) << "the pattern moves";
}

TEST_P(TestPatternTest, SamplesStayInTheFormatsRangeAndReachBothEnds) {
  const std::vector<uint8_t> frame = render(3);
  std::set<uint32_t> values;
  for (int32_t y = 0; y < kHeight; ++y) {
    // Takes sample 0 only, so for RGB just the first colour is examined. The set is ordered, so
    // its first and last elements are the extremes.
    for (int32_t x = 0; x < kWidth; ++x) values.insert(sample(frame, x, y));
  }
  EXPECT_LE(*values.rbegin(), GetParam().maxValue);
  EXPECT_EQ(*values.begin(), 0u) << "dark extremes exercise clipping";
  EXPECT_EQ(*values.rbegin(), GetParam().maxValue) << "bright extremes exercise clipping";
  // Asks for more than 127 different values with 8 bits (255 / 2) and, because of the cap at 1000,
  // more than 500 with 10 bits or more.
  EXPECT_GT(values.size(), std::min<size_t>(GetParam().maxValue, 1000) / 2) << "varied values";
}

// Mirrored, sharpened or inverted frames must differ from the original for
// tests of those transforms to mean anything, and must not decode.
TEST_P(TestPatternTest, TransformsChangeTheFrameAndSpoilItsNumber) {
  const std::vector<uint8_t> frame = render(5);
  const uint32_t pixel = GetParam().bytesPerPixel;
  std::vector<uint8_t> mirroredX(frame.size()), mirroredY(frame.size()), inverted(frame);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const size_t from = (size_t{static_cast<uint32_t>(y)} * kWidth + x) * pixel;
      // Whole pixels are moved, so the bytes within a sample and the order of the colours stay
      // intact and only the positions change.
      std::memcpy(&mirroredX[(size_t{static_cast<uint32_t>(y)} * kWidth + (kWidth - 1 - x)) * pixel], &frame[from],
                  pixel);
      std::memcpy(&mirroredY[(size_t{static_cast<uint32_t>(kHeight - 1 - y)} * kWidth + x) * pixel], &frame[from],
                  pixel);
    }
  }
  // Flips every bit, so in the two-byte formats the unused high bits become set as well.
  for (uint8_t& byte : inverted) byte = static_cast<uint8_t>(~byte);
  int rowsThatDiffer = 0;
  for (int32_t y = 0; y < kHeight; ++y) {
    const size_t row = size_t{static_cast<uint32_t>(y)} * kWidth * pixel;
    rowsThatDiffer += std::memcmp(&frame[row], &mirroredX[row], kWidth * pixel) != 0;
  }
  EXPECT_EQ(rowsThatDiffer, kHeight) << "no row is its own mirror image";
  EXPECT_NE(mirroredY, frame);
  EXPECT_EQ(decode(mirroredX), -1);
  EXPECT_EQ(decode(mirroredY), -1);
  EXPECT_EQ(decode(inverted), -1);

  // The sharpening kernel sees detail: neighbours that are not a straight
  // line, in the band it uses (the middle one for colour).
  int curved = 0;
  const uint32_t band = GetParam().bytesPerPixel == 3 ? 1 : 0;
  for (int32_t x = 1; x + 1 < kWidth; ++x) {
    // Held as signed values, so that the comparison below is not done in unsigned arithmetic.
    const int32_t left = sample(frame, x - 1, 10, band), middle = sample(frame, x, 10, band);
    const int32_t right = sample(frame, x + 1, 10, band);
    // Counts the places where the middle sample is not the mean of its neighbours: 10, 20, 30 is
    // straight and adds nothing, while 10, 20, 40 adds one. Of the 318 places in row 10, more than
    // 160 must count.
    curved += left + right != 2 * middle;
  }
  EXPECT_GT(curved, kWidth / 2);
}

TEST_P(TestPatternTest, TheRampRisesLeftToRightAndIsTheSameInEveryRow) {
  const std::vector<uint8_t> ramp = render(9, true);
  EXPECT_EQ(render(10, true), ramp) << "the ramp does not move";
  EXPECT_EQ(sample(ramp, 0, 0), 0u);
  // The last column may fall slightly short of the maximum: the integer bound is 252 for 255 and
  // 1012 for 1023.
  EXPECT_GE(sample(ramp, kWidth - 1, 0), GetParam().maxValue * 99 / 100);
  // Equal neighbours are allowed; with 8 bits there are only 256 values for 320 columns.
  for (int32_t x = 1; x < kWidth; ++x) EXPECT_GE(sample(ramp, x, 0), sample(ramp, x - 1, 0));
  const size_t row = size_t{kWidth} * GetParam().bytesPerPixel;
  for (int32_t y = 1; y < kHeight; ++y) {
    ASSERT_EQ(std::memcmp(&ramp[0], &ramp[y * row], row), 0) << "row " << y;
  }
  EXPECT_EQ(decode(ramp), -1);
}

TEST_P(TestPatternTest, PartialAndTinyFramesAreRenderedAsPrefixes) {
  const std::vector<uint8_t> whole = render(77);
  std::vector<uint8_t> part(1000, 0xEE);
  // An odd size, so in the two-byte formats the last sample is cut in half. The thousandth byte
  // keeps its 0xEE if nothing is written past the limit.
  ASSERT_EQ(TsimRenderFrame(GetParam().name, kWidth, kHeight, 77, 0, part.data(), 999), 999);
  EXPECT_TRUE(std::equal(part.begin(), part.begin() + 999, whole.begin()));
  EXPECT_EQ(part[999], 0xEE);
  // The number sits near the start of the frame, so the prefix is enough to read it.
  EXPECT_EQ(TsimFrameNumber(GetParam().name, kWidth, kHeight, part.data(), 999), 77);

  // Too small to hold the 16-sample number: rendered, not decodable.
  std::vector<uint8_t> tiny(GetParam().bytesPerPixel * 3);
  // Three pixels hold 3 samples, or 9 in RGB, both fewer than 16.
  EXPECT_EQ(TsimRenderFrame(GetParam().name, 3, 1, 77, 0, tiny.data(), static_cast<uint32_t>(tiny.size())),
            static_cast<int32_t>(tiny.size()));
  EXPECT_EQ(TsimFrameNumber(GetParam().name, 3, 1, tiny.data(), static_cast<uint32_t>(tiny.size())), -1);
}

// The format's name becomes the last part of each test's name, so it may contain only characters
// that gtest allows there.
INSTANTIATE_TEST_SUITE_P(EveryFormat, TestPatternTest, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

TEST(TestPatternArguments, BadArgumentsAreRefused) {
  uint8_t frame[64];
  // Each call has one bad argument. The 64-byte buffer is larger than a 4 x 4 Mono8 image, so its
  // size is not the reason for a refusal.
  EXPECT_EQ(TsimRenderFrame("Mono9", 4, 4, 0, 0, frame, sizeof frame), -1);
  EXPECT_EQ(TsimRenderFrame("Mono8", 0, 4, 0, 0, frame, sizeof frame), -1);
  EXPECT_EQ(TsimRenderFrame("Mono8", 4, -1, 0, 0, frame, sizeof frame), -1);
  EXPECT_EQ(TsimRenderFrame(nullptr, 4, 4, 0, 0, frame, sizeof frame), -1);
  EXPECT_EQ(TsimRenderFrame("Mono8", 4, 4, 0, 0, nullptr, sizeof frame), -1);
  EXPECT_EQ(TsimFrameNumber("Mono9", 4, 4, frame, sizeof frame), -1);
  std::memset(frame, 0, sizeof frame);
  // An 8 x 8 image has 64 samples, enough to hold a number, so the content is what gets refused:
  // all zeros must not pass for frame 0.
  EXPECT_EQ(TsimFrameNumber("Mono8", 8, 8, frame, sizeof frame), -1);
}

}  // namespace
}  // namespace sim_test
