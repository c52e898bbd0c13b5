// The hook dispatch thread's part in releasing the application set.
#pragma once

#include "digitizer/hook_signals.h"

namespace vortane {

class AppContext;

// From a hook callback, when no thread can be created to destroy a retired
// context: the calling hook thread destroys it once the callback has
// returned, and then ends.
void destroyContextAfterCallback(AppContext* context) noexcept;

}  // namespace vortane
