// The exit codes of module_lifetime_child, shared with the test that runs it.
#pragma once

namespace vortane::testing {

// 0 is a clean run; any code not listed is the process's end by a crash.
enum class ChildFailure : int {
  Usage = 2,    // no or an unknown state named
  Load = 3,     // LoadLibrary failed or an export is missing
  Setup = 4,    // the state could not be reached before the unload
  Reuse = 5,    // after the reload the context or its digitizer did not answer as it must
  Release = 6,  // the final release left something behind
};

}  // namespace vortane::testing
