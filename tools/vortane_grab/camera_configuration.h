// The camera set of the stand-in transport layer: the JSON file that
// --config names, else the one the BRASKEL_SIM_CONFIG environment variable
// names, else the stand-in's one Mono8 camera of 640 x 480 at 60 frames per
// second. A real transport layer offers the cameras it finds and takes no
// configuration file.
#pragma once

#include <optional>
#include <string>

namespace vortane_grab {

// Environment variable the stand-in reads its configuration file from.
inline constexpr char kConfigVariable[] = "BRASKEL_SIM_CONFIG";

// Loads `path`, or the file kConfigVariable names, through the stand-in's
// loader; call it before the first digitizer is allocated. The tool loads
// the variable's file itself so that a bad one fails as --config does.
// Throws a ToolError with the file and the reason (for a syntax error its
// line and column) when the file cannot be loaded, and when --config is
// given to a transport layer that has no loader.
void loadCameraConfiguration(const std::optional<std::string>& path);

}  // namespace vortane_grab
