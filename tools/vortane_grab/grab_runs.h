// The two ways to grab: one IMdigGrab per frame, or a continuous grab with
// a frame-end hook.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "grab_session.h"
#include "grab_settings.h"
#include "stream_report.h"
#include "tool_error.h"

namespace vortane_grab {

struct GrabOutcome {
  int32_t frames = 0;
  int32_t timeouts = 0;
  double seconds = 0.0;           // from the start of the grab to the last frame
  std::vector<double> timingMs;   // single: IMdigGrab call times; continuous: frame-end hook intervals
  std::optional<ToolError> failure;  // why the grab ended before all frames came
  StreamReport stream;            // read as the grab ended, before anything was saved
};

// Grabs with IMdigGrab until the frames have come; saves from the main
// thread. Each call waits at most the session's wait slice; a time-out is
// counted once no frame came for the whole grab time-out.
GrabOutcome grabSingle(GrabSession& session, const GrabSettings& settings);
// Grabs with IMdigGrabContinuous until the frame-end hook has counted the
// frames, then halts; saves every K-th frame from the hook.
GrabOutcome grabContinuous(GrabSession& session, const GrabSettings& settings);

// Time-outs of a grab, and the decision to give up after too many in a row.
class TimeoutCount {
 public:
  explicit TimeoutCount(int32_t maxInARow) : maxInARow_(maxInARow) {}
  // Counts one; the failure to end the grab with when it was one too many.
  std::optional<ToolError> count();
  void frameArrived() { inARow_ = 0; }
  int32_t total() const { return total_; }

 private:
  int32_t maxInARow_;  // 0: never give up
  int32_t inARow_ = 0;
  int32_t total_ = 0;
};

// The failure of a grab stopped by Ctrl-C.
ToolError interruptedError(int32_t frames);

}  // namespace vortane_grab
