// The exported functions of VORTANE.dll. Each forwards to the process-wide
// context; without one, the digitizer calls answer -10003, the releasing
// calls do nothing and the allocating calls create it. No exception leaves
// them: every operation below is noexcept and allocates with nothrow.
#include "api/app_context.h"
#include "api/context_registry.h"
#include "api/hooks.h"
#include "base/status.h"
#include "control/digitizer_settings.h"
#include "grab/grab.h"
#include "platform/abi/imaging_abi.h"
#include "vortane/vortane.h"

using vortane::AppContext;
using vortane::CameraManager;
using vortane::ContextCall;
using vortane::DigitizerSlot;
namespace status = vortane::status;

namespace {

// Runs `call(slot, cameras)` on the digitizer once its one gate admits the
// call: -10003 without a context, the gate's refusal (-7, -10000, -10003),
// else the call's status.
template <typename Call>
int32_t onDigitizer(int32_t digitizerId, Call&& call) {
  const ContextCall context;
  if (!context) return status::kNotInitialised;
  const vortane::DigitizerCall digitizer(*context.get(), digitizerId);
  if (!digitizer) return digitizer.status();
  return call(digitizer.slot(), digitizer.cameras());
}

// The context to allocate in, created when none exists. While a released
// context is being destroyed, the application's thread waits for that to
// end; a hook callback, which must not wait, gets an empty hold and
// `retiring` set.
ContextCall contextForAllocation(bool& retiring, bool& noMemory) {
  for (;;) {
    ContextCall::Found found = ContextCall::Found::Held;
    ContextCall context = ContextCall::forAllocation(found);
    retiring = found == ContextCall::Found::Retiring;
    noMemory = found == ContextCall::Found::NoMemory;
    if (!retiring || vortane::insideHookCallback()) return context;
    vortane::awaitRetiredContexts();
  }
}

// Context destruction thread, started by IMappFreeDefault from a hook
// callback, which must not wait for the digitizers' threads itself: destroys
// the retired context it is given. Exit code 0.
uint32_t contextDestructionThread(void* context) {
  vortane::destroyRetiredContext(static_cast<AppContext*>(context));
  return 0;
}

}  // namespace

// Application defaults. Application thread (or a hook callback). 0 or the
// trigger-source read's positive status; -10004 while a context exists (or,
// from a callback, while one is being destroyed); -6 when the context cannot
// be allocated; -7 for a digitizer asked without the application, system,
// display and image out-arguments; -10000 when an IMdigAlloc of digitizer 0
// on another thread took it first; otherwise the failing step's status.
extern "C" int32_t VT_CALL IMappAllocDefault(int32_t initFlag, int32_t* applicationId, int32_t* systemId,
                                             int32_t* displayId, int32_t* digitizerId, int32_t* imageId) {
  for (;;) {
    if (vortane::gAppContext.load() != nullptr) return status::kAllocationFailed;
    if (!vortane::isContextRetiring()) break;
    if (vortane::insideHookCallback()) return status::kAllocationFailed;
    vortane::awaitRetiredContexts();
  }
  if (digitizerId != nullptr &&
      (applicationId == nullptr || systemId == nullptr || displayId == nullptr || imageId == nullptr)) {
    return status::kInvalidArgument;
  }
  ContextCall::Found found = ContextCall::Found::Held;
  const ContextCall context = ContextCall::forAllocation(found);
  if (found == ContextCall::Found::NoMemory) return status::kUnsupported;
  // Another thread created or released one meanwhile.
  if (found != ContextCall::Found::Created) return status::kAllocationFailed;
  return context->allocDefault(initFlag, applicationId, systemId, displayId, digitizerId, imageId);
}

// Releases what IMappAllocDefault made, then the context with every
// digitizer. Application thread: returns once all of it is released. From a
// hook callback: every call from then on finds no context, and a thread of
// its own carries the release out once the callbacks running have returned.
// Does nothing without a context.
extern "C" void VT_CALL IMappFreeDefault(int32_t applicationId, int32_t systemId, int32_t displayId,
                                         int32_t digitizerId, int32_t imageId) {
  AppContext* context = vortane::retireContext();
  const bool fromCallback = vortane::insideHookCallback();
  if (context == nullptr) {
    if (!fromCallback) vortane::awaitRetiredContexts();
    return;
  }
  context->setRetiredSet({applicationId, systemId, displayId, digitizerId, imageId});
  if (!fromCallback) {
    vortane::destroyRetiredContext(context);
    return;
  }
  // The thread runs on when its handle goes at the end of this scope.
  vortane::platform::Thread thread;
  if (vortane::platform::Thread::start(thread, contextDestructionThread, context)) return;
  vortane::destroyContextAfterCallback(context);
}

// Allocates digitizer `digitizerNumber` on camera `digitizerNumber` of the
// interface. Application thread (or a hook callback). 0 or the
// trigger-source read's positive status; -7, -10000, -10003 (also from a
// callback while a released context is being destroyed), -10004, -6, or a
// transport status.
extern "C" int32_t VT_CALL IMdigAlloc(int32_t systemId, int32_t digitizerNumber, int32_t, int32_t,
                                      int32_t* digitizerId) {
  bool retiring = false;
  bool noMemory = false;
  const ContextCall context = contextForAllocation(retiring, noMemory);
  if (!context) return noMemory ? status::kUnsupported : status::kNotInitialised;
  return context->allocDigitizer(systemId, digitizerNumber, digitizerId);
}

// Releases a digitizer; the last one shuts the transport layer down.
// Application thread: returns once the digitizer is released. From a hook
// callback: the digitizer is gone for every caller at once, and its own hook
// thread releases it once its callback has returned; when it is another
// digitizer than the callback's, its grab has put its last frame before
// this returns. Does nothing for a digitizer that is not allocated or
// without a context.
extern "C" void VT_CALL IMdigFree(int32_t digitizerId) {
  const ContextCall context;
  if (context) context->freeDigitizer(digitizerId);
}

// One frame into `bufferId`. Application thread (or a hook callback). 0; -8
// on time-out; -10002 while a continuous grab runs; the digitizer check's
// codes; a failing trigger's or fetch's status.
extern "C" int32_t VT_CALL IMdigGrab(int32_t digitizerId, int32_t bufferId) {
  return onDigitizer(digitizerId, [&](DigitizerSlot& slot, CameraManager& cameras) {
    return vortane::grabOnce(slot, cameras, bufferId);
  });
}

// Waits for the last requested frame (wait type 3). Any thread. 0, -8, -7,
// the digitizer check's codes.
extern "C" int32_t VT_CALL IMdigGrabWait(int32_t digitizerId, int32_t waitType) {
  return onDigitizer(digitizerId, [&](DigitizerSlot& slot, CameraManager& cameras) {
    return vortane::waitForGrab(slot, cameras, waitType);
  });
}

// Starts the continuous grab into `bufferId` and returns at once.
// Application thread or a hook callback. 0; -10002 while one runs; -10004
// when its thread cannot be created; the digitizer check's codes.
extern "C" int32_t VT_CALL IMdigGrabContinuous(int32_t digitizerId, int32_t bufferId) {
  return onDigitizer(digitizerId, [&](DigitizerSlot& slot, CameraManager& cameras) {
    return vortane::startContinuousGrab(slot, cameras, bufferId);
  });
}

// Stops the continuous grab and waits for it. From a callback of the same
// digitizer, asks it to stop and returns; from a callback of another, returns
// once the grab has put its last frame (its grab end may still come). 0, or
// the digitizer check's codes.
extern "C" int32_t VT_CALL IMdigHalt(int32_t digitizerId) {
  return onDigitizer(digitizerId,
                     [](DigitizerSlot& slot, CameraManager&) { return vortane::haltContinuousGrab(slot); });
}

// Changes a setting. Application thread (or a hook callback). The row's
// status, -7 for an unknown type or value, the digitizer check's codes.
extern "C" int32_t VT_CALL IMdigControl(int32_t digitizerId, int32_t controlType, double value) {
  return onDigitizer(digitizerId, [&](DigitizerSlot& slot, CameraManager& cameras) {
    return vortane::controlDigitizer(slot, cameras, controlType, value);
  });
}

// Reads a setting into `result`. Application thread (or a hook callback).
// The row's status, -7 for an unknown type or a null result, -6 for a camera
// text outside the known ones, the digitizer check's codes.
extern "C" int32_t VT_CALL IMdigInquire(int32_t digitizerId, int32_t inquireType, void* result) {
  return onDigitizer(digitizerId, [&](DigitizerSlot& slot, CameraManager& cameras) {
    return vortane::inquireDigitizer(slot, cameras, inquireType, result);
  });
}

// Registers or removes a hook callback. Any thread. 0, -7, the digitizer
// check's codes.
extern "C" int32_t VT_CALL IMdigHookFunction(int32_t digitizerId, int32_t hookType, VtHookFunction callback,
                                             void* userData) {
  return onDigitizer(digitizerId, [&](DigitizerSlot& slot, CameraManager&) {
    return vortane::registerHook(slot, hookType, callback, userData);
  });
}

#if !defined(_WIN32)
// Windows builds forward this export to the imaging library in the module
// definition; elsewhere it is a plain call through.
extern "C" int32_t VT_CALL MdigGetHookInfo(int32_t eventId, int64_t infoType, void* userVariable) {
  return ImgGetHookInfo(eventId, infoType, userVariable);
}
#endif
