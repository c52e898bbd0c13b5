// What the control and the inquire dispatch share: the control integer a
// control value stands for; the translation between value codes and camera
// values, so that a setting reads back with the code that sets it; and the
// lookup of a row by its type.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

#include "features/feature_table.h"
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

// The value codes of one setting, each with the camera value it stands for
// (an enumeration index, a command argument or an integer). Each code and
// each camera value appears once, so the list reads both ways.
class CodeMap {
 public:
  constexpr CodeMap() noexcept = default;
  constexpr CodeMap(std::span<const EnumText> entries) noexcept : entries_(entries) {}
  template <std::size_t N>
  constexpr CodeMap(const EnumText (&entries)[N]) noexcept : entries_(entries) {}

  [[nodiscard]] constexpr bool empty() const noexcept { return entries_.empty(); }
  // The camera value of a code; false when the code is not in the list.
  [[nodiscard]] constexpr bool toCamera(int32_t code, int32_t& cameraValue) const noexcept {
    return translate(&EnumText::code, &EnumText::index, code, cameraValue);
  }
  // The code of a camera value; false when the value is not in the list.
  [[nodiscard]] constexpr bool toCode(int32_t cameraValue, int32_t& code) const noexcept {
    return translate(&EnumText::index, &EnumText::code, cameraValue, code);
  }

 private:
  constexpr bool translate(int32_t EnumText::* from, int32_t EnumText::* to, int32_t key,
                           int32_t& translated) const noexcept {
    for (const EnumText& entry : entries_) {
      if (entry.*from == key) {
        translated = entry.*to;
        return true;
      }
    }
    return false;
  }

  std::span<const EnumText> entries_;
};

// The value codes of the settings that are not camera enumerations; those of
// the enumerations stand beside their texts in the feature table.
namespace value_codes {
// The on and off values for a camera flag or trigger mode of 1 and 0.
inline constexpr EnumText kOnOff[] = {{1, {}, VT_ON}, {0, {}, VT_OFF}};
inline constexpr EnumText kGrabMode[] = {{1, {}, 1}, {2, {}, 2}};
// The integer values 0 to 3 of setting 0x128, reported only.
inline constexpr EnumText kSetting128[] = {
    {0, {}, VT_VALUE_SETTING_128_0}, {1, {}, VT_VALUE_SETTING_128_1}, {2, {}, VT_VALUE_SETTING_128_2},
    {3, {}, VT_VALUE_SETTING_128_3}};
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
