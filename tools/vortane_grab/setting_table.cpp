/*
 * Holds the one table that ties each setting's command-line name to its library code, the way it
 * may be used, its form and its named values, and converts between words and numbers with it.
 * Callers find a row with findSetting() or walk settingTable(), then pass the row back to
 * parseSettingValue() for input or valueInWords() for output. describeSettings() builds the help
 * from the same rows, so a new row shows up in the lookup, the listings and the help together. All
 * of it is constant data, so nothing needs setting up first.
 */
#include "setting_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iterator>

#include "tool_error.h"
#include "trigger_sources.h"
#include "vortane/vortane.h"

namespace vortane_grab {
namespace {

using enum SettingUse;
using enum SettingForm;
using enum SettingPlace;

// In these lists the name is what the user types and what is printed back, and the code is what
// goes to and comes from the library. A code that is missing from a list is printed as a bare
// number.
constexpr ValueName kOnOff[] = {{"on", VT_ON}, {"off", VT_OFF}};
constexpr ValueName kMirror[] = {{"on", VT_MIRROR_ON}, {"off", 0}, {"default", VT_DEFAULT}};
// Settings that use this list take its names only: `rearm` is accepted, while a typed 2 is
// refused.
constexpr ValueName kGrabModes[] = {{"request-each", 1}, {"rearm", 2}};
// The trigger sources by the names the command line uses for them.
constexpr auto kTriggerSourceNames = [] {
  // Filled at compile time and sized by kTriggerSources, so a source added there becomes a value
  // of `trigger-source` without a change here.
  std::array<ValueName, std::size(kTriggerSources)> names{};
  for (size_t i = 0; i < names.size(); ++i) names[i] = {kTriggerSources[i].optionName, kTriggerSources[i].code};
  return names;
}();
constexpr ValueName kEdgesAndLevels[] = {{"rising-edge", VT_VALUE_RISING_EDGE},
                                         {"falling-edge", VT_VALUE_FALLING_EDGE},
                                         {"level-low", VT_VALUE_LEVEL_LOW},
                                         {"level-high", VT_VALUE_LEVEL_HIGH}};
constexpr ValueName kLevels[] = {{"level-low", VT_VALUE_LEVEL_LOW}, {"level-high", VT_VALUE_LEVEL_HIGH}};
// The same two codes as kLevels under shorter names: `level-command` takes `low`, whereas
// `strobe-polarity` takes `level-low`.
constexpr ValueName kLevelCommands[] = {{"low", VT_VALUE_LEVEL_LOW}, {"high", VT_VALUE_LEVEL_HIGH}};
constexpr ValueName kBalanceAuto[] = {
    {"off", 0}, {"once", VT_VALUE_BALANCE_ONCE}, {"continuous", VT_VALUE_BALANCE_CONTINUOUS}};
constexpr ValueName kTestImages[] = {{"off", 0}, {"grey-horizontal-ramp", VT_ON}};
constexpr ValueName kExposureModes[] = {
    {"off", 0}, {"timed", VT_VALUE_EXPOSURE_TIMED}, {"exposure-width", VT_VALUE_EXPOSURE_WIDTH}};
constexpr ValueName kStrobeSources[] = {{"strobe-out", VT_VALUE_STROBE_OUT},
                                        {"strobe-software", VT_VALUE_STROBE_SOFTWARE}};
// With a single name, the error for a wrong value reads "is not user-set1", without "one of".
constexpr ValueName kUserSets[] = {{"user-set1", VT_VALUE_USER_SET1}};
constexpr ValueName kDefaultUserSets[] = {{"default", VT_DEFAULT}, {"user-set1", VT_VALUE_USER_SET1}};
constexpr ValueName kSetting128[] = {{"value0", VT_VALUE_SETTING_128_0},
                                     {"value1", VT_VALUE_SETTING_128_1},
                                     {"value2", VT_VALUE_SETTING_128_2},
                                     {"value3", VT_VALUE_SETTING_128_3}};
constexpr ValueName kLines[] = {{"line2", VT_VALUE_LINE2}, {"line3", VT_VALUE_LINE3}};
constexpr ValueName kDirections[] = {{"input", VT_VALUE_INPUT}, {"output", VT_VALUE_OUTPUT}};
constexpr ValueName kUserOutputs428[] = {{"user-output0", VT_VALUE_OUTPUT_428_0},
                                         {"user-output1", VT_VALUE_OUTPUT_428_1}};
constexpr ValueName kUserOutputs42C[] = {{"user-output0", VT_VALUE_OUTPUT_42C_0},
                                         {"user-output1", VT_VALUE_OUTPUT_42C_1}};
constexpr ValueName kInterpolations[] = {{"3x3", VT_VALUE_INTERPOLATION_3X3},
                                         {"4x4", VT_VALUE_INTERPOLATION_4X4},
                                         {"5x5", VT_VALUE_INTERPOLATION_5X5}};
constexpr ValueName kImageKinds[] = {{"mono8", VT_IMAGE_MONO8},
                                     {"mono16", VT_IMAGE_MONO16},
                                     {"rgb24", VT_IMAGE_RGB24},
                                     {"bayer8", VT_IMAGE_BAYER8}};
// An empty list: no number gets a name in the output, and parseSettingValue() takes every finite
// number.
constexpr std::span<const ValueName> kAnyNumber;

// Each row gives the name, the code, the use, the form, the place, the named values, whether other
// numbers are taken too, and the help. Names must be unique, since findSetting() stops at the
// first match and the JSON listing uses them as keys. The order of the rows is the order of the
// help and of the text listing. One code serves both to set and to inquire a ControlAndInquire
// row. Digitizer and Camera are places here; `set` warns that a value placed in the digitizer does
// not last.
constexpr Setting kSettings[] = {
    {"image-kind", VT_INQ_IMAGE_KIND, InquireOnly, Number, Digitizer, kImageKinds, false, "the kind of its image buffers"},
    {"width", VT_INQ_WIDTH, InquireOnly, Number, Camera, kAnyNumber, true, "image width in pixels"},
    {"height", VT_INQ_HEIGHT, InquireOnly, Number, Camera, kAnyNumber, true, "image height in pixels"},
    {"model-name", VT_INQ_MODEL_NAME, InquireOnly, Text, Camera, kAnyNumber, false, "the camera's model"},
    {"text-004", VT_INQ_TEXT_004, InquireOnly, Text, Camera, kAnyNumber, false, "device text 0x004"},
    {"text-0c4", VT_INQ_TEXT_0C4, InquireOnly, Text, Camera, kAnyNumber, false, "device text 0x0c4"},
    {"text-084", VT_INQ_TEXT_084, InquireOnly, Text, Camera, kAnyNumber, false, "device text 0x084"},
    {"serial-number", VT_INQ_TEXT_0A4, InquireOnly, Text, Camera, kAnyNumber, false,
     "device text 0x0a4, the serial number -c takes"},
    {"grab-mode", VT_CTL_GRAB_MODE, ControlAndInquire, Number, Digitizer, kGrabModes, false,
     "request-each: each grab requests its frame; rearm: the next request is made at once"},
    {"grab-timeout", VT_CTL_GRAB_TIMEOUT, ControlAndInquire, Number, Digitizer, kAnyNumber, true,
     "grab time-out in milliseconds"},
    {"trigger-mode", VT_CTL_TRIGGER_MODE, ControlAndInquire, Number, Digitizer, kOnOff, false,
     "the camera's trigger; inquired as last set through the digitizer"},
    {"trigger-source", VT_CTL_TRIGGER_SOURCE, ControlAndInquire, Number, Camera, kTriggerSourceNames, false, "what triggers"},
    {"trigger-condition", VT_CTL_TRIGGER_CONDITION, ControlAndInquire, Number, Camera, kEdgesAndLevels, false,
     "the edge or level of the trigger line"},
    {"trigger-pacing", VT_CTL_TRIGGER_PACING, ControlAndInquire, Number, Digitizer, kOnOff, false,
     "continuous grabs fire the software trigger at trigger-rate"},
    {"trigger-rate", VT_CTL_TRIGGER_RATE, ControlAndInquire, Number, Digitizer, kAnyNumber, true,
     "paced software triggers per second"},
    {"min-frame-delay", VT_CTL_MIN_FRAME_DELAY, ControlAndInquire, Number, Digitizer, kAnyNumber, true,
     "milliseconds a frame must take after its request (at most 1000)"},
    {"ignore-frame-delay", VT_CTL_IGNORE_FRAME_DELAY, ControlAndInquire, Number, Digitizer, kOnOff, false,
     "on: the frame-delay test is off"},
    {"mirror-x", VT_CTL_MIRROR_X, ControlAndInquire, Number, Digitizer, kMirror, true,
     "mirror left to right (on only for 'on')"},
    {"mirror-y", VT_CTL_MIRROR_Y, ControlAndInquire, Number, Digitizer, kMirror, true,
     "mirror top to bottom (on only for 'on')"},
    {"sharpen", VT_CTL_SHARPEN, ControlAndInquire, Number, Digitizer, kAnyNumber, true,
     "sharpening strength, 0 off, above 100 acts as 100"},
    {"invert", VT_CTL_INVERT, ControlAndInquire, Number, Digitizer, kOnOff, true, "the negative (on only for 'on')"},
    {"halt", VT_CTL_HALT, ControlOnly, Command, Digitizer, kAnyNumber, false, "halt a continuous grab"},
    {"test-image", VT_CTL_TEST_IMAGE, ControlAndInquire, Number, Camera, kTestImages, false, "the camera's test image"},
    {"exposure-mode", VT_CTL_EXPOSURE_MODE, ControlAndInquire, Number, Camera, kExposureModes, false, ""},
    {"strobe-source", VT_CTL_STROBE_SOURCE, ControlAndInquire, Number, Camera, kStrobeSources, false, ""},
    {"strobe-polarity", VT_CTL_STROBE_POLARITY, ControlAndInquire, Number, Camera, kLevels, false, ""},
    {"balance-auto", VT_CTL_BALANCE_AUTO, ControlAndInquire, Number, Camera, kBalanceAuto, false,
     "automatic white balance"},
    {"red-balance", VT_CTL_RED_BALANCE, ControlAndInquire, Number, Camera, kAnyNumber, true, "balance value of red"},
    {"blue-balance", VT_CTL_BLUE_BALANCE, ControlAndInquire, Number, Camera, kAnyNumber, true,
     "balance value of blue"},
    {"color-interpolation", VT_CTL_COLOR_INTERPOLATION, ControlAndInquire, Number, Camera, kInterpolations, false, ""},
    {"user-set-selector", VT_CTL_USER_SET_SELECTOR, ControlAndInquire, Number, Camera, kUserSets, false, ""},
    {"default-user-set", VT_CTL_DEFAULT_USER_SET, ControlAndInquire, Number, Camera, kDefaultUserSets, false, ""},
    {"user-set-command-404", VT_CTL_USER_SET_COMMAND_404, ControlOnly, Command, Camera, kAnyNumber, false,
     "execute user-set command 0x404"},
    {"user-set-command-408", VT_CTL_USER_SET_COMMAND_408, ControlOnly, Command, Camera, kAnyNumber, false,
     "execute user-set command 0x408"},
    {"line-selector", VT_CTL_LINE_SELECTOR, ControlAndInquire, Number, Camera, kLines, false, ""},
    {"line-direction", VT_CTL_LINE_DIRECTION, ControlAndInquire, Number, Camera, kDirections, false,
     "of the selected line"},
    {"level-command", VT_CTL_LEVEL_COMMAND, ControlOnly, Number, Camera, kLevelCommands, false,
     "drive the level command low or high"},
    {"user-output-428", VT_CTL_USER_OUTPUT_428, ControlAndInquire, Number, Camera, kUserOutputs428, false, ""},
    {"user-output-42c", VT_CTL_USER_OUTPUT_42C, ControlAndInquire, Number, Camera, kUserOutputs42C, false, ""},
    {"flag-11c", VT_INQ_FLAG_11C, InquireOnly, Number, Camera, kOnOff, false, "camera flag 0x11c"},
    {"setting-128", VT_INQ_SETTING_128, InquireOnly, Number, Camera, kSetting128, false, "camera setting 0x128"},
    {"reading-420", VT_INQ_READING_420, InquireOnly, Number, Camera, kAnyNumber, true, "camera reading 0x420"},
    {"reading-424", VT_INQ_READING_424, InquireOnly, Number, Camera, kAnyNumber, true, "camera reading 0x424"},
    {"setting-000", VT_CTL_SETTING_000, ControlAndInquire, Number, Camera, kAnyNumber, true, "camera setting 0x000"},
    {"setting-110", VT_CTL_SETTING_110, ControlAndInquire, Number, Camera, kAnyNumber, true, "camera setting 0x110"},
    {"setting-114", VT_CTL_SETTING_114, ControlAndInquire, Number, Camera, kAnyNumber, true, "camera setting 0x114"},
    {"setting-210", VT_CTL_SETTING_210, ControlAndInquire, Number, Camera, kAnyNumber, true, "camera setting 0x210"},
    {"setting-260", VT_CTL_SETTING_260, ControlAndInquire, Number, Camera, kAnyNumber, true, "camera setting 0x260"},
    {"setting-264", VT_CTL_SETTING_264, ControlAndInquire, Number, Camera, kAnyNumber, true, "camera setting 0x264"},
    {"setting-300", VT_CTL_SETTING_300, ControlAndInquire, Number, Camera, kAnyNumber, true, "camera setting 0x300"},
    {"setting-304", VT_CTL_SETTING_304, ControlAndInquire, Number, Camera, kAnyNumber, true, "camera setting 0x304"},
    {"setting-30c", VT_CTL_SETTING_30C, ControlAndInquire, Number, Camera, kAnyNumber, true, "camera setting 0x30c"},
    {"setting-338", VT_CTL_SETTING_338, ControlAndInquire, Number, Camera, kAnyNumber, true, "camera setting 0x338"},
    {"setting-410", VT_CTL_SETTING_410, ControlAndInquire, Number, Camera, kAnyNumber, true, "camera setting 0x410"},
    {"setting-430", VT_CTL_SETTING_430, ControlAndInquire, Number, Camera, kAnyNumber, true, "camera setting 0x430"},
    {"setting-434", VT_CTL_SETTING_434, ControlAndInquire, Number, Camera, kAnyNumber, true, "camera setting 0x434"},
};

// Joins the names with commas and adds the free number last: "request-each, rearm" for
// `grab-mode`, "on, off, default or a number" for `mirror-x`, and "a number" for `grab-timeout`,
// which has no names.
std::string valueList(const Setting& setting) {
  std::string list;
  for (const ValueName& value : setting.values) list += (list.empty() ? "" : ", ") + std::string(value.name);
  if (setting.otherNumbers) list += list.empty() ? "a number" : " or a number";
  return list;
}

// describeSettings() pads these words to a column of 10, so none may be longer than that; "get,
// set" takes 8.
std::string_view useWords(SettingUse use) {
  switch (use) {
    case ControlAndInquire: return "get, set";
    case ControlOnly: return "set";
    case InquireOnly: return "get";
  }
  // Reached only by a value outside the enumerators; the switch has no default, so a compiler can
  // warn when a new one is not handled.
  return {};
}

}  // namespace

// The span views the static table, so it and pointers to its rows stay valid for the whole run.
std::span<const Setting> settingTable() { return kSettings; }

// Compares the whole name, case included, and returns null when no row has it; the caller must
// test for that.
const Setting* findSetting(std::string_view name) {
  const auto found = std::find_if(std::begin(kSettings), std::end(kSettings),
                                  [&](const Setting& setting) { return setting.name == name; });
  return found == std::end(kSettings) ? nullptr : &*found;
}

// The first entry with the code wins, so if two names ever shared a code, the earlier one would be
// shown. An empty view means that the code has no name.
std::string_view valueName(const Setting& setting, int32_t value) {
  for (const ValueName& named : setting.values) {
    if (named.code == value) return named.name;
  }
  return {};
}

// For `grab-mode`, 2 becomes "rearm (2)" and an unlisted 7 becomes "7".
std::string valueInWords(const Setting& setting, int32_t value) {
  const std::string_view name = valueName(setting, value);
  return name.empty() ? std::to_string(value) : std::string(name) + " (" + std::to_string(value) + ")";
}

// Tries the names first and then a number, and throws a usage error that lists what the setting
// takes. The result is a double, so a setting that takes free numbers can be given a fraction; a
// named value returns its integer code.
double parseSettingValue(const Setting& setting, std::string_view text) {
  for (const ValueName& named : setting.values) {
    if (named.name == text) return named.code;
  }
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The number must use up the whole text: "500" and "1e3" pass, while "500ms" stops at the "m"
  // and "0x10" at the "x". from_chars skips no leading space and takes no plus sign, so " 5" and
  // "+5" fail as well. It does read "inf" and "nan", which isfinite() then refuses.
  const bool isNumber = !text.empty() && error == std::errc() && end == text.data() + text.size() && std::isfinite(number);
  // A well-formed number is still refused when the setting has names and otherNumbers is false, so
  // a code outside the list cannot be set by its number.
  if (isNumber && (setting.otherNumbers || setting.values.empty())) return number;
  // "one of" is put in only before two or more names, so a wrong `grab-timeout` reads "is not a
  // number".
  throw usageError(std::string(setting.name) + ": '" + std::string(text) + "' is not " +
                   (setting.values.size() > 1 ? "one of " : "") + valueList(setting));
}

std::string describeSettings() {
  size_t width = 0;
  // A first pass finds the widest name, because every row is padded to it. The widest is
  // `user-set-command-404` with 20 characters, so `halt` is followed by 20 - 4 + 2 = 18 spaces.
  for (const Setting& setting : kSettings) width = std::max(width, setting.name.size());
  std::string text;
  for (const Setting& setting : kSettings) {
    std::string line = "  " + std::string(setting.name) + std::string(width - setting.name.size() + 2, ' ');
    line += std::string(useWords(setting.use));
    // "set" gets 7 spaces and "get, set" gets 2. The subtraction is unsigned, so words longer than
    // 10 characters would ask for a huge string.
    line += std::string(10 - useWords(setting.use).size(), ' ');
    // The value list suits numbers only: texts and commands have no named values in the table, and
    // valueList() would give an empty string for them.
    std::string values = setting.form == Text ? "text" : setting.form == Command ? "no value" : valueList(setting);
    // The semicolon comes with the help text, so a row without one ends after its values.
    if (!setting.help.empty()) values += "; " + std::string(setting.help);
    text += line + values + "\n";
  }
  return text;
}

}  // namespace vortane_grab
