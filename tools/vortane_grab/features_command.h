// `vortane-grab features`: every feature of the camera's feature table, read
// from the camera through the transport layer, and the digitizer's settings.
#pragma once

#include <span>

namespace vortane_grab {

// Runs on the arguments after its name and returns the exit status; throws
// a ToolError on failure.
int runFeatures(std::span<char* const> args);

}  // namespace vortane_grab
