// vortane-grab: lists the cameras VORTANE offers as digitizers, reads and
// sets their settings and grabs frames from one of them. Exit status 0 on
// success, 1 when the library or a camera reports a failure, 2 for a wrong
// command line, 130 for a second Ctrl-C; a failure is reported as one line
// on stderr.
#include <cstdio>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "features_command.h"
#include "grab_command.h"
#include "interrupt.h"
#include "library_version.h"
#include "list_command.h"
#include "setting_commands.h"
#include "tool_error.h"
#include "view_command.h"
#include "vortane/vortane.h"

namespace {

using vortane_grab::ToolError;

// One row of the command table; run gets the arguments after the command's name and returns the
// exit status.
struct Command {
  std::string_view name;
  std::string_view summary;
  int (*run)(std::span<char* const> args);
};

// Both the dispatch in main and the command list in the help walk this table, so a new command
// needs only a row here.
constexpr Command kCommands[] = {
    {"list", "list the cameras the transport layer offers", vortane_grab::runList},
    {"info", "show every setting of one camera's digitizer, in words", vortane_grab::runInfo},
    {"get", "show one setting of a camera's digitizer", vortane_grab::runGet},
    {"set", "change one setting of a camera's digitizer", vortane_grab::runSet},
    {"features", "show every camera feature with its type, access and value, and the digitizer's settings",
     vortane_grab::runFeatures},
    {"grab", "grab frames from one camera and save them as PNG or raw files", vortane_grab::runGrab},
    {"view", "grab continuously and show the frames in a window", vortane_grab::runView},
};

constexpr char kProgram[] = "vortane-grab";

void printUsage() {
  std::printf(
      "Usage: %s COMMAND [OPTION]...\n"
      "Runs machine-vision cameras through VORTANE as imaging-library digitizers.\n"
      "\n"
      "Commands:\n",
      kProgram);
  for (const Command& command : kCommands) {
    // The name column is 8 wide, which "features" fills exactly; a longer name would push its
    // summary out of line. The copies to std::string give printf the terminating null that a
    // string_view does not promise.
    std::printf("  %-8s  %s\n", std::string(command.name).c_str(), std::string(command.summary).c_str());
  }
  std::printf(
      "\n"
      "Options:\n"
      "  -h, --help   show this help and exit; '%s COMMAND --help' shows a command's options\n"
      "  --version    show the tool's and the library's version and exit\n"
      "\n"
      "With the stand-in transport layer the cameras come from a JSON camera\n"
      "configuration: --config FILE, or the file the BRASKEL_SIM_CONFIG\n"
      "environment variable names; without either, one Mono8 camera of 640 x 480\n"
      "at 60 frames per second.\n"
      "\n"
      "Exit status: 0 on success, 1 when the library or a camera reports a\n"
      "failure, 2 for a wrong command line, 130 when a second Ctrl-C ends a grab.\n",
      kProgram);
}

void printVersion() {
  std::printf("%s %d.%d.%d, built with the VORTANE header %d.%d.%d\n", kProgram, VT_VERSION_MAJOR, VT_VERSION_MINOR,
              VT_VERSION_PATCH, VT_VERSION_MAJOR, VT_VERSION_MINOR, VT_VERSION_PATCH);
  std::printf("VORTANE library file version: %s\n", vortane_grab::libraryFileVersion().c_str());
}

// After a Ctrl-C: how long the tool took to stop, from the signal's arrival
// to the end of the command (the digitizer released, the files saved).
std::string stoppedAfterInterrupt() {
  const std::optional<double> milliseconds = vortane_grab::millisecondsSinceInterrupt();
  // The empty string means that no Ctrl-C came, and both callers test for that.
  if (!milliseconds) return {};
  // Adding 0.5 before the cast rounds to the nearest millisecond: 212.4 gives 212 and 212.5 gives
  // 213.
  return "stopped " + std::to_string(static_cast<long>(*milliseconds + 0.5)) + " ms after Ctrl-C";
}

// Prints the failure as one line and returns the status for main to pass on. An empty command
// means that none was recognised, so there is no command help to point to.
int fail(const ToolError& error, std::string_view command) {
  // What the command printed to stdout, such as a summary, is pushed out first so that it comes
  // before the error when both streams go to the same place.
  std::fflush(stdout);
  // After a Ctrl-C the stopping time joins the error on the same line, which keeps a failure to
  // one line; the exit status stays the error's own.
  if (const std::string stopped = stoppedAfterInterrupt(); !stopped.empty()) {
    std::fprintf(stderr, "%s: %s; %s\n", kProgram, error.message().c_str(), stopped.c_str());
    return error.exitStatus();
  }
  if (error.exitStatus() == vortane_grab::kExitUsage && !command.empty()) {
    std::fprintf(stderr, "%s: %s: %s (see '%s %s --help')\n", kProgram, std::string(command).c_str(),
                 error.message().c_str(), kProgram, std::string(command).c_str());
  } else {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.message().c_str());
  }
  return error.exitStatus();
}

}  // namespace

int main(int argc, char** argv) {
  // With argc 0 the span is empty, so that case ends in the "no command" error below instead of
  // wrapping round to a huge size.
  const std::span<char* const> args(argv + 1, argc > 0 ? static_cast<size_t>(argc - 1) : 0);
  if (args.empty()) {
    return fail(vortane_grab::usageError("no command given (see '" + std::string(kProgram) + " --help')"), {});
  }
  // Only the first argument is compared with the tool's own options; a --help after a command name
  // is passed to that command.
  const std::string_view first = args[0];
  if (first == "--help" || first == "-h") {
    printUsage();
    return 0;
  }
  if (first == "--version") {
    printVersion();
    return 0;
  }
  for (const Command& command : kCommands) {
    if (command.name != first) continue;
    try {
      // subspan(1) drops the command's name. By the time the call returns, the command's local
      // objects are destroyed, so the stopping time taken next includes their clean-up.
      const int status = command.run(args.subspan(1));
      // Reached when the command ended without an exception although Ctrl-C was pressed; the time
      // is reported, but the command's status is kept.
      if (const std::string stopped = stoppedAfterInterrupt(); !stopped.empty()) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", kProgram, stopped.c_str());
      }
      return status;
    } catch (const ToolError& error) {
      // Keeps the exit status that the error carries, such as the one for wrong usage, which also
      // adds the hint to the command's help.
      return fail(error, command.name);
    } catch (const std::exception& error) {
      // Other exceptions, for instance from the standard library, become a plain failure. Catching
      // them here also makes sure the stack is unwound and the destructors run, which C++ does not
      // promise for an uncaught exception.
      return fail(ToolError(vortane_grab::kExitFailure, error.what()), command.name);
    }
  }
  // The loop returns as soon as a name matches, so getting here means that no row did. The message
  // carries its own hint, since the empty command name keeps fail from adding one.
  return fail(vortane_grab::usageError("unknown command '" + std::string(first) + "' (see '" + std::string(kProgram) +
                                       " --help')"),
              {});
}
