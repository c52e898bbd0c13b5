// Ctrl-C during a grab: the first ends the grab early, with the summary of
// what was grabbed and the files saved; the second ends the process at once
// with exit status 130. The handler only raises a flag: a thread of the
// tool's own beside each grab sees it, reads what the summary needs and
// releases the digitizer, which ends at once whatever waits on it
// (release_on_interrupt.h). Commands that grab nothing keep the default:
// Ctrl-C ends them at once.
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
