#include "camera_configuration.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "stand_in_exports.h"
#include "tool_error.h"

namespace vortane_grab {
namespace {

constexpr uint32_t kReasonCapacity = 512;

// The parser's reason without the exception's name in front
// ("[json.exception.parse_error.101] parse error at line 3, ...").
std::string withoutExceptionName(std::string reason) {
  if (reason.starts_with("[json.exception.")) {
    const size_t end = reason.find("] ");
    if (end != std::string::npos) reason.erase(0, end + 2);
  }
  return reason;
}

// The stand-in reads the variable itself on its first call; without it that
// read finds nothing, warns of nothing, and the tool's own load decides.
void forgetConfigVariable() {
#ifdef _WIN32
  _putenv((std::string(kConfigVariable) + "=").c_str());
#else
  unsetenv(kConfigVariable);
#endif
}

void load(const std::string& path, const std::string& named) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    throw ToolError(kExitFailure,
                    "cannot load the camera configuration " + named + ": " + std::generic_category().message(errno));
  }
  std::fclose(file);
  char reason[kReasonCapacity] = {};
  if (standInExports().loadConfigFile(path.c_str(), reason, sizeof reason) < 0) {
    throw ToolError(kExitFailure, "cannot load the camera configuration " + named + ": " + withoutExceptionName(reason));
  }
}

}  // namespace

void loadCameraConfiguration(const std::optional<std::string>& path) {
  const bool canLoad = standInExports().loadConfigFile != nullptr;
  if (path && !canLoad) {
    throw ToolError(kExitFailure, std::string("--config needs the stand-in transport layer: this one has no ") +
                                      kLoadConfigFileName);
  }
  const char* variable = std::getenv(kConfigVariable);
  const std::string variablePath = variable == nullptr ? "" : variable;
  if (!canLoad || (!path && variablePath.empty())) return;
  forgetConfigVariable();
  if (path) {
    load(*path, *path);
  } else {
    load(variablePath, variablePath + " (named by " + kConfigVariable + ")");
  }
}

}  // namespace vortane_grab
