// Ctrl-C during a grab ends it early, with the summary of what was grabbed.
#pragma once

namespace vortane_grab {

// From now on Ctrl-C sets the flag instead of ending the process.
void watchForInterrupt();
bool interrupted();

}  // namespace vortane_grab
