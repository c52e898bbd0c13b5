#include "interrupt.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>

#ifdef _WIN32
#include <io.h>
#define VORTANE_GRAB_WRITE _write
#else
#include <unistd.h>
#define VORTANE_GRAB_WRITE write
#endif

namespace vortane_grab {
namespace {

using Clock = std::chrono::steady_clock;

// Written by the signal handler (on Windows it runs on a thread of its
// own): `handled` tells a second Ctrl-C from the first; the time is stored
// before the main thread's flag is raised.
std::atomic<bool> handled{false};
std::atomic<Clock::rep> interruptTime{0};
std::atomic<bool> interruptRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<Clock::rep>::is_always_lock_free);

constexpr char kStoppingMessage[] = "vortane-grab: stopping the grab (Ctrl-C again quits at once)\n";

void onInterrupt(int) {
  if (handled.exchange(true)) std::_Exit(kExitInterrupted);
  // The steady clock reads clock_gettime, which a signal handler may call.
  interruptTime.store(Clock::now().time_since_epoch().count());
  interruptRequested.store(true);
#ifdef _WIN32
  std::signal(SIGINT, onInterrupt);  // Windows resets the handler before each call
#endif
  if (VORTANE_GRAB_WRITE(2, kStoppingMessage, sizeof kStoppingMessage - 1) < 0) return;
}

}  // namespace

void watchForInterrupt() { std::signal(SIGINT, onInterrupt); }

bool interrupted() { return interruptRequested.load(); }

std::optional<double> millisecondsSinceInterrupt() {
  if (!interruptRequested.load()) return std::nullopt;
  const Clock::time_point at{Clock::duration(interruptTime.load())};
  return std::chrono::duration<double, std::milli>(Clock::now() - at).count();
}

}  // namespace vortane_grab
