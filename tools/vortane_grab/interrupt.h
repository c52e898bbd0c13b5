// Ctrl-C during a grab: the first ends the grab early, with the summary of
// what was grabbed, and says how long stopping can take; the second ends
// the process at once with exit status 130.
#pragma once

#include <cstdint>

namespace vortane_grab {

inline constexpr int kExitInterrupted = 130;

// From now on Ctrl-C sets the flag instead of ending the process. A grab
// call that waits for a frame returns within the grab time-out `timeoutMs`,
// which the first Ctrl-C reports.
void watchForInterrupt(int32_t timeoutMs);
bool interrupted();

}  // namespace vortane_grab
