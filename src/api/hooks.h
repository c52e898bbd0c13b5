// Hook registration, and the hook dispatch thread's part in releasing the
// application set.
#pragma once

#include "digitizer/hook_signals.h"

namespace vortane {

class AppContext;

// IMdigHookFunction on an admitted digitizer: registers `callback` for the
// hook type, or, with VT_HOOK_REMOVE, removes the registration that has
// exactly this callback and user data. 0, or -7 for an unknown type or a
// removal that matches no registration.
int32_t registerHook(DigitizerSlot& slot, int32_t hookType, VtHookFunction callback, void* userData) noexcept;

// From a hook callback, when no thread can be created to destroy a retired
// context: the calling hook thread destroys it once the callback has
// returned, and then ends.
void destroyContextAfterCallback(AppContext* context) noexcept;

}  // namespace vortane
