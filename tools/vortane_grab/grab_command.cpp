#include "grab_command.h"

#include <cstdio>
#include <string>

#include "camera_configuration.h"
#include "grab_runs.h"
#include "grab_session.h"
#include "grab_settings.h"
#include "interrupt.h"

namespace vortane_grab {
namespace {

std::string processingText(const GrabSettings& settings) {
  std::string text;
  const auto add = [&](const std::string& step) { text += (text.empty() ? "" : ", ") + step; };
  if (settings.mirrorX) add("mirror left to right");
  if (settings.mirrorY) add("mirror top to bottom");
  if (settings.sharpen > 0) add("sharpen " + std::to_string(settings.sharpen));
  if (settings.negative) add("negative");
  return text.empty() ? "none" : text;
}

void printTiming(const GrabOutcome& outcome, GrabMode mode) {
  const bool single = mode == GrabMode::Single;
  std::printf("  %-22s", single ? "IMdigGrab call (ms)" : "hook interval (ms)");
  if (const auto figures = percentiles(outcome.timingMs)) {
    std::printf("p50 %.2f  p90 %.2f  p99 %.2f\n", figures->p50, figures->p90, figures->p99);
  } else {
    std::printf("no intervals to measure\n");
  }
  std::printf("  %-22s%s\n", "",
              single ? "time from each IMdigGrab call to its return with the frame in the buffer"
                     : "time from one frame-end hook callback to the next");
  std::printf("  %-22s%s\n", "", "(camera time stamps do not reach the application, so no camera-to-hook latency)");
}

void printSummary(const GrabSession& session, const GrabSettings& settings, const GrabOutcome& outcome) {
  const bool single = settings.mode == GrabMode::Single;
  std::printf("camera %d: %s, %s %d x %d, %s grab\n", settings.camera, session.model.c_str(),
              std::string(session.kind->name).c_str(), session.width, session.height,
              single ? "single" : "continuous");
  std::printf("  %-22s%d of %d%s\n", "frames delivered", outcome.frames, settings.frames,
              single ? "" : " (counted at the frame-end hook)");
  std::printf("  %-22s%d (grab time-out %d ms)\n", "time-outs", outcome.timeouts, session.timeoutMs);
  std::printf("  %-22s%.1f\n", "frames per second", outcome.seconds > 0.0 ? outcome.frames / outcome.seconds : 0.0);
  printTiming(outcome, settings.mode);
  std::printf("  %-22s%s\n", "processing", processingText(settings).c_str());
  const FrameFiles& files = session.files;
  if (files.savedCount() > 0) {
    std::printf("  %-22s%d PNG file%s, the last %s\n", "saved", files.savedCount(),
                files.savedCount() == 1 ? "" : "s", files.path(files.lastSaved()).c_str());
  } else {
    std::printf("  %-22snothing\n", "saved");
  }
  std::fflush(stdout);
}

}  // namespace

int runGrab(std::span<char* const> args) {
  const std::optional<GrabSettings> settings = parseGrabSettings(args);
  if (!settings) return 0;
  if (settings->configPath) loadCameraConfiguration(*settings->configPath);

  GrabSession session(*settings);
  watchForInterrupt();
  const GrabOutcome outcome =
      settings->mode == GrabMode::Single ? grabSingle(session, *settings) : grabContinuous(session, *settings);
  printSummary(session, *settings, outcome);
  if (outcome.failure) throw *outcome.failure;
  if (session.files.failedCount() > 0) {
    throw ToolError(kExitFailure, "could not write " + std::to_string(session.files.failedCount()) + " PNG file" +
                                      (session.files.failedCount() == 1 ? "" : "s"));
  }
  return 0;
}

}  // namespace vortane_grab
