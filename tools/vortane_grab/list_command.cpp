#include "list_command.h"

#include <cstdio>
#include <optional>
#include <string>

#include "camera_configuration.h"
#include "command_line.h"
#include "digitizer.h"
#include "image_kinds.h"
#include "imaging.h"
#include "status_words.h"
#include "tool_error.h"
#include "trigger_sources.h"
#include "vortane/vortane.h"

namespace vortane_grab {
namespace {

constexpr Option kListOptions[] = {
    {"config", 0, "FILE", "take the cameras from a JSON camera configuration (stand-in transport layer)"},
    {"help", 'h', {}, "show this help and exit"},
};

constexpr char kListUsage[] =
    "Usage: vortane-grab list [OPTION]...\n"
    "Lists the cameras the transport layer offers, opening each as a digitizer\n"
    "for a moment: model, image kind and size, trigger source, device texts.\n"
    "\n"
    "Options:\n";

// Digitizer numbers run from 0 to 63.
constexpr int32_t kDigitizerCount = 64;

// The device texts besides the model name, in inquire order.
constexpr int32_t kDeviceTexts[] = {VT_INQ_TEXT_004, VT_INQ_TEXT_0C4, VT_INQ_TEXT_084, VT_INQ_TEXT_0A4};

std::string failed(int32_t status) { return std::string("(").append(statusWords(status)).append(")"); }

std::string text(const Digitizer& digitizer, int32_t inquireType) {
  std::string value;
  const int32_t status = digitizer.inquireText(inquireType, value);
  return status < 0 ? failed(status) : value;
}

std::string imageLine(const Digitizer& digitizer) {
  int32_t code = 0, width = 0, height = 0;
  int32_t status = digitizer.tryInquire(VT_INQ_IMAGE_KIND, code);
  if (status >= 0) status = digitizer.tryInquire(VT_INQ_WIDTH, width);
  if (status >= 0) status = digitizer.tryInquire(VT_INQ_HEIGHT, height);
  if (status < 0) return failed(status);
  const ImageKind* kind = findImageKind(code);
  if (kind == nullptr) return "image kind " + std::to_string(code);
  return std::string(kind->name) + ", " + std::to_string(width) + " x " + std::to_string(height) +
         " (camera pixel format " + std::string(kind->pixelFormat) + ")";
}

std::string triggerSourceLine(const Digitizer& digitizer) {
  int32_t code = 0;
  const int32_t status = digitizer.tryInquire(VT_CTL_TRIGGER_SOURCE, code);
  if (status < 0) return failed(status);
  for (const TriggerSource& source : kTriggerSources) {
    if (source.code == code) return std::string(source.cameraName);
  }
  return "code " + std::to_string(code);
}

void describeCamera(int32_t number, const Digitizer& digitizer) {
  std::string texts;
  for (const int32_t type : kDeviceTexts) texts += (texts.empty() ? "" : ", ") + text(digitizer, type);
  std::printf("camera %d: %s\n", number, text(digitizer, VT_INQ_MODEL_NAME).c_str());
  std::printf("  image:          %s\n", imageLine(digitizer).c_str());
  std::printf("  trigger source: %s\n", triggerSourceLine(digitizer).c_str());
  std::printf("  device texts:   %s\n", texts.c_str());
}

}  // namespace

int runList(std::span<char* const> args) {
  const ParsedOptions options = parseOptions(kListOptions, args);
  if (options.has("help")) {
    std::printf("%s%s", kListUsage, describeOptions(kListOptions).c_str());
    return 0;
  }
  if (options.has("config")) loadCameraConfiguration(std::string(options.value("config")));

  LibraryContext library;
  ImagingSystem imaging;
  // The library answers "wrong digitizer state" for the first number past
  // the last camera. A camera it cannot run is shown with the reason.
  int32_t cameras = 0;
  for (; cameras < kDigitizerCount; ++cameras) {
    std::optional<Digitizer> digitizer;
    const int32_t status = Digitizer::allocate(imaging.systemId(), cameras, digitizer);
    if (status == VT_STATUS_WRONG_STATE) break;
    if (status == VT_STATUS_NOT_INITIALISED) throw statusError("cannot open the transport layer", status);
    if (status < 0) {
      std::printf("camera %d: cannot open: %s (status %d)\n", cameras, statusWords(status).c_str(), status);
      continue;
    }
    describeCamera(cameras, *digitizer);
  }
  std::printf("%d camera%s\n", cameras, cameras == 1 ? "" : "s");
  std::fflush(stdout);
  return 0;
}

}  // namespace vortane_grab
