// The hook callbacks of a continuous grab and what they leave for the main
// thread. The library may still run a callback until the digitizer is
// freed, so this object and what it saves from outlive the digitizer.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "frame_files.h"
#include "frame_timing.h"
#include "imaging.h"
#include "vortane/vortane.h"

namespace vortane_grab {

class GrabHooks {
 public:
  // Before the grab starts: count up to `frames` frames from `start` on, and
  // save every `saveEvery`-th of them (0: none) from `buffer`.
  void arm(int32_t frames, int32_t saveEvery, const ImageBuffer& buffer, FrameFiles& files, Clock::time_point start);
  // Callbacks from now on record and save nothing.
  void disarm() { armed_.store(false); }

  // The callback for VT_HOOK_FRAME_END and VT_HOOK_GRAB_END, with this
  // object as user data. Runs on the digitizer's hook dispatch thread.
  static int32_t VT_CALL onHook(int32_t hookType, int32_t digitizerId, void* self) noexcept;

  // Frames whose frame-end callback ran while armed.
  int32_t frames() const { return frames_.load(std::memory_order_acquire); }
  // The grab has ended: by itself while armed (a camera failure), or halted.
  bool grabEnded() const { return grabEnded_.load(); }
  // When each counted frame's callback ran, in milliseconds from the start.
  std::vector<double> frameTimesMs() const;

 private:
  void onFrameEnd() noexcept;

  // Set by arm() before the grab starts; read by the callbacks.
  int32_t saveEvery_ = 0;
  const ImageBuffer* buffer_ = nullptr;
  FrameFiles* files_ = nullptr;
  Clock::time_point start_;
  // Entry i is written by the callback of frame i + 1 before frames_ is
  // raised to i + 1 (release); the main thread reads entries below frames().
  std::vector<double> timesMs_;
  std::atomic<int32_t> frames_{0};
  // Written by the main thread and the callbacks, read by both.
  std::atomic<bool> armed_{false};
  std::atomic<bool> grabEnded_{false};
};

}  // namespace vortane_grab
