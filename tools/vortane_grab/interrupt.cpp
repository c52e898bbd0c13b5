#include "interrupt.h"

#include <atomic>
#include <csignal>

namespace vortane_grab {
namespace {

// Set by the signal handler (on Windows it runs on a thread of its own),
// read by the main thread.
std::atomic<bool> interruptRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void onInterrupt(int) { interruptRequested.store(true); }

}  // namespace

void watchForInterrupt() { std::signal(SIGINT, onInterrupt); }

bool interrupted() { return interruptRequested.load(); }

}  // namespace vortane_grab
