// The frame handoff (frame_handoff.h): its operations on the acquisition
// thread and on the camera's fetcher.
#include "camera/frame_handoff.h"

#include <cstring>
#include <new>
#include <utility>

#include "base/elapsed_time.h"
#include "base/status.h"

namespace vortane {
namespace {

constexpr uint32_t kMaxFrameDelayMs = 1000;

}  // namespace

bool FrameHandoff::createSync() noexcept {
  return platform::Event::create(frameEvent_) && platform::CriticalSection::create(lock_);
}

bool FrameHandoff::allocateFrame(int32_t frameSize) noexcept {
  frameBuffer_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(frameSize)]());
  frameBytes_ = frameBuffer_ != nullptr ? static_cast<size_t>(frameSize) : 0;
  return frameBuffer_ != nullptr;
}

void FrameHandoff::request() noexcept {
  platform::ScopedLock guard(lock_);
  requestTime_ = platform::wallClock();
  ready_ = false;
  frameEvent_.reset();
  pending_.store(true);
  wanted_ = true;
}

void FrameHandoff::cancel() noexcept {
  platform::ScopedLock guard(lock_);
  ready_ = false;
  pending_.store(false);
  wanted_ = false;
  frameEvent_.set();
}

void FrameHandoff::deliver(const void* frame) noexcept {
  platform::ScopedLock guard(lock_);
  ++counters_.framesDelivered;
  if (frame == nullptr) {
    ++counters_.droppedUnreadable;
    return;
  }
  if (!wanted_) {
    ++counters_.droppedNoRequest;
    return;
  }
  if (!ignoreFrameDelay_ && elapsedMs(requestTime_, platform::wallClock()) <= minFrameDelayMs_) {
    ++counters_.droppedTooEarly;
    return;
  }
  if (frameBuffer_ != nullptr) std::memcpy(frameBuffer_.get(), frame, frameBytes_);
  wanted_ = false;
  ready_ = true;
  frameEvent_.set();
  ++counters_.framesTaken;
}

bool FrameHandoff::waitFrame(uint32_t milliseconds) noexcept {
  if (fetchesEnded_.load()) return false;
  // endFetches sets the flag before the event: a wait that the event ends
  // sees the flag.
  if (!frameEvent_.wait(milliseconds) || fetchesEnded_.load()) return false;
  frameEvent_.reset();
  pending_.store(false);
  return true;
}

void FrameHandoff::endFetches() noexcept {
  fetchesEnded_.store(true);
  platform::ScopedLock guard(lock_);
  frameEvent_.set();
}

bool FrameHandoff::isFreshEnough() noexcept {
  platform::WallTime requested;
  {
    platform::ScopedLock guard(lock_);
    requested = requestTime_;
  }
  return static_cast<uint32_t>(elapsedMs(requested, platform::wallClock())) <= maxFrameAgeMs_;
}

// With a request outstanding, a plain fetch armed before its trigger waits
// for that request's frame; a plain fetch otherwise withdraws it and makes
// its own; a re-arming fetch takes the frame delivered for it, or waits for
// it through both halves, and makes its own only when that frame is too
// old. Without one, the fetch makes its own request and waits for it.
int32_t FrameHandoff::fetch(const FrameReader& reader, bool rearm, uint32_t maxAgeMs) noexcept {
  if (rearm) maxFrameAgeMs_ = maxAgeMs;
  const uint32_t halfTimeout = grabTimeoutMs_.load() / 2;
  const bool armed = std::exchange(requestArmed_, false);
  FetchStep step = FetchStep::RequestNew;
  if (pending_.load()) {
    if (armed && !rearm) {
      // Asked for before the trigger fired: the triggered frame answers it.
      step = waitFrame(halfTimeout) ? FetchStep::Copy : FetchStep::WaitLast;
    } else if (!rearm) {
      cancel();
    } else if (waitFrame(0)) {
      // Delivered already, for the request the previous fetch left.
      step = isFreshEnough() ? FetchStep::Copy : FetchStep::RequestNew;
    } else if (!waitFrame(halfTimeout) && !waitFrame(halfTimeout)) {
      step = FetchStep::TimedOut;
    } else if (isFreshEnough()) {
      step = FetchStep::Copy;
    } else {
      request();
      step = FetchStep::WaitLast;
    }
  }
  if (step == FetchStep::RequestNew) {
    request();
    step = waitFrame(halfTimeout) ? FetchStep::Copy : FetchStep::WaitLast;
  }
  if (step == FetchStep::WaitLast) step = waitFrame(halfTimeout) ? FetchStep::Copy : FetchStep::TimedOut;
  if (step == FetchStep::TimedOut) {
    count(&StreamCounters::grabTimeouts);
    return status::kTimeout;
  }
  {
    // Under the lock, so that a delivery for a request renewed meanwhile
    // (a restarting write) cannot tear what the reader reads.
    platform::ScopedLock guard(lock_);
    reader.read(frameBuffer_.get(), reader.argument);
  }
  if (rearm) request();
  return status::kOk;
}

void FrameHandoff::rearm(uint32_t maxAgeMs) noexcept {
  maxFrameAgeMs_ = maxAgeMs;
  if (pending_.load()) cancel();
  request();
}

int32_t FrameHandoff::requestForTrigger(bool rearm, FrameRequestState* replaced) noexcept {
  if (rearm && pending_.load()) return 0;
  {
    // The lock is recursive: the state is read and replaced in one hold.
    platform::ScopedLock guard(lock_);
    if (replaced != nullptr) *replaced = stateLocked();
    request();
  }
  requestArmed_ = !rearm;
  return 1;
}

void FrameHandoff::restore(const FrameRequestState& state) noexcept {
  platform::ScopedLock guard(lock_);
  pending_.store(state.grabPending);
  wanted_ = state.frameWanted;
  ready_ = state.frameReady;
  requestTime_ = state.requestTime;
  requestArmed_ = state.requestArmed;
  if (state.frameEventSet) {
    frameEvent_.set();
  } else {
    frameEvent_.reset();
  }
}

void FrameHandoff::renewPendingRequest() noexcept {
  if (pending_.load()) request();
}

bool FrameHandoff::isReady() noexcept {
  platform::ScopedLock guard(lock_);
  return ready_;
}

void FrameHandoff::setMinFrameDelay(uint32_t milliseconds) noexcept {
  const uint32_t stored = milliseconds > kMaxFrameDelayMs ? kMaxFrameDelayMs : milliseconds;
  platform::ScopedLock guard(lock_);
  minFrameDelayMs_ = static_cast<int32_t>(stored);
}

int32_t FrameHandoff::minFrameDelay() noexcept {
  platform::ScopedLock guard(lock_);
  return minFrameDelayMs_;
}

void FrameHandoff::setIgnoreFrameDelay(int32_t flag) noexcept {
  platform::ScopedLock guard(lock_);
  ignoreFrameDelay_ = flag != 0;
}

int32_t FrameHandoff::ignoresFrameDelay() noexcept {
  platform::ScopedLock guard(lock_);
  return ignoreFrameDelay_ ? 1 : 0;
}

void FrameHandoff::count(uint32_t StreamCounters::*counter) noexcept {
  platform::ScopedLock guard(lock_);
  ++(counters_.*counter);
}

StreamCounters FrameHandoff::counters() noexcept {
  platform::ScopedLock guard(lock_);
  return counters_;
}

void FrameHandoff::resetCounters() noexcept {
  platform::ScopedLock guard(lock_);
  counters_ = StreamCounters{};
}

FrameRequestState FrameHandoff::stateLocked() const noexcept {
  return {pending_.load(), wanted_, ready_, frameEvent_.isSet(), requestArmed_, requestTime_};
}

FrameRequestState FrameHandoff::stateForTesting() noexcept {
  platform::ScopedLock guard(lock_);
  return stateLocked();
}

}  // namespace vortane
