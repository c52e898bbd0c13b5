#include "view_command.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "camera_configuration.h"
#include "grab_session.h"
#include "grab_settings.h"
#include "imaging_abi.h"
#include "interrupt.h"
#include "stand_in_exports.h"
#include "stream_report.h"
#include "tool_error.h"
#include "vortane/vortane.h"

namespace vortane_grab {
namespace {

using Clock = std::chrono::steady_clock;

// How often the main thread takes keys and renews the title.
constexpr auto kPollPeriod = std::chrono::milliseconds(20);
constexpr auto kTitlePeriod = std::chrono::milliseconds(250);
// The strength the sharpen key turns on when the command line gave none.
constexpr int32_t kDefaultSharpen = 20;
constexpr int32_t kKeyEscape = 27;

struct ViewOptions {
  double seconds = 0.0;  // 0: until the window closes, q or Ctrl-C
  std::optional<std::string> screenshot;
};

void printViewHelp() {
  std::printf(
      "Usage: vortane-grab view [OPTION]... [GRAB OPTION]...\n"
      "Grabs continuously from one camera and shows the frames in the imaging\n"
      "library's display window (the stand-in's, in the Windows build). The title\n"
      "shows the camera's model and serial number, size and format, frames per\n"
      "second, the number of the frame shown, the frames the camera delivered and\n"
      "those dropped, the time-outs and the processing; what does not fit the\n"
      "window is left out from the end. At the end a summary with the stream's\n"
      "statistics, and a warning when the grab could not keep up.\n"
      "\n"
      "Keys in the window:\n"
      "  m        mirror left to right, on or off\n"
      "  s        sharpen, on or off (the --sharpen strength, else %d)\n"
      "  n        negative, on or off\n"
      "  p        save the frame shown as a PNG file in the output folder\n"
      "  q, Esc   stop (closing the window or Ctrl-C stops too)\n"
      "\n"
      "Options:\n"
      "  --seconds N        stop after N seconds\n"
      "  --screenshot FILE  at the end, save what the screen shows of the window\n"
      "  -h, --help         show this help and exit\n"
      "The camera, processing, trigger and time-out options of 'vortane-grab grab'\n"
      "apply as well (--output names the folder of the saved frames).\n",
      kDefaultSharpen);
}

// Takes the view's own options out of `args`; the rest are grab options.
// nullopt after printing the help.
std::optional<ViewOptions> takeViewOptions(std::span<char* const> args, std::vector<char*>& rest) {
  ViewOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      printViewHelp();
      return std::nullopt;
    }
    const bool takesValue = arg == "--seconds" || arg == "--screenshot";
    if (!takesValue) {
      rest.push_back(args[i]);
      continue;
    }
    // The next argument is taken as the value whatever it looks like, so "--screenshot --seconds"
    // names a file called "--seconds".
    if (i + 1 == args.size()) throw usageError("option " + std::string(arg) + " needs a value");
    const char* value = args[++i];
    if (arg == "--screenshot") {
      options.screenshot = value;
      continue;
    }
    char* end = nullptr;
    options.seconds = std::strtod(value, &end);
    // The whole text must be a number: "2.5" passes, "5s" stops at the s and an empty value
    // converts nothing. Zero is refused because 0.0 already stands for no time limit.
    if (end == value || *end != '\0' || options.seconds <= 0.0) {
      throw usageError("--seconds takes a positive number, not '" + std::string(value) + "'");
    }
  }
  return options;
}

// The imaging library's display, showing the grab's buffer in the stand-in's
// window; freed (its window closed) when the object goes.
class ShownBuffer {
 public:
  ShownBuffer(int32_t systemId, int32_t bufferId) : exports_(standInExports()) {
    if (exports_.setLiveView == nullptr || exports_.displayWindow == nullptr || exports_.displayKey == nullptr ||
        exports_.setDisplayTitle == nullptr || exports_.saveDisplayScreenshot == nullptr) {
      throw ToolError(kExitFailure, "the imaging library opens no display window here (only the stand-in does)");
    }
    ImgAllocDisplay(systemId, imaging_abi::kDefault, "M_DEFAULT", imaging_abi::kDefault, &id_);
    if (id_ == 0) throw ToolError(kExitFailure, "the imaging library cannot allocate a display");
    exports_.setLiveView(1);
    ImgSelectDisplay(id_, bufferId);
    if (exports_.displayWindow(id_) == 0) {
      ImgFreeDisplay(id_);
      throw ToolError(kExitFailure,
                      "the imaging library opens no display window here (it needs the Windows build and a screen)");
    }
  }
  ~ShownBuffer() { ImgFreeDisplay(id_); }
  ShownBuffer(const ShownBuffer&) = delete;
  ShownBuffer& operator=(const ShownBuffer&) = delete;

  bool windowOpen() const { return exports_.displayWindow(id_) != 0; }
  int32_t takeKey() const { return exports_.displayKey(id_); }
  void setTitle(const std::string& title) const { exports_.setDisplayTitle(id_, title.c_str()); }
  bool saveScreenshot(const std::string& path) const { return exports_.saveDisplayScreenshot(id_, path.c_str()) == 0; }

 private:
  const StandInExports& exports_;
  int32_t id_ = 0;
};

// Counts frame-end callbacks; runs on the digitizer's hook dispatch thread.
int32_t VT_CALL countFrame(int32_t, int32_t, void* frames) noexcept {
  // Relaxed order is enough, since the count is the only thing the two threads share through it.
  static_cast<std::atomic<int32_t>*>(frames)->fetch_add(1, std::memory_order_relaxed);
  return 0;
}

// The digitizer's processing as the keys leave it, and the grab it runs.
class LiveGrab {
 public:
  LiveGrab(const GrabSession& session, const GrabSettings& settings)
      : digitizer_(session.digitizer.id()),
        buffer_(session.buffer->id()),
        mirror_(settings.mirrorX),
        sharpenStrength_(settings.sharpen > 0 ? settings.sharpen : kDefaultSharpen),
        sharpen_(settings.sharpen > 0),
        negative_(settings.negative) {
    const int32_t status = IMdigHookFunction(digitizer_, VT_HOOK_FRAME_END, &countFrame, &frames_);
    if (status < 0) throw statusError("cannot register a hook", status);
    start();
  }
  ~LiveGrab() {
    halt();
    IMdigHookFunction(digitizer_, VT_HOOK_FRAME_END | VT_HOOK_REMOVE, &countFrame, &frames_);
  }
  LiveGrab(const LiveGrab&) = delete;
  LiveGrab& operator=(const LiveGrab&) = delete;

  void halt() const { IMdigHalt(digitizer_); }

  // The grab reads the mirror setting when it starts: halt, set, restart.
  void toggleMirror() {
    IMdigHalt(digitizer_);
    mirror_ = !mirror_;
    IMdigControl(digitizer_, VT_CTL_MIRROR_X, mirror_ ? VT_MIRROR_ON : 0);
    start();
  }
  void toggleSharpen() {
    sharpen_ = !sharpen_;
    // Sent while the grab runs, without a restart. The strength is kept apart from the switch:
    // with --sharpen 35 the key alternates between 0 and 35.
    IMdigControl(digitizer_, VT_CTL_SHARPEN, sharpen_ ? sharpenStrength_ : 0);
  }
  void toggleNegative() {
    negative_ = !negative_;
    IMdigControl(digitizer_, VT_CTL_INVERT, negative_ ? VT_ON : VT_OFF);
  }

  int32_t frames() const { return frames_.load(std::memory_order_relaxed); }
  // The processing that is on: "mirror, sharpen 20, negative".
  std::string processing() const {
    std::string text;
    const auto add = [&](bool on, const std::string& step) {
      if (on) text += (text.empty() ? "" : ", ") + step;
    };
    add(mirror_, "mirror");
    add(sharpen_, "sharpen " + std::to_string(sharpenStrength_));
    add(negative_, "negative");
    return text.empty() ? "no processing" : text;
  }
  bool processingOn() const { return mirror_ || sharpen_ || negative_; }

 private:
  void start() {
    const int32_t status = IMdigGrabContinuous(digitizer_, buffer_);
    if (status < 0) throw statusError("cannot start the continuous grab", status);
  }

  int32_t digitizer_;
  int32_t buffer_;
  bool mirror_;
  int32_t sharpenStrength_;
  bool sharpen_;
  bool negative_;
  std::atomic<int32_t> frames_{0};  // the hook thread counts, the main thread reads
};

// The window's title, most important first, each section after " | " so
// that the window can leave out what does not fit.
std::string titleOf(const GrabSession& session, const std::string& serial, double framesPerSecond, int32_t frames,
                    const std::optional<VtStreamStatistics>& counted, int32_t timeouts, const LiveGrab& grab) {
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.1f fps", framesPerSecond);
  std::string title = session.model + (serial.empty() ? "" : " " + serial) + " | " + std::to_string(session.width) +
                      "x" + std::to_string(session.height) + " " + std::string(session.kind->name) + " | " + rate;
  if (counted) {
    title += " | " + std::to_string(counted->framesDelivered) + " delivered, " +
             std::to_string(counted->droppedNoRequest + counted->droppedTooEarly + counted->droppedUnreadable) +
             " dropped";
  }
  title += " | frame " + std::to_string(frames);
  return title + " | " + std::to_string(timeouts) + " time-out" + (timeouts == 1 ? "" : "s") + " | " +
         grab.processing();
}

std::optional<VtStreamStatistics> readStatistics(int32_t digitizer) {
  VtStreamStatistics counted{};
  if (IMdigInquire(digitizer, VT_INQ_STAT_ALL, &counted) != VT_STATUS_OK) return std::nullopt;
  return counted;
}

}  // namespace

int runView(std::span<char* const> args) {
  std::vector<char*> grabArgs;
  const std::optional<ViewOptions> options = takeViewOptions(args, grabArgs);
  if (!options) return 0;
  std::optional<GrabSettings> settings = parseGrabSettings(grabArgs);
  if (!settings) return 0;
  settings->mode = GrabMode::Continuous;
  loadCameraConfiguration(settings->configPath);

  GrabSession session(*settings);
  ShownBuffer display(session.imaging.systemId(), session.buffer->id());
  watchForInterrupt();
  std::string serial;
  session.digitizer.inquireText(VT_INQ_TEXT_0A4, serial);
  const StreamWatch stream(session.digitizer.id(), session.cameraNumber);
  LiveGrab grab(session, *settings);

  const Clock::time_point start = Clock::now();
  const auto timeout = std::chrono::milliseconds(session.timeoutMs);
  Clock::time_point lastFrame = start;
  Clock::time_point lastTitle = start;
  int32_t framesAtLastTitle = 0;
  double framesPerSecond = 0.0;
  int32_t seenFrames = 0;
  int32_t timeouts = 0;
  int32_t saved = 0;
  for (;;) {
    std::this_thread::sleep_for(kPollPeriod);
    const Clock::time_point now = Clock::now();
    if (const int32_t frames = grab.frames(); frames != seenFrames) {
      seenFrames = frames;
      lastFrame = now;
    } else if (now - lastFrame >= timeout) {
      ++timeouts;
      lastFrame = now;
    }
    const int32_t key = display.takeKey();
    if (key == 'q' || key == kKeyEscape || !display.windowOpen() || interrupted()) break;
    if (options->seconds > 0.0 && std::chrono::duration<double>(now - start).count() >= options->seconds) break;
    if (key == 'm') grab.toggleMirror();
    if (key == 's') grab.toggleSharpen();
    if (key == 'n') grab.toggleNegative();
    if (key == 'p') {
      const int32_t savedBefore = session.files.savedCount();
      session.files.save(*session.buffer, ++saved);
      std::printf("%s %s\n", session.files.savedCount() > savedBefore ? "saved" : "could not save",
                  session.files.path(saved).c_str());
      std::fflush(stdout);
    }
    if (key != 0 || now - lastTitle >= kTitlePeriod) {
      const double elapsed = std::chrono::duration<double>(now - lastTitle).count();
      if (elapsed >= 0.1) {
        framesPerSecond = (seenFrames - framesAtLastTitle) / elapsed;
        framesAtLastTitle = seenFrames;
        lastTitle = now;
      }
      display.setTitle(titleOf(session, serial, framesPerSecond, seenFrames,
                               readStatistics(session.digitizer.id()), timeouts, grab));
    }
  }
  if (options->screenshot && !display.saveScreenshot(*options->screenshot)) {
    throw ToolError(kExitFailure, "could not save the screenshot " + *options->screenshot);
  }
  grab.halt();
  const StreamReport report = stream.finish();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("camera %d: %s, %d frames in %.1f s (%.1f a second), %d time-outs, %d saved\n", session.cameraNumber,
              session.model.c_str(), grab.frames(), seconds, seconds > 0.0 ? grab.frames() / seconds : 0.0, timeouts,
              session.files.savedCount());
  for (const std::string& line : reportLines(report)) std::printf("  %s\n", line.c_str());
  const std::string warning = keepUpWarning(report, {.saving = false, .processing = grab.processingOn()});
  if (!warning.empty()) std::printf("  warning: %s\n", warning.c_str());
  if (options->screenshot) std::printf("screenshot %s\n", options->screenshot->c_str());
  return 0;
}

}  // namespace vortane_grab
