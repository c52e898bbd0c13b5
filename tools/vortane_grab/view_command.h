// `vortane-grab view`: a continuous grab shown live in the imaging
// library's display window.
#pragma once

#include <span>

namespace vortane_grab {

// Runs the command on the arguments after its name; the exit status.
// Throws a ToolError on failure.
int runView(std::span<char* const> args);

}  // namespace vortane_grab
