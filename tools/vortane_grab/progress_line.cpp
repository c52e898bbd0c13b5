/*
 * Formats the state of a running grab and writes it to stdout at a limited pace. Time comes from
 * the caller as seconds into the grab: update() drops a call that comes before nextShowing_, and
 * both update() and finish() print through show(). Whether stdout is a terminal is found once, at
 * construction.
 */
#include "progress_line.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define VORTANE_GRAB_ISATTY(stream) _isatty(_fileno(stream))
#else
#include <unistd.h>
#define VORTANE_GRAB_ISATTY(stream) isatty(fileno(stream))
#endif

namespace vortane_grab {
namespace {

constexpr double kTerminalPeriodSeconds = 0.1;
constexpr double kLinePeriodSeconds = 1.0;
// The line says what the grab waits for once it has waited this long.
constexpr double kWaitingShownSeconds = 1.0;

}  // namespace

// terminal_ is declared before nextShowing_, so it is already set when the first showing is timed
// from it.
ProgressLine::ProgressLine(int32_t totalFrames, bool quiet)
    : totalFrames_(totalFrames),
      quiet_(quiet),
      terminal_(VORTANE_GRAB_ISATTY(stdout) != 0),
      nextShowing_(terminal_ ? 0.0 : kLinePeriodSeconds) {}

void ProgressLine::update(int32_t frames, int32_t timeouts, double seconds, const Waiting& waiting) {
  if (quiet_ || seconds < nextShowing_) return;
  nextShowing_ = seconds + (terminal_ ? kTerminalPeriodSeconds : kLinePeriodSeconds);
  show(frames, timeouts, seconds, waiting);
}

void ProgressLine::finish(int32_t frames, int32_t timeouts, double seconds) {
  if (quiet_ || !terminal_) return;
  show(frames, timeouts, seconds);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void ProgressLine::show(int32_t frames, int32_t timeouts, double seconds, const Waiting& waiting) {
  const double rate = seconds > 0.0 ? frames / seconds : 0.0;
  char line[192];
  int width = std::snprintf(line, sizeof line, "frames %d/%d  %.1f fps  time-outs %d", frames, totalFrames_, rate,
                            timeouts);
  if (terminal_ && waiting.seconds >= kWaitingShownSeconds && width > 0 && width < static_cast<int>(sizeof line)) {
    width += std::snprintf(line + width, sizeof line - static_cast<size_t>(width), "  waiting for %.*s, %.0f s of %g",
                           static_cast<int>(waiting.what.size()), waiting.what.data(), waiting.seconds,
                           waiting.timeoutSeconds);
    // snprintf returns the full length even when it cuts the text, so the width is brought back to
    // the 191 characters that `line` holds.
    if (width >= static_cast<int>(sizeof line)) width = static_cast<int>(sizeof line) - 1;
  }
  if (terminal_) {
    // Spaces over what a longer earlier line left.
    std::printf("\r%s%*s", line, lastWidth_ > width ? lastWidth_ - width : 0, "");
    // Kept for the next padding: after 60 characters, a line of 45 is followed by 15 spaces.
    lastWidth_ = width;
  } else {
    std::printf("%s\n", line);
  }
  std::fflush(stdout);
}

}  // namespace vortane_grab
