#include "live_views.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace imaging_sim {

bool LiveViews::switchedOn() const noexcept {
  const int32_t setting = switch_.load(std::memory_order_relaxed);
  if (setting >= 0) return setting != 0;
  // Read at each decision, so the variable counts only while the setting is -1.
  const char* environment = std::getenv("MIL_SIM_LIVE_VIEW");
  return environment == nullptr || std::strcmp(environment, "0") != 0;
}

// The pointer is good only while the caller holds lock_, since closing a view destroys its window.
LiveWindow* LiveViews::find(int32_t displayId) const noexcept {
  for (const View& view : views_) {
    if (view.displayId == displayId) return view.window.get();
  }
  return nullptr;
}

template <typename Matches>
void LiveViews::close(Matches matches) noexcept {
  // Erasing a view destroys its window, which joins the window's thread.
  std::erase_if(views_, matches);
}

void LiveViews::selected(const ObjectTable& objects, int32_t displayId, int32_t bufferId) noexcept {
  std::lock_guard guard(lock_);
  // If display 1 shows buffer 7 and display 2 now selects it, the windows of both displays close
  // first.
  close([&](const View& view) { return view.displayId == displayId || (bufferId != 0 && view.bufferId == bufferId); });
  IsimBufferInfo info{};
  // bufferInfo must fill `info` before its displayId is compared; a mismatch means the table does
  // not show the buffer on this display.
  if (bufferId == 0 || !switchedOn() || !objects.bufferInfo(bufferId, info) || info.displayId != displayId) return;
  std::unique_ptr<LiveWindow> window = LiveWindow::open(objects, displayId, bufferId);
  if (!window) return;
  try {
    views_.push_back(View{displayId, bufferId, std::move(window)});
  } catch (const std::bad_alloc&) {
    // No room to keep it: the window closes as `window` goes.
  }
}

void LiveViews::displayFreed(int32_t displayId) noexcept {
  std::lock_guard guard(lock_);
  close([&](const View& view) { return view.displayId == displayId; });
}

void LiveViews::bufferFreed(int32_t bufferId) noexcept {
  std::lock_guard guard(lock_);
  close([&](const View& view) { return view.bufferId == bufferId; });
}

void LiveViews::reset() noexcept {
  std::lock_guard guard(lock_);
  views_.clear();
  switch_.store(-1, std::memory_order_relaxed);
}

void LiveViews::setSwitch(int32_t setting) noexcept {
  // Out-of-range settings go to the nearest end: 5 acts as 1, -7 as -1.
  switch_.store(std::clamp(setting, -1, 1), std::memory_order_relaxed);
}

// Also 0 when someone closed the window, although its view stays until the next selection, free or
// reset.
uintptr_t LiveViews::window(int32_t displayId) const noexcept {
  std::lock_guard guard(lock_);
  const LiveWindow* window = find(displayId);
  return window != nullptr ? window->handle() : 0;
}

int32_t LiveViews::takeKey(int32_t displayId) noexcept {
  std::lock_guard guard(lock_);
  LiveWindow* window = find(displayId);
  return window != nullptr ? window->takeKey() : 0;
}

// A null text clears the note and still counts as success.
bool LiveViews::setNote(int32_t displayId, const char* text) noexcept {
  std::lock_guard guard(lock_);
  LiveWindow* window = find(displayId);
  if (window == nullptr) return false;
  window->setNote(text != nullptr ? text : "");
  return true;
}

bool LiveViews::setTitle(int32_t displayId, const char* text) noexcept {
  std::lock_guard guard(lock_);
  LiveWindow* window = find(displayId);
  if (window == nullptr) return false;
  window->setTitle(text != nullptr ? text : "");
  return true;
}

bool LiveViews::saveScreenshot(int32_t displayId, const char* path) const noexcept {
  // Held until the file is written, so the window cannot be destroyed during the capture.
  std::lock_guard guard(lock_);
  const LiveWindow* window = find(displayId);
  return window != nullptr && path != nullptr && window->saveScreenshot(path);
}

}  // namespace imaging_sim
