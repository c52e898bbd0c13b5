// `vortane-grab grab`: frames from one camera, saved as PNG files.
#pragma once

#include <span>

namespace vortane_grab {

// Runs the command on the arguments after its name; the exit status.
// Throws a ToolError on failure, after the summary of what was grabbed.
int runGrab(std::span<char* const> args);

}  // namespace vortane_grab
