// The camera set of the stand-in transport layer. Without --config it is the
// stand-in's own: the JSON file named by BRASKEL_SIM_CONFIG, else one Mono8
// camera of 640 x 480 at 60 frames per second. A real transport layer offers
// the cameras it finds and takes no configuration file.
#pragma once

#include <string>

namespace vortane_grab {

// Replaces the stand-in's cameras by those of a JSON file; call it before
// the first digitizer is allocated. Throws a ToolError when the file cannot
// be read or parsed.
void loadCameraConfiguration(const std::string& path);

}  // namespace vortane_grab
