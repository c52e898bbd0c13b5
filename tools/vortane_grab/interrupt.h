// Ctrl-C during a grab: the first ends the grab early, with the summary of
// what was grabbed and the files saved; the second ends the process at once
// with exit status 130. The grab calls wait at most kWaitSliceMs for a frame
// before they look at the flag again (grab_session.h), so the first ends
// every grab within about that.
#pragma once

#include <cstdint>
#include <optional>

namespace vortane_grab {

inline constexpr int kExitInterrupted = 130;

// From now on Ctrl-C sets the flag instead of ending the process.
void watchForInterrupt();
bool interrupted();
// Milliseconds since the first Ctrl-C reached the tool; nullopt before.
std::optional<double> millisecondsSinceInterrupt();

}  // namespace vortane_grab
