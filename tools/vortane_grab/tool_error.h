// The one way the tool fails: a message for a single line on stderr and the
// exit status. Thrown inside the tool only, never through a hook callback.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace vortane_grab {

inline constexpr int kExitFailure = 1;  // the library or a camera reported a failure
inline constexpr int kExitUsage = 2;    // a wrong command line

class ToolError {
 public:
  ToolError(int exitStatus, std::string message) : exitStatus_(exitStatus), message_(std::move(message)) {}
  int exitStatus() const { return exitStatus_; }
  const std::string& message() const { return message_; }

 private:
  int exitStatus_;
  std::string message_;
};

// A wrong command line: exit status 2.
inline ToolError usageError(std::string message) { return ToolError(kExitUsage, std::move(message)); }

// What the tool was doing when the library answered `status`, in words:
// "cannot open camera 3: wrong digitizer state: ... (status -10000)".
ToolError statusError(const std::string& action, int32_t status);

}  // namespace vortane_grab
