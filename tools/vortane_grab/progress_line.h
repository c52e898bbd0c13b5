// The progress of a grab on stdout: frames, frames per second, time-outs.
// On a terminal the line is refreshed in place; otherwise (a pipe or a
// file) a new line is written once a second, from the first second on, and
// the summary that follows the grab gives the final state.
#pragma once

#include <cstdint>

namespace vortane_grab {

class ProgressLine {
 public:
  // A quiet line shows nothing (stdout is kept for --json).
  ProgressLine(int32_t totalFrames, bool quiet);

  // Shows the state when the last showing is old enough.
  void update(int32_t frames, int32_t timeouts, double seconds);
  // On a terminal, shows the final state and ends the line.
  void finish(int32_t frames, int32_t timeouts, double seconds);

 private:
  void show(int32_t frames, int32_t timeouts, double seconds);

  int32_t totalFrames_;
  bool quiet_;
  bool terminal_;
  double nextShowing_;  // seconds into the grab
  int lastWidth_ = 0;         // of the line on the terminal
};

}  // namespace vortane_grab
