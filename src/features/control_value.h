// What the control and the inquire table share: the control integer a
// control value stands for; the value codes of the enumerated settings, each
// with the camera value (enumeration index, command argument or flag) it
// stands for, so that a setting reads back with the code that sets it; and
// the lookup of a row by its type.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

#include "vortane/vortane.h"

namespace vortane {

// The control integer of a control value: the value truncated toward zero to
// a 64-bit integer, of which the low 32 bits are taken as a signed int32.
// NaN and magnitudes of 2^63 or more give 0.
constexpr int32_t controlInteger(double value) noexcept {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  // Written so that NaN fails the test too; inside the bounds the conversion
  // to int64 is exact truncation, and both narrowing steps are modular.
  if (!(value > -kTwoTo63 && value < kTwoTo63)) return 0;
  const auto whole = static_cast<int64_t>(value);
  return static_cast<int32_t>(static_cast<uint32_t>(whole));
}

// One value code and the camera value it stands for.
struct CodePair {
  int32_t code;
  int32_t cameraValue;
};

// The value codes of one setting. Each code and each camera value appears
// once, so the list reads both ways.
class CodeMap {
 public:
  constexpr CodeMap() noexcept = default;
  template <std::size_t N>
  constexpr CodeMap(const CodePair (&pairs)[N]) noexcept : pairs_(pairs) {}

  [[nodiscard]] constexpr bool empty() const noexcept { return pairs_.empty(); }
  // The camera value of a code; false when the code is not in the list.
  [[nodiscard]] constexpr bool toCamera(int32_t code, int32_t& cameraValue) const noexcept {
    return translate(&CodePair::code, &CodePair::cameraValue, code, cameraValue);
  }
  // The code of a camera value; false when the value is not in the list.
  [[nodiscard]] constexpr bool toCode(int32_t cameraValue, int32_t& code) const noexcept {
    return translate(&CodePair::cameraValue, &CodePair::code, cameraValue, code);
  }

 private:
  constexpr bool translate(int32_t CodePair::* from, int32_t CodePair::* to, int32_t key,
                           int32_t& translated) const noexcept {
    for (const CodePair& pair : pairs_) {
      if (pair.*from == key) {
        translated = pair.*to;
        return true;
      }
    }
    return false;
  }

  std::span<const CodePair> pairs_;
};

namespace value_codes {
// The on and off values for a camera flag or trigger mode of 1 and 0.
inline constexpr CodePair kOnOff[] = {{VT_ON, 1}, {VT_OFF, 0}};
inline constexpr CodePair kGrabMode[] = {{1, 1}, {2, 2}};
// Trigger source texts by enumeration index: "Line1", "TransferEnd", "Software".
inline constexpr CodePair kTriggerSource[] = {
    {VT_VALUE_TRIGGER_LINE1, 0}, {VT_VALUE_TRIGGER_TRANSFER_END, 1}, {VT_VALUE_TRIGGER_SOFTWARE, 2}};
// "LevelLow", "LevelHigh", "RisingEdge", "FallingEdge".
inline constexpr CodePair kTriggerCondition[] = {
    {VT_VALUE_LEVEL_LOW, 0}, {VT_VALUE_LEVEL_HIGH, 1}, {VT_VALUE_RISING_EDGE, 2}, {VT_VALUE_FALLING_EDGE, 3}};
// "Off", "Once", "Continuous".
inline constexpr CodePair kBalanceAuto[] = {{0, 0}, {VT_VALUE_BALANCE_ONCE, 1}, {VT_VALUE_BALANCE_CONTINUOUS, 2}};
// "Off", "GreyHorizontalRamp".
inline constexpr CodePair kTestImage[] = {{0, 0}, {VT_ON, 1}};
// "Off", "Timed", "ExposureWidth".
inline constexpr CodePair kExposureMode[] = {{0, 0}, {VT_VALUE_EXPOSURE_TIMED, 1}, {VT_VALUE_EXPOSURE_WIDTH, 2}};
// "StrobeOut", "StrobeSoftware".
inline constexpr CodePair kStrobeSource[] = {{VT_VALUE_STROBE_OUT, 0}, {VT_VALUE_STROBE_SOFTWARE, 1}};
// "LevelLow", "LevelHigh" for the strobe polarity; for the level command the
// argument 0 (low) or 1 (high).
inline constexpr CodePair kLevel[] = {{VT_VALUE_LEVEL_LOW, 0}, {VT_VALUE_LEVEL_HIGH, 1}};
// The user set selector's only entry, index 1 "UserSet1".
inline constexpr CodePair kUserSetSelector[] = {{VT_VALUE_USER_SET1, 1}};
// "Default", "UserSet1".
inline constexpr CodePair kDefaultUserSet[] = {{VT_DEFAULT, 0}, {VT_VALUE_USER_SET1, 1}};
// "Line2", "Line3".
inline constexpr CodePair kLineSelector[] = {{VT_VALUE_LINE2, 0}, {VT_VALUE_LINE3, 1}};
// "Input", "Output".
inline constexpr CodePair kLineDirection[] = {{VT_VALUE_INPUT, 0}, {VT_VALUE_OUTPUT, 1}};
// "UserOutput0", "UserOutput1" of either user output.
inline constexpr CodePair kUserOutput428[] = {{VT_VALUE_OUTPUT_428_0, 0}, {VT_VALUE_OUTPUT_428_1, 1}};
inline constexpr CodePair kUserOutput42C[] = {{VT_VALUE_OUTPUT_42C_0, 0}, {VT_VALUE_OUTPUT_42C_1, 1}};
// "Interpolation3x3", "Interpolation4x4", "Interpolation5x5".
inline constexpr CodePair kColorInterpolation[] = {
    {VT_VALUE_INTERPOLATION_3X3, 0}, {VT_VALUE_INTERPOLATION_4X4, 1}, {VT_VALUE_INTERPOLATION_5X5, 2}};
// The integer values 0 to 3 of setting 0x128, reported only.
inline constexpr CodePair kSetting128[] = {
    {VT_VALUE_SETTING_128_0, 0}, {VT_VALUE_SETTING_128_1, 1}, {VT_VALUE_SETTING_128_2, 2}, {VT_VALUE_SETTING_128_3, 3}};
}  // namespace value_codes

// Whether a table's rows have strictly increasing codes: sorted for the
// lookup, and no code with two rows.
template <class Row, std::size_t N>
constexpr bool hasIncreasingCodes(const Row (&rows)[N]) noexcept {
  return std::ranges::adjacent_find(rows, std::ranges::greater_equal{}, &Row::code) == std::end(rows);
}

// The row of a code in a table sorted by code; null when it has none.
template <class Row>
const Row* findRowByCode(std::span<const Row> rows, int32_t code) noexcept {
  const auto row = std::ranges::lower_bound(rows, code, {}, &Row::code);
  return row != rows.end() && row->code == code ? &*row : nullptr;
}

}  // namespace vortane
