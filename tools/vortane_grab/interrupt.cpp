#include "interrupt.h"

#include <atomic>
#include <csignal>
#include <cstdio>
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

// Set by the signal handler (on Windows it runs on a thread of its own),
// read by the main thread.
std::atomic<bool> interruptRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// What the first Ctrl-C prints: written by watchForInterrupt() before the
// handler is installed, only read by the handler.
char stoppingMessage[160];
int stoppingLength = 0;

void onInterrupt(int) {
  if (interruptRequested.exchange(true)) std::_Exit(kExitInterrupted);
#ifdef _WIN32
  std::signal(SIGINT, onInterrupt);  // Windows resets the handler before each call
#endif
  if (VORTANE_GRAB_WRITE(2, stoppingMessage, stoppingLength) < 0) return;
}

}  // namespace

void watchForInterrupt(int32_t timeoutMs) {
  stoppingLength = std::snprintf(stoppingMessage, sizeof stoppingMessage,
                                 "vortane-grab: stopping the grab, which can take up to the grab time-out of %d ms "
                                 "(Ctrl-C again quits at once)\n",
                                 timeoutMs);
  std::signal(SIGINT, onInterrupt);
}

bool interrupted() { return interruptRequested.load(); }

}  // namespace vortane_grab
