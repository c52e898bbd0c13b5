// The exported functions of VORTANE.dll. Each forwards to the process-wide
// context; without one, the digitizer calls answer -10003, the releasing
// calls do nothing and the allocating calls create it. No exception leaves
// them: every operation below is noexcept and allocates with nothrow.
#include <new>

#include "api/app_context.h"
#include "api/status.h"
#include "platform/abi/imaging_abi.h"
#include "vortane/vortane.h"

using vortane::AppContext;
using vortane::gAppContext;
namespace status = vortane::status;

namespace {

// The context, created when none exists; null when it cannot be allocated.
AppContext* contextForAllocation() {
  AppContext* context = gAppContext.load();
  if (context == nullptr) {
    context = new (std::nothrow) AppContext;
    if (context != nullptr && !context->valid()) {
      delete context;
      context = nullptr;
    }
    gAppContext.store(context);
  }
  return context;
}

// Destroys the context. From a hook callback, the calling digitizer is
// released and the context deleted by that digitizer's hook thread once the
// callback has returned; every other digitizer is released now.
void destroyContext(AppContext* context) {
  gAppContext.store(nullptr);
  if (context->prepareDestruction()) delete context;
}

}  // namespace

// Application defaults. Application thread. 0 or the trigger-source read's
// positive status; -10004 while a context exists; -6 when the context cannot
// be allocated; -7 for a digitizer asked without the application, system,
// display and image out-arguments; otherwise the failing step's status.
extern "C" int32_t VT_CALL IMappAllocDefault(int32_t initFlag, int32_t* applicationId, int32_t* systemId,
                                             int32_t* displayId, int32_t* digitizerId, int32_t* imageId) {
  if (gAppContext.load() != nullptr) return status::kAllocationFailed;
  if (digitizerId != nullptr &&
      (applicationId == nullptr || systemId == nullptr || displayId == nullptr || imageId == nullptr)) {
    return status::kInvalidArgument;
  }
  AppContext* context = contextForAllocation();
  if (context == nullptr) return status::kUnsupported;
  return context->allocDefault(initFlag, applicationId, systemId, displayId, digitizerId, imageId);
}

// Releases what IMappAllocDefault made, then the context with every
// digitizer. Application thread (or a hook callback). Does nothing without a
// context.
extern "C" void VT_CALL IMappFreeDefault(int32_t applicationId, int32_t systemId, int32_t displayId,
                                         int32_t digitizerId, int32_t imageId) {
  AppContext* context = gAppContext.load();
  if (context == nullptr) return;
  context->freeDefault(applicationId, systemId, displayId, digitizerId, imageId);
  destroyContext(context);
}

// Allocates digitizer `digitizerNumber` on camera `digitizerNumber` of the
// interface. Application thread. 0 or the trigger-source read's positive
// status; -7, -10000, -10003, -10004, -6, or a transport status.
extern "C" int32_t VT_CALL IMdigAlloc(int32_t systemId, int32_t digitizerNumber, int32_t, int32_t,
                                      int32_t* digitizerId) {
  AppContext* context = contextForAllocation();
  if (context == nullptr) return status::kUnsupported;
  return context->allocDigitizer(systemId, digitizerNumber, digitizerId);
}

// Releases a digitizer; the last one shuts the transport layer down.
// Application thread (or a hook callback). Does nothing for a digitizer that
// is not allocated or without a context.
extern "C" void VT_CALL IMdigFree(int32_t digitizerId) {
  if (AppContext* context = gAppContext.load()) context->freeDigitizer(digitizerId);
}

// One frame into `bufferId`. Application thread. 0; -8 on time-out; -10002
// while a continuous grab runs; the digitizer check's codes; a failing
// trigger's or fetch's status.
extern "C" int32_t VT_CALL IMdigGrab(int32_t digitizerId, int32_t bufferId) {
  AppContext* context = gAppContext.load();
  return context != nullptr ? context->grab(digitizerId, bufferId) : status::kNotInitialised;
}

// Waits for the last requested frame (wait type 3). Any thread. 0, -8, -7.
extern "C" int32_t VT_CALL IMdigGrabWait(int32_t digitizerId, int32_t waitType) {
  AppContext* context = gAppContext.load();
  return context != nullptr ? context->grabWait(digitizerId, waitType) : status::kNotInitialised;
}

// Starts the continuous grab into `bufferId` and returns at once.
// Application thread or a hook callback. 0; -10002 while one runs; -10004
// when its thread cannot be created; the digitizer check's codes.
extern "C" int32_t VT_CALL IMdigGrabContinuous(int32_t digitizerId, int32_t bufferId) {
  AppContext* context = gAppContext.load();
  return context != nullptr ? context->grabContinuous(digitizerId, bufferId) : status::kNotInitialised;
}

// Stops the continuous grab and waits for it (from the digitizer's own
// callback: asks it to stop and returns). 0, or the digitizer check's codes.
extern "C" int32_t VT_CALL IMdigHalt(int32_t digitizerId) {
  AppContext* context = gAppContext.load();
  return context != nullptr ? context->halt(digitizerId) : status::kNotInitialised;
}

// Changes a setting. Application thread. The row's status, -7 for an
// unknown type or value, the digitizer check's codes.
extern "C" int32_t VT_CALL IMdigControl(int32_t digitizerId, int32_t controlType, double value) {
  AppContext* context = gAppContext.load();
  return context != nullptr ? context->control(digitizerId, controlType, value) : status::kNotInitialised;
}

// Reads a setting into `result`. Application thread. The row's status, -7
// for an unknown type or a null result, -6 for a camera text outside the
// known ones, the digitizer check's codes.
extern "C" int32_t VT_CALL IMdigInquire(int32_t digitizerId, int32_t inquireType, void* result) {
  AppContext* context = gAppContext.load();
  return context != nullptr ? context->inquire(digitizerId, inquireType, result) : status::kNotInitialised;
}

// Registers or removes a hook callback. Any thread. 0, -7, the digitizer
// check's codes.
extern "C" int32_t VT_CALL IMdigHookFunction(int32_t digitizerId, int32_t hookType, VtHookFunction callback,
                                             void* userData) {
  AppContext* context = gAppContext.load();
  return context != nullptr ? context->hookFunction(digitizerId, hookType, callback, userData)
                            : status::kNotInitialised;
}

#if !defined(_WIN32)
// Windows builds forward this export to the imaging library in the module
// definition; elsewhere it is a plain call through.
extern "C" int32_t VT_CALL MdigGetHookInfo(int32_t eventId, int64_t infoType, void* userVariable) {
  return ImgGetHookInfo(eventId, infoType, userVariable);
}
#endif
