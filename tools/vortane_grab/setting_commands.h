// `vortane-grab info`, `get` and `set`: a camera's digitizer settings by
// the names of the setting table.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "digitizer.h"
#include "json_output.h"

namespace vortane_grab {

// Each runs on the arguments after its name and returns the exit status;
// throws a ToolError on failure.
int runInfo(std::span<char* const> args);
int runGet(std::span<char* const> args);
int runSet(std::span<char* const> args);

// Every value the digitizer can be inquired for, as `info` shows them: one
// line each, or one JSON object keyed by the settings' names.
std::vector<std::string> digitizerSettingLines(const Digitizer& digitizer);
Json digitizerSettingsJson(const Digitizer& digitizer);

}  // namespace vortane_grab
