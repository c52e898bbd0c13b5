// `vortane-grab info`, `get` and `set`: a camera's digitizer settings by
// the names of the setting table.
#pragma once

#include <span>

namespace vortane_grab {

// Each runs on the arguments after its name and returns the exit status;
// throws a ToolError on failure.
int runInfo(std::span<char* const> args);
int runGet(std::span<char* const> args);
int runSet(std::span<char* const> args);

}  // namespace vortane_grab
