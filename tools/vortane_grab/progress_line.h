// The progress of a grab on stdout: frames, frames per second, time-outs.
// On a terminal the line is refreshed in place, and says what the grab
// waits for once no frame came for a second; otherwise (a pipe or a file) a
// new line is written once a second, from the first second on, and the
// summary that follows the grab gives the final state.
#pragma once

#include <cstdint>
#include <string_view>

namespace vortane_grab {

// How long the grab has waited for its next frame: "waiting for a line
// trigger, 6 s of 20".
struct Waiting {
  std::string_view what;  // "a line trigger"
  double seconds = 0.0;
  double timeoutSeconds = 0.0;
};

class ProgressLine {
 public:
  // A quiet line shows nothing (stdout is kept for --json).
  ProgressLine(int32_t totalFrames, bool quiet);

  // Shows the state when the last showing is old enough.
  void update(int32_t frames, int32_t timeouts, double seconds, const Waiting& waiting = {});
  // On a terminal, shows the final state and ends the line.
  void finish(int32_t frames, int32_t timeouts, double seconds);

 private:
  void show(int32_t frames, int32_t timeouts, double seconds, const Waiting& waiting = {});

  int32_t totalFrames_;
  bool quiet_;
  bool terminal_;
  double nextShowing_;  // seconds into the grab
  int lastWidth_ = 0;         // of the line on the terminal
};

}  // namespace vortane_grab
