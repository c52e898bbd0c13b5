/*
 * Hands out counted holds on the one process-wide context and tears it down once those holds are
 * gone. Taking a hold and retiring both run under gRegistryLock, so a call is either counted
 * before the pointer is cleared, and destruction waits for it, or it finds null. Retiring must
 * come before destruction, which polls without the lock.
 */
#include "api/context_registry.h"

#include <mutex>
#include <new>

namespace vortane {

std::atomic<AppContext*> gAppContext{nullptr};

namespace {

// Guards taking a hold on the context against its retirement: held only to
// read the pointer and count the call, never over a wait.
std::mutex gRegistryLock;
// Contexts retired and not yet deleted; under gRegistryLock, read atomically.
std::atomic<int32_t> gRetiringContexts{0};

}  // namespace

ContextCall::ContextCall() noexcept {
  const std::lock_guard<std::mutex> hold(gRegistryLock);
  context_ = gAppContext.load();
  if (context_ != nullptr) context_->enterCall();
}

ContextCall::~ContextCall() {
  if (context_ != nullptr) context_->leaveCall();
}

ContextCall ContextCall::forAllocation(Found& found) noexcept {
  const std::lock_guard<std::mutex> hold(gRegistryLock);
  AppContext* context = gAppContext.load();
  found = Found::Held;
  if (context == nullptr) {
    // A null pointer alone does not allow a new context: the count stays above zero until the old
    // one is deleted.
    if (gRetiringContexts.load() != 0) {
      found = Found::Retiring;
      return ContextCall(nullptr);
    }
    context = new (std::nothrow) AppContext;
    if (context != nullptr && !context->valid()) {
      delete context;
      context = nullptr;
    }
    if (context == nullptr) {
      found = Found::NoMemory;
      return ContextCall(nullptr);
    }
    found = Found::Created;
    gAppContext.store(context);
  }
  context->enterCall();
  return ContextCall(context);
}

AppContext* retireContext() noexcept {
  const std::lock_guard<std::mutex> hold(gRegistryLock);
  AppContext* context = gAppContext.exchange(nullptr);
  if (context != nullptr) gRetiringContexts.fetch_add(1);
  return context;
}

void destroyRetiredContext(AppContext* context, DigitizerSlot* hookThreadSlot) noexcept {
  // Grabs in flight count as calls, so their waits are ended before the loop below starts polling
  // for them.
  context->endWaitsForRelease();
  while (context->hasCallsInFlight()) {
    // A handed-over release is itself counted as a call in flight. When this thread is the one due
    // to run it, sleeping would never bring the count to zero.
    if (hookThreadSlot != nullptr && context->isReleaseHandedOver(*hookThreadSlot)) {
      context->releaseFromHookThread(*hookThreadSlot);
      continue;
    }
    platform::sleepMs(1);
  }
  context->releaseApplicationSet();
  delete context;
  const std::lock_guard<std::mutex> hold(gRegistryLock);
  gRetiringContexts.fetch_sub(1);
}

bool isContextRetiring() noexcept { return gRetiringContexts.load() != 0; }

void awaitRetiredContexts() noexcept {
  while (isContextRetiring()) platform::sleepMs(1);
}

}  // namespace vortane
