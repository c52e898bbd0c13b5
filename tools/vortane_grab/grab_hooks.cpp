/*
 * Counts, times and saves the frames of a continuous grab from the library's callbacks. arm()
 * resets the state, onHook() passes each frame end to onFrameEnd(), and the count stored there
 * tells frameTimesMs() how many entries it may copy.
 */
#include "grab_hooks.h"

namespace vortane_grab {

void GrabHooks::arm(int32_t frames, int32_t saveEvery, const ImageBuffer& buffer, FrameFiles& files,
                    Clock::time_point start) {
  saveEvery_ = saveEvery;
  buffer_ = &buffer;
  files_ = &files;
  start_ = start;
  timesMs_.assign(static_cast<size_t>(frames), 0.0);
  frames_.store(0);
  grabEnded_.store(false);
  // Raised last, so a callback that sees it set also sees the fields above.
  armed_.store(true);
}

int32_t VT_CALL GrabHooks::onHook(int32_t hookType, int32_t, void* self) noexcept {
  GrabHooks& hooks = *static_cast<GrabHooks*>(self);
  if (hookType == VT_HOOK_FRAME_END) hooks.onFrameEnd();
  if (hookType == VT_HOOK_GRAB_END) hooks.grabEnded_.store(true);
  return 0;
}

void GrabHooks::onFrameEnd() noexcept {
  const int32_t counted = frames_.load(std::memory_order_relaxed);
  // The list's size is the frame limit, so a late callback neither counts nor writes past the end.
  if (!armed_.load() || counted >= static_cast<int32_t>(timesMs_.size())) return;
  timesMs_[static_cast<size_t>(counted)] = millisecondsBetween(start_, Clock::now());
  const int32_t number = counted + 1;
  frames_.store(number, std::memory_order_release);
  // The buffer holds this frame, or already the next one the grab put.
  if (saveEvery_ > 0 && number % saveEvery_ == 0) files_->save(*buffer_, number);
}

std::vector<double> GrabHooks::frameTimesMs() const {
  return std::vector<double>(timesMs_.begin(), timesMs_.begin() + frames());
}

}  // namespace vortane_grab
