/*
 * Turns the arguments of the grab command into one GrabSettings, or prints the help. Two tables
 * drive this: the option table feeds both the parser and the help text, and the choice tables map
 * words to codes. Each value is converted with its own range, and options not given keep the
 * struct's defaults or stay nullopt, which later leaves the library's setting alone. The check
 * that spans several options, the one for the paced trigger, runs once all of them are converted.
 */
#include "grab_settings.h"

#include <cstdio>
#include <vector>

#include "command_line.h"
#include "tool_error.h"
#include "trigger_sources.h"
#include "vortane/vortane.h"

namespace vortane_grab {
namespace {

// The long names here are repeated as string literals in parseGrabSettings, so a renamed option
// has to change in both places. The defaults quoted in the help are plain text too and have to
// follow GrabSettings.
constexpr Option kGrabOptions[] = {
    {"camera", 'c', "K", "camera to grab from: its place in the device list or its serial number (default 0)"},
    {"frames", 'n', "N", "frames to grab (default 10)"},
    {"mode", 'm', "MODE", "single: one IMdigGrab per frame; continuous: IMdigGrabContinuous (default single)"},
    {"trigger-mode", 0, "on|off", "switch the camera's trigger on or off"},
    {"trigger-source", 0, "SOURCE", "line1, software or transfer-end"},
    {"rate", 0, "R", "fire the software trigger R times a second (continuous mode; implies --trigger-mode=on "
                     "--trigger-source=software)"},
    {"mirror-x", 'x', {}, "mirror every frame left to right"},
    {"mirror-y", 'y', {}, "mirror every frame top to bottom"},
    {"sharpen", 's', "S", "sharpen every frame with strength S, 1 to 100 (0: off)"},
    {"negative", 0, {}, "turn every frame into its negative"},
    {"timeout", 't', "MS", "grab time-out in milliseconds (default the library's, 5000)"},
    {"frame-delay", 0, "MS", "drop frames that complete within MS milliseconds of their request (0 to 1000)"},
    {"max-timeouts", 0, "K", "give up after K time-outs in a row (default 3; 0: never)"},
    {"output", 'o', "DIR", "folder for the files, made if missing (default .)"},
    {"every", 'e', "K", "save every K-th frame (default: the last frame only)"},
    {"raw", 0, {}, "save the bytes as grabbed (.raw) with a JSON sidecar (.json) instead of PNG"},
    {"json", 0, {}, "print the summary as one JSON object, and no progress"},
    {"config", 0, "FILE", "take the cameras from a JSON camera configuration (stand-in transport layer)"},
    {"help", 'h', {}, "show this help and exit"},
};

constexpr char kGrabUsage[] =
    "Usage: vortane-grab grab [OPTION]...\n"
    "Grabs frames from one camera through its VORTANE digitizer, shows the\n"
    "progress, and saves the last frame (or every K-th) as a PNG file named\n"
    "cameraK-NNNNNN.png (16-bit for 16-bit frames, 8-bit otherwise). Ends with\n"
    "a summary: frames, time-outs, frames per second, the stream's statistics\n"
    "(frames the camera delivered, taken by the grab and dropped, with a warning\n"
    "when the grab could not keep up), timing percentiles (single mode: how\n"
    "long each IMdigGrab call takes; continuous mode: the interval between\n"
    "frame-end hooks), the processing the frames really got and, with --rate,\n"
    "the trigger rate reached. The first Ctrl-C stops the grab within half a\n"
    "second and saves what was grabbed; a second one quits at once.\n"
    "\n"
    "Options:\n";

// The codes are the enumerators themselves, so parseGrabSettings can cast the chosen code straight
// back to GrabMode.
constexpr Choice kModes[] = {{"single", int32_t(GrabMode::Single)}, {"continuous", int32_t(GrabMode::Continuous)}};
constexpr Choice kOnOff[] = {{"on", VT_ON}, {"off", VT_OFF}};

constexpr int32_t kMaxFrames = 1000000;
constexpr int32_t kMaxFrameDelayMs = 1000;
constexpr int32_t kMaxRate = 1000;
// The largest int32_t, used where a value has no tighter upper limit.
constexpr int32_t kMaxInt = 0x7fffffff;

// Keeps "not given" apart from every real value, 0 included: --frame-delay 0 gives 0 and is sent
// to the digitizer, while no option gives nullopt and sends nothing. The default of 0 passed below
// is never the answer, as the option is known to be present.
std::optional<int32_t> optionalInteger(const ParsedOptions& parsed, const char* name, int32_t minimum,
                                       int32_t maximum) {
  if (!parsed.has(name)) return std::nullopt;
  return integerOption(parsed, name, 0, minimum, maximum);
}

// The counterpart of optionalInteger for options that take a word; again the last argument is only
// a filler.
std::optional<int32_t> optionalChoice(const ParsedOptions& parsed, const char* name, std::span<const Choice> choices) {
  if (!parsed.has(name)) return std::nullopt;
  return choiceOption(parsed, name, choices, 0);
}

// Paced software triggers: a continuous grab that fires the software
// trigger itself.
void requireSoftwareTrigger(GrabSettings& settings) {
  // The default mode is single, so --rate 30 alone is refused; it takes --mode continuous as well.
  if (settings.mode != GrabMode::Continuous) throw usageError("--rate paces continuous grabs only (--mode continuous)");
  // value_or treats an option that was not given as agreeing: --rate 30 without trigger options
  // passes, while --rate 30 --trigger-mode off is refused rather than overridden.
  if (settings.triggerMode.value_or(VT_ON) != VT_ON ||
      settings.triggerSource.value_or(VT_VALUE_TRIGGER_SOFTWARE) != VT_VALUE_TRIGGER_SOFTWARE) {
    throw usageError("--rate needs --trigger-mode on and --trigger-source software");
  }
  // Filled in explicitly so that the session sets both on the digitizer even when the user named
  // neither.
  settings.triggerMode = VT_ON;
  settings.triggerSource = VT_VALUE_TRIGGER_SOFTWARE;
}

}  // namespace

std::optional<GrabSettings> parseGrabSettings(std::span<char* const> args) {
  const ParsedOptions parsed = parseOptions(kGrabOptions, args);
  // Help is answered before any value is converted below, and the nullopt tells the caller that
  // there is nothing to grab.
  if (parsed.has("help")) {
    std::printf("%s%s", kGrabUsage, describeOptions(kGrabOptions).c_str());
    return std::nullopt;
  }
  // Built from the shared trigger source table, so a source added there is accepted here without a
  // change. The vector has to live until optionalChoice has used it, since that takes only a span.
  std::vector<Choice> sources;
  for (const TriggerSource& source : kTriggerSources) sources.push_back({source.optionName, source.code});

  GrabSettings settings;
  if (parsed.has("config")) settings.configPath = std::string(parsed.value("config"));
  if (parsed.has("camera")) settings.camera.text = std::string(parsed.value("camera"));
  // Runs on the default text as well as on one that was given.
  checkCameraChoice(settings.camera.text);
  settings.frames = integerOption(parsed, "frames", settings.frames, 1, kMaxFrames);
  settings.mode = GrabMode(choiceOption(parsed, "mode", kModes, int32_t(settings.mode)));
  settings.triggerMode = optionalChoice(parsed, "trigger-mode", kOnOff);
  settings.triggerSource = optionalChoice(parsed, "trigger-source", sources);
  settings.triggerRate = optionalInteger(parsed, "rate", 1, kMaxRate);
  settings.timeoutMs = optionalInteger(parsed, "timeout", 1, kMaxInt);
  settings.frameDelayMs = optionalInteger(parsed, "frame-delay", 0, kMaxFrameDelayMs);
  settings.mirrorX = parsed.has("mirror-x");
  settings.mirrorY = parsed.has("mirror-y");
  settings.sharpen = integerOption(parsed, "sharpen", settings.sharpen, 0, 100);
  settings.negative = parsed.has("negative");
  settings.maxTimeouts = integerOption(parsed, "max-timeouts", settings.maxTimeouts, 0, kMaxInt);
  if (parsed.has("output")) settings.outputDirectory = std::string(parsed.value("output"));
  // The default is ".", so this is reached only when --output was given with an empty value.
  if (settings.outputDirectory.empty()) throw usageError("--output: the folder name is empty");
  // The range starts at 1 although the default is 0: 0 stands for saving the last frame only and
  // is reached by leaving the option out.
  settings.saveEvery = integerOption(parsed, "every", settings.saveEvery, 1, kMaxFrames);
  if (parsed.has("raw")) settings.fileFormat = FileFormat::Raw;
  settings.json = parsed.has("json");
  // Has to follow the mode, trigger mode and trigger source, as it reads all three and then
  // overwrites the last two.
  if (settings.triggerRate) requireSoftwareTrigger(settings);
  return settings;
}

}  // namespace vortane_grab
