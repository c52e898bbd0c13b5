// The displays' windows: which display shows which buffer in a window, the
// switch that lets windows open, and the control of each window. Opening
// and closing windows happen under this registry's lock only, never under
// the object table's, because a window's thread takes the table's locks to
// read its buffer.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "live_window.h"
#include "object_table.h"

namespace imaging_sim {

class LiveViews {
 public:
  // After a selection on the table: closes the windows of `displayId` and of
  // `bufferId`, then opens one for the pair when the table shows the buffer
  // on the display and windows are switched on.
  void selected(const ObjectTable& objects, int32_t displayId, int32_t bufferId) noexcept;
  // After a free: closes the window of the display or of the buffer.
  void displayFreed(int32_t displayId) noexcept;
  void bufferFreed(int32_t bufferId) noexcept;
  // Closes every window and lets the environment decide again.
  void reset() noexcept;

  // 1 lets windows open, 0 keeps them shut, -1 leaves it to the environment
  // variable MIL_SIM_LIVE_VIEW (windows unless it is "0"). Windows already
  // open stay.
  void setSwitch(int32_t setting) noexcept;

  // The control of the window of `displayId`; 0 or false when it has none.
  uintptr_t window(int32_t displayId) const noexcept;
  int32_t takeKey(int32_t displayId) noexcept;
  [[nodiscard]] bool setNote(int32_t displayId, const char* text) noexcept;
  [[nodiscard]] bool setTitle(int32_t displayId, const char* text) noexcept;
  [[nodiscard]] bool saveScreenshot(int32_t displayId, const char* path) const noexcept;

 private:
  struct View {
    int32_t displayId = 0;
    int32_t bufferId = 0;
    std::unique_ptr<LiveWindow> window;
  };

  bool switchedOn() const noexcept;
  // Under lock_: the window of the display, or null.
  LiveWindow* find(int32_t displayId) const noexcept;
  // Under lock_: closes the windows that `matches` picks.
  template <typename Matches>
  void close(Matches matches) noexcept;

  // Guards views_; held while windows open and close, which never wait for
  // it.
  mutable std::mutex lock_;
  std::vector<View> views_;
  std::atomic<int32_t> switch_{-1};  // any thread
};

}  // namespace imaging_sim
