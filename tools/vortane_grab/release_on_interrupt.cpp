/*
 * Runs a thread that ticks until it sees an interrupt or finish() asks it to end; the wait on the
 * condition variable is both the pause between ticks and the wake-up.
 */
#include "release_on_interrupt.h"

#include <utility>

#include "interrupt.h"

namespace vortane_grab {

ReleaseOnInterrupt::ReleaseOnInterrupt(Digitizer& digitizer, const StreamWatch& stream, std::function<void()> tick)
    : digitizer_(digitizer), stream_(stream), tick_(std::move(tick)), thread_([this] { run(); }) {}

std::optional<StreamReport> ReleaseOnInterrupt::finish() {
  // A repeated call, such as the destructor's, finds the thread joined and returns the same
  // report.
  if (!thread_.joinable()) return stopped_;
  {
    const std::lock_guard guard(lock_);
    finish_ = true;
  }
  finishAsked_.notify_all();
  thread_.join();
  return stopped_;
}

bool ReleaseOnInterrupt::finishing(std::chrono::milliseconds period) {
  std::unique_lock guard(lock_);
  // The predicate also catches a finish_ set before the wait began.
  return finishAsked_.wait_for(guard, period, [this] { return finish_; });
}

void ReleaseOnInterrupt::run() noexcept {
  do {
    if (interrupted()) {
      stopped_ = stream_.finish();
      digitizer_.release();
      return;
    }
    if (tick_) tick_();
  } while (!finishing(kWatchPeriod));
}

}  // namespace vortane_grab
