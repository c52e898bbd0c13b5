// The frame handoff of one open camera: how a frame passes from the camera's
// acquisition thread (Q) to its fetcher, the one thread at a time that
// grabs from the camera (the application thread A in a single grab, or a
// continuous-grab thread G).
//
// The protocol, in the handoff's own words:
//   - request: the fetcher (or A, renewing it) asks for the next suitable
//     frame: stamps the request time, clears `ready`, resets the frame event
//     and sets `pending` and `wanted`.
//   - deliver: Q, for every frame the stream hands it, under the lock: while
//     a frame is `wanted` and it comes more than the minimum frame delay
//     after the request (signed, strictly; or the delay test is off), copies
//     it into the frame buffer, clears `wanted`, sets `ready` and signals the
//     frame event. Every other frame is dropped.
//   - cancel: any thread withdraws the request: clears `ready`, `pending`
//     and `wanted`, and signals the frame event, which wakes a waiting fetch
//     that then finds nothing delivered.
//   - fetch: the fetcher waits for the event in two halves of the grab
//     time-out and hands the frame buffer, under the lock, to its reader
//     (FetchStep below says which waits a fetch makes). A consumed event is
//     reset and `pending` cleared. A fetch that finds no frame answers -8
//     and leaves its request outstanding. A re-arming fetch first takes the
//     frame delivered for the request the previous fetch left if it is
//     young enough (its age since the request, without sign, at most the
//     accepted age), and requests the next frame right after its read.
//   - a request made before a trigger fires (requestForTrigger) is the one
//     the next plain fetch waits for, instead of making its own.
// `ready` stays set from a delivery to the next request or cancel; a grab
// wait polls it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "camera/stream_counters.h"
#include "platform/kernel.h"

namespace vortane {

// What a fetch does with the frame it got: read(frame, argument), on the
// fetching thread, under the handoff's lock, with the frame's bytes (null
// when the camera has no frame memory). It must not take the lock or wait
// for anything but threads that take no lock either.
struct FrameReader {
  void (*read)(const uint8_t* frame, void* argument) noexcept = nullptr;
  void* argument = nullptr;
};

// A handoff's request state, as a trigger's request found it: what a
// trigger that fails puts back.
struct FrameRequestState {
  bool grabPending = false;
  bool frameWanted = false;
  bool frameReady = false;
  bool frameEventSet = false;
  bool requestArmed = false;
  platform::WallTime requestTime{};
};

class FrameHandoff {
 public:
  FrameHandoff() noexcept = default;
  FrameHandoff(const FrameHandoff&) = delete;
  FrameHandoff& operator=(const FrameHandoff&) = delete;

  // A, at camera open: the frame event and then the lock; false when either
  // cannot be created.
  [[nodiscard]] bool createSync() noexcept;
  // A, at camera open: a zeroed frame buffer of `frameSize` bytes; false
  // when there is no memory for it.
  [[nodiscard]] bool allocateFrame(int32_t frameSize) noexcept;
  [[nodiscard]] bool hasFrameMemory() const noexcept { return frameBuffer_ != nullptr; }

  void request() noexcept;
  void cancel() noexcept;
  // Q: one frame of the stream, of the frame buffer's size, or null for a
  // buffer whose address the transport layer did not give. Every frame is
  // counted, as taken or as dropped and why.
  void deliver(const void* frame) noexcept;
  // The fetcher: waits at most `milliseconds` for the frame event; only a
  // signalled event counts, and it is consumed (reset, `pending` cleared).
  // False at once once the fetches have been ended.
  bool waitFrame(uint32_t milliseconds) noexcept;
  // Any thread, when the camera's digitizer is being released: a fetch that
  // waits for a frame now, or begins to, answers -8 at once.
  void endFetches() noexcept;
  // The fetcher: 0, or -8 when no frame came (the request stays
  // outstanding). rearm: re-arming, accepting a delivered frame at most
  // `maxAgeMs` old.
  int32_t fetch(const FrameReader& reader, bool rearm, uint32_t maxAgeMs) noexcept;
  // The fetcher: sets the accepted age of an already delivered frame, and
  // issues a new request (cancelling an outstanding one first).
  void rearm(uint32_t maxAgeMs) noexcept;
  // The fetcher, before it fires a trigger: makes sure a request is
  // outstanding. A re-arming fetch keeps one the previous fetch left;
  // otherwise a new request replaces any, and the next fetch waits for it.
  // 1 when a request was made, with the state it replaced in `replaced` if
  // given; 0 when one was outstanding already.
  int32_t requestForTrigger(bool rearm, FrameRequestState* replaced) noexcept;
  // The fetcher, after a trigger that failed: puts back the request state
  // that requestForTrigger replaced.
  void restore(const FrameRequestState& state) noexcept;
  // A, after a restarting write restarted the stream: an outstanding
  // request is made again, with a new request time.
  void renewPendingRequest() noexcept;
  [[nodiscard]] bool isReady() noexcept;

  // The settings, from A. Frames completing this many milliseconds or fewer
  // after their request are not delivered; values above 1000 (compared
  // without sign) are stored as 1000.
  void setMinFrameDelay(uint32_t milliseconds) noexcept;
  [[nodiscard]] int32_t minFrameDelay() noexcept;
  // A non-zero flag switches the frame-delay test off.
  void setIgnoreFrameDelay(int32_t flag) noexcept;
  [[nodiscard]] int32_t ignoresFrameDelay() noexcept;
  // The grab time-out a fetch waits in two halves.
  void setGrabTimeout(uint32_t milliseconds) noexcept { grabTimeoutMs_.store(milliseconds); }
  [[nodiscard]] uint32_t grabTimeout() const noexcept { return grabTimeoutMs_.load(); }

  // The stream's counters, under the lock: one more of `counter` (for the
  // events off the frame path); all of them as one reading; their reset.
  void count(uint32_t StreamCounters::*counter) noexcept;
  [[nodiscard]] StreamCounters counters() noexcept;
  void resetCounters() noexcept;

  // Whether a request is outstanding (`pending`), on any thread.
  [[nodiscard]] bool isPending() const noexcept { return pending_.load(); }

  // Test seams: the request state as one value, read under the lock, and
  // the frame buffer, under the lock.
  [[nodiscard]] FrameRequestState stateForTesting() noexcept;
  // Whether the frame event or the lock exists (a closed camera's has none).
  [[nodiscard]] bool hasSyncForTesting() const noexcept { return frameEvent_.valid() || lock_.valid(); }
  template <typename Use>
  auto withFrameForTesting(Use&& use) {
    platform::ScopedLock guard(lock_);
    return use(frameBuffer_.get());
  }

 private:
  // How a fetch goes on after a step: RequestNew asks for a frame of its
  // own (none is outstanding, or the one delivered is too old), WaitLast
  // makes its last wait, Copy reads the delivered frame, TimedOut answers -8.
  enum class FetchStep { RequestNew, WaitLast, Copy, TimedOut };
  // Whether the delivered frame's age since its request, taken without
  // sign, is at most maxFrameAgeMs_.
  bool isFreshEnough() noexcept;
  // Under lock_: the request state as one value.
  [[nodiscard]] FrameRequestState stateLocked() const noexcept;

  // Guards wanted_, ready_, requestTime_, minFrameDelayMs_,
  // ignoreFrameDelay_, counters_, the contents of frameBuffer_, and the set
  // and reset of frameEvent_ outside waitFrame. A leaf lock: nothing else is taken and
  // no transport call is made while it is held; the one wait under it is a
  // fetch's for the bands of the frame it reads, which band workers run
  // without any lock.
  platform::CriticalSection lock_;
  platform::Event frameEvent_;
  std::unique_ptr<uint8_t[]> frameBuffer_;  // frameBytes_ bytes, allocated at open
  size_t frameBytes_ = 0;                   // written by A at open, while Q does not run
  bool wanted_ = false;
  bool ready_ = false;
  platform::WallTime requestTime_{};
  int32_t minFrameDelayMs_ = 0;
  bool ignoreFrameDelay_ = false;
  StreamCounters counters_;

  // Set by the requester, cleared by the fetcher and by cancel; read by the
  // fetch and the restarting writes on other threads.
  std::atomic<bool> pending_{false};
  // Set by A (control), read by the fetcher (A or G).
  std::atomic<uint32_t> grabTimeoutMs_{0};
  // Set by the release of the camera's digitizer (A or a hook thread), read
  // by the fetcher: every wait for a frame from then on ends at once, and
  // the slot is closed next.
  std::atomic<bool> fetchesEnded_{false};
  // Used only by the one fetcher of the camera at a time.
  uint32_t maxFrameAgeMs_ = 0;
  // Set when the fetcher asked for a frame before firing a trigger; its next
  // fetch waits for an outstanding request instead of making its own.
  bool requestArmed_ = false;
};

}  // namespace vortane
