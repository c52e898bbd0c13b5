/*
 * Opens everything one grab uses and leaves the digitizer ready to start. The constructor makes
 * the files object and opens the chosen camera, applies the settings from the command line, then
 * reads back the image format and time-out that resulted. The buffer comes last because its kind
 * and size are those read back.
 */
#include "grab_session.h"

#include "tool_error.h"
#include "vortane/vortane.h"

namespace vortane_grab {
namespace {

// The settings the command line gives; the others stay as the library
// allocated them.
void applySettings(const Digitizer& digitizer, const GrabSettings& settings) {
  if (settings.timeoutMs) digitizer.control(VT_CTL_GRAB_TIMEOUT, *settings.timeoutMs, "the grab time-out");
  if (settings.frameDelayMs) {
    // The delay takes effect only together with the switch below, so both are set or neither is.
    digitizer.control(VT_CTL_MIN_FRAME_DELAY, *settings.frameDelayMs, "the frame delay");
    // Allocation switches the frame-delay test off; a delay needs it on.
    digitizer.control(VT_CTL_IGNORE_FRAME_DELAY, VT_OFF, "the frame-delay test");
  }
  if (settings.triggerSource) digitizer.control(VT_CTL_TRIGGER_SOURCE, *settings.triggerSource, "the trigger source");
  if (settings.triggerMode) digitizer.control(VT_CTL_TRIGGER_MODE, *settings.triggerMode, "the trigger mode");
  // By this point the trigger mode and source are already set above: parseGrabSettings fills in
  // both whenever a rate is given.
  if (settings.triggerRate) {
    digitizer.control(VT_CTL_TRIGGER_PACING, VT_ON, "software trigger pacing");
    digitizer.control(VT_CTL_TRIGGER_RATE, *settings.triggerRate, "the software trigger rate");
  }
  if (settings.mirrorX) digitizer.control(VT_CTL_MIRROR_X, VT_MIRROR_ON, "mirroring left to right");
  if (settings.mirrorY) digitizer.control(VT_CTL_MIRROR_Y, VT_MIRROR_ON, "mirroring top to bottom");
  if (settings.sharpen > 0) digitizer.control(VT_CTL_SHARPEN, settings.sharpen, "sharpening");
  if (settings.negative) digitizer.control(VT_CTL_INVERT, VT_ON, "the negative");
}

}  // namespace

std::string awaitedFrame(int32_t triggerMode, int32_t triggerSource) {
  if (triggerMode != VT_ON) return "a frame";
  switch (triggerSource) {
    case VT_VALUE_TRIGGER_LINE1: return "a line trigger";
    case VT_VALUE_TRIGGER_TRANSFER_END: return "a transfer-end trigger";
    case VT_VALUE_TRIGGER_SOFTWARE: return "the frame of a software trigger";
    default: return "a triggered frame";
  }
}

// cameraNumber is declared before digitizer, so its initial 0 is in place before openChosenCamera
// writes the real number; declared after it, the number would be reset to 0.
GrabSession::GrabSession(const GrabSettings& settings)
    : files(settings.outputDirectory, settings.fileFormat),
      digitizer(openChosenCamera(imaging.systemId(), settings.camera, cameraNumber)) {
  applySettings(digitizer, settings);
  digitizer.inquireText(VT_INQ_MODEL_NAME, model);
  const int32_t kindCode = digitizer.inquire(VT_INQ_IMAGE_KIND, "the image kind");
  kind = findImageKind(kindCode);
  if (kind == nullptr) throw ToolError(kExitFailure, "the digitizer has image kind " + std::to_string(kindCode) +
                                                         ", which the tool does not know");
  width = digitizer.inquire(VT_INQ_WIDTH, "the image width");
  height = digitizer.inquire(VT_INQ_HEIGHT, "the image height");
  timeoutMs = digitizer.inquire(VT_CTL_GRAB_TIMEOUT, "the grab time-out");
  // A time-out of 100 ms stays 100, 5000 becomes a slice of 150, and zero or a negative value also
  // gives 150. timeoutMs keeps the full value, because the library's own setting is overwritten
  // next.
  waitSliceMs = timeoutMs > 0 && timeoutMs < kWaitSliceMs ? timeoutMs : kWaitSliceMs;
  digitizer.control(VT_CTL_GRAB_TIMEOUT, waitSliceMs, "the grab time-out");
  // The source only chooses the wording of awaited, and awaitedFrame ignores it unless the trigger
  // mode is VT_ON.
  int32_t triggerSource = 0;
  digitizer.tryInquire(VT_CTL_TRIGGER_SOURCE, triggerSource);
  awaited = awaitedFrame(digitizer.inquire(VT_CTL_TRIGGER_MODE, "the trigger mode"), triggerSource);
  files.nameAfter(cameraNumber);
  buffer.emplace(imaging.systemId(), *kind, width, height);
}

}  // namespace vortane_grab
