// The control integer of an IMdigControl value.
#include "control/control_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace vortane {
namespace {

// Usable where a constant is needed, e.g. in a table.
static_assert(controlInteger(-9997.5) == -9997);

struct Conversion {
  double value;
  int32_t expected;
};

constexpr double kTwoTo31 = 2147483648.0;
constexpr double kTwoTo32 = 4294967296.0;
constexpr double kTwoTo63 = 9223372036854775808.0;

TEST(ControlInteger, TruncatesTowardZeroAndKeepsTheLow32BitsOfThe64BitInteger) {
  const Conversion cases[] = {
      {20.9, 20},
      {-20.9, -20},
      {-9997.5, -9997},
      {0.999, 0},
      {-0.999, 0},
      {-0.0, 0},
      {268435456.0, 0x10000000},
      {kTwoTo32 + 17, 17},
      {-kTwoTo32 - 17, -17},
      {kTwoTo32 - 1, -1},
      {kTwoTo31, INT32_MIN},
      {kTwoTo31 - 1, INT32_MAX},
      {-kTwoTo31, INT32_MIN},
      {-kTwoTo31 - 1, INT32_MAX},
      // The largest doubles inside the 64-bit range: 0x7FFFFFFFFFFFFC00 and
      // its negative, whose low words are 0xFFFFFC00 and 0x00000400.
      {kTwoTo63 - 1024, -1024},
      {-(kTwoTo63 - 1024), 1024},
  };
  for (const Conversion& c : cases) EXPECT_EQ(controlInteger(c.value), c.expected) << c.value;
}

TEST(ControlInteger, NaNAndMagnitudesOf2To63OrMoreGiveZero) {
  const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                           -std::numeric_limits<double>::quiet_NaN(),
                           kTwoTo63,
                           -kTwoTo63,
                           kTwoTo63 * 2,
                           1e300,
                           -1e300,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
  for (double value : values) EXPECT_EQ(controlInteger(value), 0) << value;
}

}  // namespace
}  // namespace vortane
