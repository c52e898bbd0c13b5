/*
 * Tries camera numbers in turn, holds one digitizer at a time and collects what each camera
 * answers before anything is printed. The collected entries then go out either as text or as one
 * JSON object, so both forms rest on the same inquiries. A value that cannot be read does not end
 * the listing: its status is kept in place of the value and turned into words or a JSON null at
 * output. A camera that cannot be opened still gets an entry with the reason.
 */
#include "list_command.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "camera_choice.h"
#include "camera_configuration.h"
#include "command_line.h"
#include "digitizer.h"
#include "image_kinds.h"
#include "imaging.h"
#include "json_output.h"
#include "status_words.h"
#include "tool_error.h"
#include "trigger_sources.h"
#include "vortane/vortane.h"

namespace vortane_grab {
namespace {

constexpr Option kListOptions[] = {
    {"json", 0, {}, "print the cameras as one JSON object"},
    {"config", 0, "FILE", "take the cameras from a JSON camera configuration (stand-in transport layer)"},
    {"help", 'h', {}, "show this help and exit"},
};

constexpr char kListUsage[] =
    "Usage: vortane-grab list [OPTION]...\n"
    "Lists the cameras the transport layer offers, opening each as a digitizer\n"
    "for a moment: model, image kind and size, trigger source, device texts\n"
    "(the last is the serial number, which -c takes as well as the place).\n"
    "\n"
    "Options:\n";

// The device texts besides the model name, in inquire order; the last is
// the serial number.
struct DeviceText {
  int32_t type;
  const char* jsonName;
};
// The order matters beyond the display: describe() stores the answers in this order and
// entryJson() takes the JSON key from the same index. A new row here shows up in both outputs
// without further code.
constexpr DeviceText kDeviceTexts[] = {
    {VT_INQ_TEXT_004, "text004"},
    {VT_INQ_TEXT_0C4, "text0c4"},
    {VT_INQ_TEXT_084, "text084"},
    {VT_INQ_TEXT_0A4, "serialNumber"},
};

// One answer of the digitizer: the value, or why there is none.
struct Answer {
  std::string value;
  // When this is set, value is not to be read; shown() and json() test it first.
  std::optional<int32_t> failedStatus;

  std::string shown() const { return failedStatus ? statusInParentheses(*failedStatus) : value; }
  Json json() const { return failedStatus ? Json(nullptr) : Json(value); }
};

// A negative status counts as failure and zero or above as success, as in the other inquiries
// here.
Answer text(const Digitizer& digitizer, int32_t inquireType) {
  Answer answer;
  const int32_t status = digitizer.inquireText(inquireType, answer.value);
  if (status < 0) answer.failedStatus = status;
  return answer;
}

// The text is the camera's name for the source. A code outside the table is still a successful
// answer: 99, if no row had it, would be shown as "code 99".
Answer triggerSource(const Digitizer& digitizer) {
  int32_t code = 0;
  const int32_t status = digitizer.tryInquire(VT_CTL_TRIGGER_SOURCE, code);
  if (status < 0) return {{}, status};
  for (const TriggerSource& source : kTriggerSources) {
    if (source.code == code) return {std::string(source.cameraName), std::nullopt};
  }
  return {"code " + std::to_string(code), std::nullopt};
}

// What `list` shows of one camera.
struct CameraEntry {
  int32_t number = 0;
  // When set, only number is filled besides; the other fields keep their defaults, so printEntry()
  // and entryJson() return before they reach them.
  std::optional<int32_t> openStatus;  // the camera could not be opened
  Answer model;
  std::optional<int32_t> imageStatus;  // the kind or size could not be read
  int32_t kindCode = 0;
  // Null when the code belongs to no known image kind, which is not a failure of the inquiry.
  const ImageKind* kind = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  Answer trigger;
  std::vector<Answer> texts;
};

// Needs an open digitizer and does not throw for a failed inquiry itself; each failure is recorded
// in the entry.
CameraEntry describe(int32_t number, const Digitizer& digitizer) {
  CameraEntry entry;
  entry.number = number;
  entry.model = text(digitizer, VT_INQ_MODEL_NAME);
  int32_t status = digitizer.tryInquire(VT_INQ_IMAGE_KIND, entry.kindCode);
  // The three image inquiries share one status. The first failure skips the rest, so imageStatus
  // holds the reason of the one that failed: if the width fails, the height is not asked for.
  if (status >= 0) status = digitizer.tryInquire(VT_INQ_WIDTH, entry.width);
  if (status >= 0) status = digitizer.tryInquire(VT_INQ_HEIGHT, entry.height);
  if (status < 0) entry.imageStatus = status;
  // Looked up even after a failure, when the code may mean nothing. Readers of kind therefore test
  // imageStatus first.
  entry.kind = findImageKind(entry.kindCode);
  entry.trigger = triggerSource(digitizer);
  for (const DeviceText& deviceText : kDeviceTexts) entry.texts.push_back(text(digitizer, deviceText.type));
  return entry;
}

// A failed inquiry comes before an unknown kind, because kindCode can only be relied on without a
// failure. An unknown kind is shown by its number alone, without the size.
std::string imageLine(const CameraEntry& entry) {
  if (entry.imageStatus) return statusInParentheses(*entry.imageStatus);
  if (entry.kind == nullptr) return "image kind " + std::to_string(entry.kindCode);
  return std::string(entry.kind->name) + ", " + std::to_string(entry.width) + " x " + std::to_string(entry.height) +
         " (camera pixel format " + std::string(entry.kind->pixelFormat) + ")";
}

void printEntry(const CameraEntry& entry) {
  if (entry.openStatus) {
    std::printf("camera %d: cannot open: %s\n", entry.number, openFailureWords(entry.number, *entry.openStatus).c_str());
    return;
  }
  std::string texts;
  for (const Answer& answer : entry.texts) texts += (texts.empty() ? "" : ", ") + answer.shown();
  std::printf("camera %d: %s\n", entry.number, entry.model.shown().c_str());
  std::printf("  image:          %s\n", imageLine(entry).c_str());
  std::printf("  trigger source: %s\n", entry.trigger.shown().c_str());
  std::printf("  device texts:   %s\n", texts.c_str());
}

// A camera that did not open yields just number, status and error; one that did has the remaining
// keys, with null where there is no value.
Json entryJson(const CameraEntry& entry) {
  Json camera = {{"number", entry.number}};
  if (entry.openStatus) {
    camera["status"] = *entry.openStatus;
    camera["error"] = openFailureWords(entry.number, *entry.openStatus);
    return camera;
  }
  camera["model"] = entry.model.json();
  // Name and pixel format need a known kind, while width and height need only successful
  // inquiries. An unknown kind thus gives null, null and the real size.
  const bool known = !entry.imageStatus && entry.kind != nullptr;
  camera["imageKind"] = known ? Json(entry.kind->name) : Json(nullptr);
  camera["pixelFormat"] = known ? Json(entry.kind->pixelFormat) : Json(nullptr);
  camera["width"] = entry.imageStatus ? Json(nullptr) : Json(entry.width);
  camera["height"] = entry.imageStatus ? Json(nullptr) : Json(entry.height);
  camera["triggerSource"] = entry.trigger.json();
  for (size_t i = 0; i < entry.texts.size(); ++i) camera[kDeviceTexts[i].jsonName] = entry.texts[i].json();
  return camera;
}

}  // namespace

int runList(std::span<char* const> args) {
  const ParsedOptions options = parseOptions(kListOptions, args);
  if (options.has("help")) {
    std::printf("%s%s", kListUsage, describeOptions(kListOptions).c_str());
    return 0;
  }
  loadCameraConfiguration(options.has("config") ? std::optional<std::string>(options.value("config")) : std::nullopt);

  // Declared before the imaging system, so it is destroyed after it.
  LibraryContext library;
  ImagingSystem imaging;
  // The library answers "wrong digitizer state" for the first number past
  // the last camera. A camera it cannot run is shown with the reason.
  std::vector<CameraEntry> entries;
  for (int32_t number = 0; number < kDigitizerCount; ++number) {
    // Lives for one turn of the loop, so a camera's digitizer is released before the next number
    // is tried.
    std::optional<Digitizer> digitizer;
    const int32_t status = Digitizer::allocate(imaging.systemId(), number, digitizer);
    // Tested before the general failure, which would record an entry and go on. With two cameras,
    // 0 and 1 are described, 2 ends the loop and the count is 2.
    if (status == VT_STATUS_WRONG_STATE) break;
    // This concerns the transport layer and not one camera, so the whole command fails and nothing
    // collected so far is printed.
    if (status == VT_STATUS_NOT_INITIALISED) throw statusError("cannot open the transport layer", status);
    if (status < 0) {
      CameraEntry failed;
      failed.number = number;
      failed.openStatus = status;
      entries.push_back(failed);
      continue;
    }
    entries.push_back(describe(number, *digitizer));
  }
  if (options.has("json")) {
    Json cameras = Json::array();
    for (const CameraEntry& entry : entries) cameras.push_back(entryJson(entry));
    // The count includes cameras that could not be opened, as does the last line of the text form.
    printJson({{"cameras", cameras}, {"count", entries.size()}});
    return 0;
  }
  for (const CameraEntry& entry : entries) printEntry(entry);
  std::printf("%d camera%s\n", static_cast<int>(entries.size()), entries.size() == 1 ? "" : "s");
  std::fflush(stdout);
  return 0;
}

}  // namespace vortane_grab
