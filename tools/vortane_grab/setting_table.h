// The digitizer's control and inquire types by name, for `info`, `get` and
// `set`: one row per type, with the names of the values it takes or gives.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vortane_grab {

enum class SettingUse { ControlAndInquire, ControlOnly, InquireOnly };
// Number: an integer answer, taken as a number or a value name; Text: a
// text answer of at most 100 bytes; Command: a control whose value is not
// used.
enum class SettingForm { Number, Text, Command };
// Where a setting lives: a camera feature stays on the camera; a digitizer
// setting lasts only while the digitizer is allocated.
enum class SettingPlace { Camera, Digitizer };

struct ValueName {
  std::string_view name;
  int32_t code;
};

struct Setting {
  std::string_view name;
  int32_t type;  // VT_CTL_* or VT_INQ_*
  SettingUse use;
  SettingForm form;
  SettingPlace place;
  std::span<const ValueName> values;  // the named values; empty: any number
  bool otherNumbers;                  // numbers besides the named values are taken
  std::string_view help;
};

std::span<const Setting> settingTable();
// The row of `name`; nullptr for a name not in the table.
const Setting* findSetting(std::string_view name);

// "software (20)" for a named value, else the number.
std::string valueInWords(const Setting& setting, int32_t value);
// The name of a named value; empty for any other.
std::string_view valueName(const Setting& setting, int32_t value);
// The control value of `text`: a value name or, where the row takes it, a
// number. Throws a usage error naming what the setting takes.
double parseSettingValue(const Setting& setting, std::string_view text);

// For --help: one line per setting with its use and values.
std::string describeSettings();

}  // namespace vortane_grab
