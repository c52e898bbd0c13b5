// The process's one context and the calls in flight on it. The exports reach
// the context only through a ContextCall, which keeps it from being deleted
// while the call runs. Releasing the application set retires the context
// (calls made from then on find none), waits for the calls in flight, then
// releases everything and deletes it; while that runs, no new context is
// created.
#pragma once

#include <atomic>

#include "api/app_context.h"

namespace vortane {

// A call's hold on the current context; empty when there is none.
class ContextCall {
 public:
  // Holds the current context, if there is one.
  ContextCall() noexcept;
  ~ContextCall();
  ContextCall(ContextCall&& other) noexcept : context_(other.context_) { other.context_ = nullptr; }
  ContextCall(const ContextCall&) = delete;
  ContextCall& operator=(const ContextCall&) = delete;
  ContextCall& operator=(ContextCall&&) = delete;

  // What asking for a context to allocate in found.
  enum class Found { Held, Created, Retiring, NoMemory };
  // For the allocating exports: holds the current context, or creates one
  // when there is none and none is being destroyed.
  static ContextCall forAllocation(Found& found) noexcept;

  [[nodiscard]] explicit operator bool() const noexcept { return context_ != nullptr; }
  [[nodiscard]] AppContext* get() const noexcept { return context_; }
  AppContext* operator->() const noexcept { return context_; }

 private:
  explicit ContextCall(AppContext* held) noexcept : context_(held) {}
  AppContext* context_ = nullptr;
};

// Takes the current context out of use and answers it, or null when there
// is none. The caller then destroys it with destroyRetiredContext.
[[nodiscard]] AppContext* retireContext() noexcept;
// On a thread that no callback of the context runs on: ends the waits of
// the grabs in flight on a retired context (they answer -8), waits until the
// calls in flight have ended, releases the application set stored in it and
// every digitizer, and deletes it.
void destroyRetiredContext(AppContext* context) noexcept;
// Whether a retired context is being destroyed.
[[nodiscard]] bool isContextRetiring() noexcept;
// Polls every millisecond until no retired context is being destroyed.
void awaitRetiredContexts() noexcept;

}  // namespace vortane
