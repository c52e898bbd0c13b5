/*
 * Reads one camera in two passes: first through a digitizer, for its model name and settings, then
 * through the transport layer's own handles, for the access and value of each row of
 * kFeatureTable. runFeatures gives each pass its own scope, because the digitizer must have let go
 * of the camera before CameraFeatures opens it. Only the camera's number and the text and JSON
 * already gathered cross from one pass to the other. readFeature keeps raw statuses beside the
 * answers, and accessWords, valueWords and featureJson word them later, so one feature that
 * refuses to answer does not stop the listing.
 */
#include "features_command.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "camera_choice.h"
#include "camera_configuration.h"
#include "command_line.h"
#include "digitizer.h"
#include "features/feature_table.h"
#include "imaging.h"
#include "json_output.h"
#include "setting_commands.h"
#include "status_words.h"
#include "tool_error.h"
#include "transport_abi.h"

namespace vortane_grab {
namespace {

using vortane::FeatureKind;
using vortane::FeatureRow;

constexpr Option kFeaturesOptions[] = {
    {"camera", 'c', "K", "the camera: its place in the device list or its serial number (default 0)"},
    {"json", 0, {}, "print the features and settings as one JSON object"},
    {"config", 0, "FILE", "take the cameras from a JSON camera configuration (stand-in transport layer)"},
    {"help", 'h', {}, "show this help and exit"},
};

constexpr char kFeaturesUsage[] =
    "Usage: vortane-grab features [OPTION]...\n"
    "Shows every feature of the camera's feature table that VORTANE uses: its\n"
    "identifier, name, type, the access the camera grants (read, write) and its\n"
    "current value, read from the camera through the transport layer; then the\n"
    "digitizer's settings, as 'info' shows them. A value the camera does not\n"
    "give says why.\n"
    "\n"
    "Options:\n";

// The transport layer's waits for the device list.
constexpr uint32_t kDeviceListTimeoutMs = 500;
// The identifier buffers in CameraFeatures are zero-filled and one byte longer than this, while
// the calls are offered only this much, so an identifier of full length still ends in a zero.
constexpr uint32_t kIdCapacity = 1024;
constexpr uint32_t kTextCapacity = 256;

// A transport-layer handle, closed by `close` when the object goes.
template <int32_t(TRANSPORT_CALL* close)(uint32_t)>
class Handle {
 public:
  Handle() = default;
  // A value of zero means the open call was never reached or gave no handle, and then there is
  // nothing to close.
  ~Handle() {
    if (value_ != 0) close(value_);
  }
  // Two copies would close the same handle twice, so there is only ever one owner.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  // The open calls write the handle through this pointer. Use it once per object: a second open
  // would overwrite the first handle, which would then never be closed.
  uint32_t* out() { return &value_; }
  uint32_t get() const { return value_; }

 private:
  uint32_t value_ = 0;
};

// Zero and positive statuses pass; a negative one becomes an exception, with `action` saying what
// could not be done.
void check(int32_t status, const std::string& action) {
  if (status < 0) throw statusError(action, status);
}

// The camera's feature access, opened as the library opens it; closed in
// reverse order. The digitizer must not hold the camera meanwhile.
struct CameraFeatures {
  // Each step needs what the one before it produced: transport layer, first interface, camera,
  // port, feature access. When a check throws halfway, the members are still destroyed although
  // the constructor did not finish, so the handles opened up to then are closed.
  explicit CameraFeatures(int32_t number) {
    check(TLOpen(transport.out()), "cannot open the transport layer");
    TLUpdateInterfaceList(transport.get(), 0);
    char id[kIdCapacity + 1] = {};
    uint32_t size = kIdCapacity;
    check(TLGetInterfaceID(transport.get(), 0, id, &size), "cannot name the first interface");
    check(TLOpenInterface(transport.get(), id, interface.out()), "cannot open the first interface");
    IFUpdateDeviceList(interface.get(), kDeviceListTimeoutMs);
    char deviceId[kIdCapacity + 1] = {};
    // The call above got the address of `size` and may have changed it, so the full room is
    // offered again.
    size = kIdCapacity;
    const std::string camera = "camera " + std::to_string(number);
    check(IFGetDeviceID(interface.get(), static_cast<uint32_t>(number), deviceId, &size), "cannot name " + camera);
    check(IFOpenDevice(interface.get(), deviceId, transport_abi::kAccessControl, device.out()), "cannot open " + camera);
    // The port is a plain number that nothing here closes; it serves only to open `features`.
    uint32_t port = 0;
    check(DevGetPort(device.get(), &port), "cannot reach the features of " + camera);
    check(RegOpen(port, features.out()), "cannot reach the features of " + camera);
  }

  // Declared in teardown order, last closed first.
  Handle<TLClose> transport;
  Handle<IFClose> interface;
  Handle<DevClose> device;
  Handle<RegClose> features;
};

// One feature as the camera answers for it.
struct FeatureReading {
  int32_t accessStatus = 0;
  int32_t access = 0;      // the access answer: 3 read and write, 2 write, 1 read
  int32_t valueStatus = 0;
  std::string value;       // a number or a text
};

const char* typeName(FeatureKind kind) {
  switch (kind) {
    case FeatureKind::Integer: return "integer";
    case FeatureKind::String: return "text";
    case FeatureKind::Command: return "command";
  }
  return "?";
}

// The answer is compared as a whole and not bit by bit: 5 counts as neither readable nor writable,
// and accessWords then shows "none (5)", which keeps the raw number visible.
bool readable(int32_t access) { return access == 1 || access == transport_abi::kAccessReadWrite; }
bool writable(int32_t access) {
  return access == transport_abi::kAccessWriteOnly || access == transport_abi::kAccessReadWrite;
}

std::string accessWords(const FeatureReading& reading) {
  if (reading.accessStatus < 0) return statusInParentheses(reading.accessStatus);
  if (readable(reading.access) && writable(reading.access)) return "read, write";
  if (readable(reading.access)) return "read";
  if (writable(reading.access)) return "write";
  return "none (" + std::to_string(reading.access) + ")";
}

// Access and value are asked for separately, each with its own status, so a value is still tried
// when the access question fails. For a command only the access is asked: its valueStatus stays 0
// and its value empty.
FeatureReading readFeature(uint32_t features, const FeatureRow& row) {
  FeatureReading reading;
  const auto id = static_cast<uint32_t>(row.id);
  int32_t type = 0;
  uint32_t size = sizeof reading.access;
  reading.accessStatus = RegGetData(features, id, transport_abi::kKindAccess, &type, &reading.access, &size);
  if (row.kind == FeatureKind::Integer) {
    int32_t value = 0;
    size = sizeof value;
    reading.valueStatus = RegGetData(features, id, transport_abi::kKindInteger, &type, &value, &size);
    // Stored even when the call failed, so `value` means nothing until valueStatus has been
    // checked, as valueWords and featureJson do.
    reading.value = std::to_string(value);
  } else if (row.kind == FeatureKind::String) {
    char text[kTextCapacity + 1] = {};  // one byte more than offered: always terminated
    size = kTextCapacity;
    reading.valueStatus = RegGetData(features, id, transport_abi::kKindString, &type, text, &size);
    reading.value = text;
  }
  return reading;
}

std::string valueWords(const FeatureRow& row, const FeatureReading& reading) {
  // Tested before the status, because a command's untouched valueStatus of 0 would pass for a
  // successful reading of an empty value.
  if (row.kind == FeatureKind::Command) return "(a command: executed, not read)";
  if (reading.valueStatus < 0) return statusInParentheses(reading.valueStatus);
  return row.kind == FeatureKind::String ? "\"" + reading.value + "\"" : reading.value;
}

// Pads to at least three hexadecimal digits: 26 gives "0x01a". The eight bytes have room for the
// prefix, five digits and the terminator.
std::string hexId(const FeatureRow& row) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%03x", static_cast<unsigned>(row.id));
  return text;
}

// The "value" key is there for each feature, null for a command and for a failed reading; only the
// failed reading adds "status" and "error", which tells the two apart.
Json featureJson(const FeatureRow& row, const FeatureReading& reading) {
  Json entry = {{"id", hexId(row)}, {"name", row.name}, {"type", typeName(row.kind)}};
  if (reading.accessStatus < 0) {
    entry["access"] = {{"status", reading.accessStatus}, {"error", statusWords(reading.accessStatus)}};
  } else {
    entry["access"] = {{"read", readable(reading.access)}, {"write", writable(reading.access)}, {"answer", reading.access}};
  }
  if (row.kind == FeatureKind::Command) {
    entry["value"] = nullptr;
  } else if (reading.valueStatus < 0) {
    entry["value"] = nullptr;
    entry["status"] = reading.valueStatus;
    entry["error"] = statusWords(reading.valueStatus);
  } else if (row.kind == FeatureKind::Integer) {
    // The text was made from an int32_t, so converting it back cannot fail; it makes the JSON
    // value a number instead of a string.
    entry["value"] = std::stoll(reading.value);
  } else {
    entry["value"] = reading.value;
  }
  return entry;
}

}  // namespace

int runFeatures(std::span<char* const> args) {
  const ParsedOptions options = parseOptions(kFeaturesOptions, args);
  if (options.has("help")) {
    std::printf("%s%s", kFeaturesUsage, describeOptions(kFeaturesOptions).c_str());
    return 0;
  }
  CameraChoice choice;
  if (options.has("camera")) choice.text = std::string(options.value("camera"));
  checkCameraChoice(choice.text);
  // Has to come before the first camera is opened, so that the choice is made among the cameras of
  // the configuration.
  loadCameraConfiguration(options.has("config") ? std::optional<std::string>(options.value("config")) : std::nullopt);

  // The digitizer first (which also finds a camera by its serial number),
  // released before the tool opens the camera itself.
  int32_t number = 0;
  std::string model;
  Json settingsJson;
  std::vector<std::string> settingLines;
  {
    // Locals are destroyed in reverse order, so the digitizer goes first, then the imaging system,
    // then the library context. Keep the three declarations in this order.
    LibraryContext library;
    ImagingSystem imaging;
    // Fills in `number`, which the second pass depends on: CameraFeatures finds a camera by its
    // place in the device list and knows nothing of serial numbers.
    const Digitizer digitizer = openChosenCamera(imaging.systemId(), choice, number);
    // The status is dropped on purpose of the listing: without a name `model` stays empty and the
    // command goes on.
    digitizer.inquireText(VT_INQ_MODEL_NAME, model);
    settingsJson = digitizerSettingsJson(digitizer);
    settingLines = digitizerSettingLines(digitizer);
  }
  std::vector<FeatureReading> readings;
  {
    const CameraFeatures camera(number);
    // One reading per row, in table order, failed ones included; both outputs below rely on this
    // to pair readings[i] with kFeatureTable[i].
    for (const FeatureRow& row : vortane::kFeatureTable) readings.push_back(readFeature(camera.features.get(), row));
  }
  if (options.has("json")) {
    Json features = Json::array();
    for (size_t i = 0; i < readings.size(); ++i) features.push_back(featureJson(vortane::kFeatureTable[i], readings[i]));
    printJson({{"camera", number}, {"model", model}, {"features", features}, {"settings", settingsJson}});
    return 0;
  }
  std::printf("camera %d: %s\nfeatures (identifier, name, type, access, value):\n", number, model.c_str());
  for (size_t i = 0; i < readings.size(); ++i) {
    const FeatureRow& row = vortane::kFeatureTable[i];
    std::printf("  %s  %-28s %-8s %-12s %s\n", hexId(row).c_str(), std::string(row.name).c_str(), typeName(row.kind),
                accessWords(readings[i]).c_str(), valueWords(row, readings[i]).c_str());
  }
  std::printf("digitizer settings:\n");
  for (const std::string& line : settingLines) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  return 0;
}

}  // namespace vortane_grab
