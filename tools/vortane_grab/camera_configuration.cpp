#include "camera_configuration.h"

#include "tool_error.h"
#include "transport_sim/control.h"

namespace vortane_grab {

void loadCameraConfiguration(const std::string& path) {
  if (TsimLoadConfigFile(path.c_str()) < 0) {
    throw ToolError(kExitFailure, "cannot load the camera configuration " + path +
                                      " (a missing file, or not a valid camera configuration)");
  }
}

}  // namespace vortane_grab
