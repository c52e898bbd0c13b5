// One display's window: a window of its own thread that shows a buffer and
// repaints it when the buffer's writes or fills change, at most at the
// screen's refresh rate. The puts never wait for it: the thread polls the
// buffer's counts and copies the latest pixels out itself. Only the Windows
// build has windows; elsewhere none opens.
#pragma once

#include <cstdint>
#include <memory>

namespace imaging_sim {

class ObjectTable;

class LiveWindow {
 public:
  // Opens the window of `displayId` showing `bufferId` of `objects` and
  // waits until it is on screen; null where no window can be shown (no
  // visible window station, no display server, no memory). Any thread.
  static std::unique_ptr<LiveWindow> open(const ObjectTable& objects, int32_t displayId, int32_t bufferId) noexcept;

  // Closes the window if it is still open and ends its thread.
  virtual ~LiveWindow() = default;

  // The window's handle, 0 once someone closed it. Any thread.
  virtual uintptr_t handle() const noexcept = 0;
  // The oldest key typed into the window not yet taken (its character), or
  // 0. Any thread.
  virtual int32_t takeKey() noexcept = 0;
  // Text the title shows after the buffer's size, format, frame rate and
  // frame number (cut to 127 bytes). Any thread.
  virtual void setNote(const char* text) noexcept = 0;
  // The whole title in place of the window's own and the note, cut to 255
  // bytes; sections after " | " are left out from the end while it is wider
  // than the caption. An empty text gives the window's own back. Any thread.
  virtual void setTitle(const char* text) noexcept = 0;
  // Writes what the screen shows of the window, its frame and title
  // included, as an RGB PNG file; false when it cannot. Any thread.
  [[nodiscard]] virtual bool saveScreenshot(const char* path) const noexcept = 0;
};

}  // namespace imaging_sim
