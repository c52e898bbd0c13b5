// `vortane-grab list`: the cameras the transport layer offers.
#pragma once

#include <span>

namespace vortane_grab {

// Runs the command on the arguments after its name; the exit status.
// Throws a ToolError on failure.
int runList(std::span<char* const> args);

}  // namespace vortane_grab
