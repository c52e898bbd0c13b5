/*
 * Carries out the three setting subcommands on one camera. Each parses its options, answers --help
 * and checks its arguments before it loads the camera configuration and constructs an OpenCamera,
 * which holds the library, the system and the digitizer until the command returns. Values take one
 * path: read() inquires into a Reading, which inWords() turns into text or readingJson() into
 * JSON, so the status of a failed inquiry reaches the output. The setting table decides how a
 * setting is read and whether it can be set.
 */
#include "setting_commands.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "camera_choice.h"
#include "camera_configuration.h"
#include "command_line.h"
#include "digitizer.h"
#include "imaging.h"
#include "json_output.h"
#include "setting_table.h"
#include "status_words.h"
#include "tool_error.h"

namespace vortane_grab {
namespace {

constexpr Option kInfoOptions[] = {
    {"camera", 'c', "K", "the camera: its place in the device list or its serial number (default 0)"},
    {"json", 0, {}, "print the settings as one JSON object"},
    {"config", 0, "FILE", "take the cameras from a JSON camera configuration (stand-in transport layer)"},
    {"help", 'h', {}, "show this help and the settings, and exit"},
};
constexpr Option kSettingOptions[] = {
    {"camera", 'c', "K", "the camera: its place in the device list or its serial number (default 0)"},
    {"config", 0, "FILE", "take the cameras from a JSON camera configuration (stand-in transport layer)"},
    {"help", 'h', {}, "show this help and the settings, and exit"},
};

constexpr char kInfoUsage[] =
    "Usage: vortane-grab info [OPTION]...\n"
    "Opens one camera as a digitizer and shows every value the digitizer can be\n"
    "inquired for, in words: named values with their codes, numbers, texts, and\n"
    "for a value the camera cannot give, the reason.\n"
    "\n"
    "Options:\n";
constexpr char kGetUsage[] =
    "Usage: vortane-grab get [OPTION]... NAME\n"
    "Shows one inquire value of a camera's digitizer.\n"
    "\n"
    "Options:\n";
constexpr char kSetUsage[] =
    "Usage: vortane-grab set [OPTION]... NAME [VALUE]\n"
    "Sets one control of a camera's digitizer to VALUE (a value name or a\n"
    "number; a command takes none) and shows what the digitizer then answers.\n"
    "A camera setting stays on the camera; a digitizer setting lasts only while\n"
    "this command holds the digitizer: give those to 'grab' as options.\n"
    "\n"
    "Options:\n";

constexpr char kSettingsHeading[] = "\nSettings (name, what takes it, values):\n";

// One inquiry: the value, or the status it failed with.
struct Reading {
  // Negative when the inquiry failed; the number or the text counts only otherwise.
  int32_t status = 0;
  int32_t number = 0;
  std::string text;
};

// The form picks the inquiry and with it the field that is filled: `text` for a Text setting,
// `number` for the others.
Reading read(const Digitizer& digitizer, const Setting& setting) {
  Reading reading;
  reading.status = setting.form == SettingForm::Text ? digitizer.inquireText(setting.type, reading.text)
                                                      : digitizer.tryInquire(setting.type, reading.number);
  return reading;
}

// The status is tested first, so a failed inquiry shows its reason in place of a value that was
// never read.
std::string inWords(const Setting& setting, const Reading& reading) {
  if (reading.status < 0) return statusInParentheses(reading.status);
  return setting.form == SettingForm::Text ? reading.text : valueInWords(setting, reading.number);
}

// An entry has either `status` and `error` or a `value`. A number also gets `valueName`, which is
// null when the table has no name for that number, so the key is there for every number read.
Json readingJson(const Setting& setting, const Reading& reading) {
  Json entry = {{"type", setting.type}};
  if (reading.status < 0) {
    entry["status"] = reading.status;
    entry["error"] = statusWords(reading.status);
  } else if (setting.form == SettingForm::Text) {
    entry["value"] = reading.text;
  } else {
    entry["value"] = reading.number;
    const std::string_view name = valueName(setting, reading.number);
    entry["valueName"] = name.empty() ? Json(nullptr) : Json(name);
  }
  return entry;
}

// The reference points into the static setting table, so it outlives the command. An unknown name
// ends as a usage error, before a camera is opened.
const Setting& namedSetting(std::string_view name) {
  const Setting* setting = findSetting(name);
  if (setting == nullptr) throw usageError("no setting is named '" + std::string(name) + "'");
  return *setting;
}

// Without --camera the text keeps the default of CameraChoice, and that is checked as well.
CameraChoice cameraChoice(const ParsedOptions& options) {
  CameraChoice choice;
  if (options.has("camera")) choice.text = std::string(options.value("camera"));
  checkCameraChoice(choice.text);
  return choice;
}

std::optional<std::string> configPath(const ParsedOptions& options) {
  return options.has("config") ? std::optional<std::string>(options.value("config")) : std::nullopt;
}

// True tells the caller to return 0 at once. The callers ask before they look at the operands, so
// `get --help` works without a NAME.
bool showHelp(const ParsedOptions& options, const char* usage, std::span<const Option> table) {
  if (!options.has("help")) return false;
  std::printf("%s%s%s%s", usage, describeOptions(table).c_str(), kSettingsHeading, describeSettings().c_str());
  return true;
}

// The library, the system and the chosen camera's digitizer, released in
// reverse order.
struct OpenCamera {
  // Members are initialised in the order of their declaration, so the library, the system and
  // `number` are ready when this initialiser uses them. Moving `digitizer` up would break that.
  explicit OpenCamera(const CameraChoice& choice) : digitizer(openChosenCamera(imaging.systemId(), choice, number)) {}

  LibraryContext library;
  ImagingSystem imaging;
  int32_t number = 0;
  Digitizer digitizer;
};

}  // namespace

std::vector<std::string> digitizerSettingLines(const Digitizer& digitizer) {
  std::vector<std::string> lines;
  // snprintf cuts a longer line to 255 characters; names shorter than 22 are padded so that the
  // values line up.
  char line[256];
  for (const Setting& setting : settingTable()) {
    if (setting.use == SettingUse::ControlOnly) continue;
    std::snprintf(line, sizeof line, "  %-22s%s", std::string(setting.name).c_str(),
                  inWords(setting, read(digitizer, setting)).c_str());
    lines.emplace_back(line);
  }
  return lines;
}

Json digitizerSettingsJson(const Digitizer& digitizer) {
  Json settings = Json::object();
  for (const Setting& setting : settingTable()) {
    // A value that cannot be read does not end the listing: its entry carries the status instead.
    if (setting.use != SettingUse::ControlOnly) settings[setting.name] = readingJson(setting, read(digitizer, setting));
  }
  return settings;
}

int runInfo(std::span<char* const> args) {
  const ParsedOptions options = parseOptions(kInfoOptions, args);
  if (showHelp(options, kInfoUsage, kInfoOptions)) return 0;
  const CameraChoice choice = cameraChoice(options);
  // Comes before the OpenCamera, because the configuration can supply the cameras to choose from.
  loadCameraConfiguration(configPath(options));
  const OpenCamera camera(choice);

  if (options.has("json")) {
    printJson({{"camera", camera.number}, {"settings", digitizerSettingsJson(camera.digitizer)}});
    return 0;
  }
  std::printf("camera %d\n", camera.number);
  for (const std::string& line : digitizerSettingLines(camera.digitizer)) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  return 0;
}

int runGet(std::span<char* const> args) {
  const ParsedOptions options = parseOptions(kSettingOptions, args, 1);
  if (showHelp(options, kGetUsage, kSettingOptions)) return 0;
  if (options.operands().empty()) throw usageError("no setting named (the settings: 'vortane-grab get --help')");
  const Setting& setting = namedSetting(options.operands()[0]);
  if (setting.use == SettingUse::ControlOnly) throw usageError(std::string(setting.name) + " can be set, not read");
  const CameraChoice choice = cameraChoice(options);
  loadCameraConfiguration(configPath(options));
  const OpenCamera camera(choice);

  const Reading reading = read(camera.digitizer, setting);
  // Here a failed inquiry is the failure of the command, whereas `info` prints the reason in the
  // value's place and goes on.
  if (reading.status < 0) throw statusError("cannot read " + std::string(setting.name), reading.status);
  std::printf("%s %s\n", std::string(setting.name).c_str(), inWords(setting, reading).c_str());
  std::fflush(stdout);
  return 0;
}

// The name, the number of operands and the value are all checked before the camera is opened, so a
// mistyped command changes nothing on it.
int runSet(std::span<char* const> args) {
  const ParsedOptions options = parseOptions(kSettingOptions, args, 2);
  if (showHelp(options, kSetUsage, kSettingOptions)) return 0;
  const auto& operands = options.operands();
  if (operands.empty()) throw usageError("no setting named (the settings: 'vortane-grab set --help')");
  const Setting& setting = namedSetting(operands[0]);
  if (setting.use == SettingUse::InquireOnly) throw usageError(std::string(setting.name) + " can be read, not set");
  const bool command = setting.form == SettingForm::Command;
  if (command && operands.size() > 1) throw usageError(std::string(setting.name) + " takes no value");
  if (!command && operands.size() < 2) throw usageError(std::string(setting.name) + " needs a value");
  // A command has no operand to parse; its control is called with 0.
  const double value = command ? 0.0 : parseSettingValue(setting, operands[1]);
  const CameraChoice choice = cameraChoice(options);
  loadCameraConfiguration(configPath(options));
  const OpenCamera camera(choice);

  camera.digitizer.control(setting.type, value, setting.name);
  // A control that cannot be inquired has no answer to show. That holds for commands such as
  // `halt`, but also for `level-command`, which does take a value.
  if (setting.use == SettingUse::ControlOnly) {
    std::printf("%s done\n", std::string(setting.name).c_str());
  } else {
    // Shows what the inquiry returns, not the value asked for, so the two may differ. If this
    // inquiry fails, its status is printed in words and the exit status is still 0.
    std::printf("%s %s\n", std::string(setting.name).c_str(), inWords(setting, read(camera.digitizer, setting)).c_str());
  }
  // `grab-timeout 500` gets this note; `exposure-mode timed` does not, as its place is the camera,
  // and neither does `halt`, which leaves no value behind.
  if (setting.place == SettingPlace::Digitizer && setting.form != SettingForm::Command) {
    std::printf("(a digitizer setting: it ends when this command frees the digitizer)\n");
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace vortane_grab
