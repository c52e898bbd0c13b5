/*
 * Runs one grab from its arguments to the exit status and reports it as text or JSON. runGrab
 * parses the settings, opens a session and passes both to grabSingle or grabContinuous; the
 * helpers then work out the report from session, settings and the GrabOutcome that comes back.
 * printSummary and summaryJson draw on the same processingOf, rateCheck, framesPerSecond and
 * adviceFor, so the two forms agree on figures and warnings. A failure carried in the outcome is
 * thrown only after the report is out, so the frames delivered before it are still accounted for.
 */
#include "grab_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "camera_configuration.h"
#include "grab_runs.h"
#include "grab_session.h"
#include "grab_settings.h"
#include "interrupt.h"
#include "json_output.h"

namespace vortane_grab {
namespace {

// A paced grab whose frame rate is further than this from the trigger rate
// asked for gets a warning.
constexpr double kRateTolerance = 0.10;

// The processing asked for, and what of it the library applies to frames of
// the camera's kind and size.
struct Processing {
  // `applied` holds a selection of the strings in `asked`, in the same order. Comparing the sizes
  // therefore shows whether a step was left out, and processingText finds which by comparing the
  // text.
  std::vector<std::string> asked;
  std::vector<std::string> applied;
  std::string whyNotAll;  // empty when everything asked for is applied
};

Processing processingOf(const GrabSettings& settings, const GrabSession& session) {
  Processing processing;
  const bool transformed = session.kind->transformed();
  // Both sides must exceed 4 pixels: a 640 x 4 frame of a transformed kind is mirrored but not
  // sharpened.
  const bool sharpened = transformed && session.width > 4 && session.height > 4;
  // Records a step under one name in both lists; a step nobody asked for appears in neither, even
  // if it could be applied.
  const auto step = [&](bool asked, const std::string& name, bool applied) {
    if (!asked) return;
    processing.asked.push_back(name);
    if (applied) processing.applied.push_back(name);
  };
  step(settings.mirrorX, "mirror left to right", transformed);
  step(settings.mirrorY, "mirror top to bottom", transformed);
  step(settings.sharpen > 0, "sharpen " + std::to_string(settings.sharpen), sharpened);
  step(settings.negative, "negative", true);
  // One reason is enough. For a transformed kind only sharpening can be missing, and only because
  // of the size; for other kinds mirroring and sharpening drop out together, while the negative is
  // still applied.
  if (processing.applied.size() < processing.asked.size()) {
    processing.whyNotAll = transformed ? "a frame 4 pixels wide or high or smaller is never sharpened"
                                       : "a " + std::string(session.kind->name) +
                                             " frame is never mirrored or sharpened, only inverted";
  }
  return processing;
}

std::string joined(const std::vector<std::string>& steps) {
  std::string text;
  for (const std::string& step : steps) text += (text.empty() ? "" : ", ") + step;
  return text;
}

// With mirroring left to right and the negative asked for on a kind that is not transformed, the
// text is "negative (not applied: mirror left to right; ...)", ending in whyNotAll. When nothing
// asked for is applied it starts with "none" and still gives the reason.
std::string processingText(const Processing& processing) {
  if (processing.asked.empty()) return "none";
  std::string text = processing.applied.empty() ? "none" : joined(processing.applied);
  if (processing.whyNotAll.empty()) return text;
  std::vector<std::string> skipped;
  for (const std::string& step : processing.asked) {
    if (std::find(processing.applied.begin(), processing.applied.end(), step) == processing.applied.end()) {
      skipped.push_back(step);
    }
  }
  return text + " (not applied: " + joined(skipped) + "; " + processing.whyNotAll + ")";
}

// The trigger rate a paced grab reached: frame-end hooks a second.
struct RateCheck {
  int32_t asked = 0;
  double measured = 0.0;
  bool met = false;
};

// There is nothing to check without a trigger rate or without a single timing sample; the callers
// then print no rate line or put null in the JSON.
std::optional<RateCheck> rateCheck(const GrabSettings& settings, const GrabOutcome& outcome) {
  if (!settings.triggerRate || outcome.timingMs.empty()) return std::nullopt;
  const double meanMs =
      std::accumulate(outcome.timingMs.begin(), outcome.timingMs.end(), 0.0) / static_cast<double>(outcome.timingMs.size());
  RateCheck check;
  check.asked = *settings.triggerRate;
  // A mean of 40 ms gives 25 a second. The guard keeps a mean of zero from being divided by.
  check.measured = meanMs > 0.0 ? 1000.0 / meanMs : 0.0;
  // The tolerance grows with the rate and works both ways: for 30 asked a difference of up to
  // about 3 is accepted, so 27.5 meets it and 25 does not.
  check.met = std::fabs(check.measured - check.asked) <= kRateTolerance * check.asked;
  return check;
}

// Based on the whole duration of the grab, unlike rateCheck, which uses the timing samples; the
// two figures can differ. A duration of zero gives 0 instead of a division by zero.
double framesPerSecond(const GrabOutcome& outcome) {
  return outcome.seconds > 0.0 ? outcome.frames / outcome.seconds : 0.0;
}

// Figures in the JSON summary keep two decimals, as the text does.
double rounded(double value) { return std::round(value * 100.0) / 100.0; }

// The samples in timingMs mean different things in the two modes. This title, the explanation in
// printTiming and "measures" in summaryJson have to tell the same story.
std::string timingTitle(GrabMode mode) {
  return mode == GrabMode::Single ? "IMdigGrab call (ms)" : "hook interval (ms)";
}

void printTiming(const GrabOutcome& outcome, GrabMode mode) {
  const bool single = mode == GrabMode::Single;
  // Labels are padded to 22 characters throughout the summary, and an empty label lines a
  // continuation up under the values. A label longer than that would push its value out of the
  // column.
  std::printf("  %-22s", timingTitle(mode).c_str());
  if (const auto figures = percentiles(outcome.timingMs)) {
    std::printf("p50 %.2f  p90 %.2f  p99 %.2f\n", figures->p50, figures->p90, figures->p99);
  } else {
    // Reached when there are no samples, as when a continuous grab saw fewer than two hooks and so
    // has no gap between them.
    std::printf("no intervals to measure\n");
  }
  std::printf("  %-22s%s\n", "",
              single ? "time from each IMdigGrab call to its return with the frame in the buffer"
                     : "time from one frame-end hook callback to the next");
  std::printf("  %-22s%s\n", "", "(camera time stamps do not reach the application, so no camera-to-hook latency)");
}

void printRate(const RateCheck& rate) {
  std::printf("  %-22sasked %d a second, measured %.1f\n", "trigger rate", rate.asked, rate.measured);
  if (rate.met) return;
  // The sign gives the direction and the size is printed without it: 25 measured for 30 asked is
  // -16.7, shown as "17% slower".
  const double off = 100.0 * (rate.measured - rate.asked) / rate.asked;
  std::printf("  %-22swarning: the rate asked for is not met (%.0f%% %s)\n", "", std::fabs(off),
              off > 0 ? "faster" : "slower");
}

void printSaved(const FrameFiles& files) {
  const char* kind = files.format() == FileFormat::Png ? "PNG" : "raw";
  // Asked first, because a library that cannot read buffers back also leaves the count at 0, and
  // the reason says more than a bare "nothing".
  if (!files.unavailableReason().empty()) {
    std::printf("  %-22snothing: %s\n", "saved", files.unavailableReason().c_str());
  } else if (files.savedCount() > 0) {
    std::printf("  %-22s%d %s file%s, the last %s\n", "saved", files.savedCount(), kind,
                files.savedCount() == 1 ? "" : "s", files.path(files.lastSaved()).c_str());
  } else {
    std::printf("  %-22snothing\n", "saved");
  }
}

// Goes by what was asked for, not by what processingOf finds applied. A new processing step has to
// be added both here and there.
KeepUpAdvice adviceFor(const GrabSettings& settings) {
  return {.saving = settings.saveEvery > 0,
          .processing = settings.mirrorX || settings.mirrorY || settings.sharpen > 0 || settings.negative};
}

void printStream(const StreamReport& report, const std::string& warning) {
  const char* label = "stream";
  for (const std::string& line : reportLines(report)) {
    std::printf("  %-22s%s\n", label, line.c_str());
    // Only the first line carries the label; the report's other lines are indented beneath it.
    label = "";
  }
  if (!warning.empty()) std::printf("  %-22swarning: %s\n", "", warning.c_str());
}

void printSummary(const GrabSession& session, const GrabSettings& settings, const GrabOutcome& outcome) {
  const bool single = settings.mode == GrabMode::Single;
  std::printf("camera %d: %s, %s %d x %d, %s grab\n", session.cameraNumber, session.model.c_str(),
              std::string(session.kind->name).c_str(), session.width, session.height,
              single ? "single" : "continuous");
  std::printf("  %-22s%d of %d%s\n", "frames delivered", outcome.frames, settings.frames,
              single ? "" : " (counted at the frame-end hook)");
  std::printf("  %-22s%d (grab time-out %d ms)\n", "time-outs", outcome.timeouts, session.timeoutMs);
  std::printf("  %-22s%.1f\n", "frames per second", framesPerSecond(outcome));
  printStream(outcome.stream, keepUpWarning(outcome.stream, adviceFor(settings)));
  printTiming(outcome, settings.mode);
  if (const auto rate = rateCheck(settings, outcome)) printRate(*rate);
  std::printf("  %-22s%s\n", "processing", processingText(processingOf(settings, session)).c_str());
  printSaved(session.files);
  // runGrab may throw right after this, so the summary is pushed out before any error message can
  // follow.
  std::fflush(stdout);
}

// The keys are the same for each grab: what does not exist is null instead of left out, such as
// "timingMs" without samples, "triggerRate" without a rate asked for or "error" after a grab that
// went well.
Json summaryJson(const GrabSession& session, const GrabSettings& settings, const GrabOutcome& outcome) {
  const bool single = settings.mode == GrabMode::Single;
  Json timing = nullptr;
  if (const auto figures = percentiles(outcome.timingMs)) {
    timing = {{"measures", single ? "grab-call" : "hook-interval"},
              {"p50", rounded(figures->p50)},
              {"p90", rounded(figures->p90)},
              {"p99", rounded(figures->p99)}};
  }
  const Processing processing = processingOf(settings, session);
  Json rate = nullptr;
  if (const auto check = rateCheck(settings, outcome)) {
    rate = {{"asked", check->asked}, {"measured", rounded(check->measured)}, {"met", check->met}};
  }
  const FrameFiles& files = session.files;
  const bool saved = files.savedCount() > 0;
  // Its "stream" and "cameraFrames" parts are lifted to the top level below. reportJson has to
  // supply both keys, since this constant object cannot gain them on being read.
  const Json stream = reportJson(outcome.stream);
  const std::string warning = keepUpWarning(outcome.stream, adviceFor(settings));
  return {
      {"camera", session.cameraNumber},
      {"model", session.model},
      {"imageKind", session.kind->name},
      {"pixelFormat", session.kind->pixelFormat},
      {"width", session.width},
      {"height", session.height},
      {"mode", single ? "single" : "continuous"},
      {"framesAsked", settings.frames},
      {"framesDelivered", outcome.frames},
      {"timeouts", outcome.timeouts},
      {"timeoutMs", session.timeoutMs},
      {"framesPerSecond", rounded(framesPerSecond(outcome))},
      {"stream", stream["stream"]},
      {"cameraFrames", stream["cameraFrames"]},
      {"warning", warning.empty() ? Json(nullptr) : Json(warning)},
      {"timingMs", timing},
      {"processing",
       {{"asked", processing.asked},
        {"applied", processing.applied},
        {"whyNotAll", processing.whyNotAll.empty() ? Json(nullptr) : Json(processing.whyNotAll)}}},
      {"triggerRate", rate},
      {"saved",
       {{"format", files.format() == FileFormat::Png ? "png" : "raw"},
        {"count", files.savedCount()},
        {"last", saved ? Json(files.path(files.lastSaved())) : Json(nullptr)},
        {"unavailable", files.unavailableReason().empty() ? Json(nullptr) : Json(files.unavailableReason())}}},
      {"error", outcome.failure ? Json(outcome.failure->message()) : Json(nullptr)},
  };
}

}  // namespace

int runGrab(std::span<char* const> args) {
  const std::optional<GrabSettings> settings = parseGrabSettings(args);
  // No settings means that there is nothing to grab and that this is no error, so the exit status
  // is 0.
  if (!settings) return 0;
  loadCameraConfiguration(settings->configPath);

  // Has to outlive the grab, because both reports read the model, the frame size and the saved
  // files from it afterwards.
  GrabSession session(*settings);
  // Set up once the session is open and before the first frame is asked for, so the whole grab
  // runs under the watch.
  watchForInterrupt();
  const GrabOutcome outcome =
      settings->mode == GrabMode::Single ? grabSingle(session, *settings) : grabContinuous(session, *settings);
  if (settings->json) {
    printJson(summaryJson(session, *settings, outcome));
  } else {
    printSummary(session, *settings, outcome);
  }
  if (outcome.failure) throw *outcome.failure;
  return 0;
}

}  // namespace vortane_grab
