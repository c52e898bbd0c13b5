/*
 * Decides when time-outs end a grab and words the errors for that and for Ctrl-C.
 */
#include "grab_runs.h"

#include "vortane/vortane.h"

namespace vortane_grab {

std::optional<ToolError> TimeoutCount::count() {
  ++total_;
  ++inARow_;
  // With a maximum of 3, the third in a row returns the error.
  if (maxInARow_ == 0 || inARow_ < maxInARow_) return std::nullopt;
  return statusError("gave up after " + std::to_string(inARow_) + " time-outs in a row", VT_STATUS_TIMEOUT);
}

ToolError interruptedError(int32_t frames) {
  return ToolError(kExitFailure, "interrupted after " + std::to_string(frames) + " frames");
}

}  // namespace vortane_grab
