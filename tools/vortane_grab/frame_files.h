// The PNG files of a grab: DIR/cameraK-NNNNNN.png, NNNNNN the frame's number
// counted from 1.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "imaging.h"

namespace vortane_grab {

class FrameFiles {
 public:
  // Makes the folder if it is missing; throws a ToolError when it cannot.
  FrameFiles(const std::string& directory, int32_t camera);

  // Saves `buffer` as frame `number`. Called on the main thread and from
  // frame-end hook callbacks; never throws.
  void save(const ImageBuffer& buffer, int32_t number) noexcept;

  std::string path(int32_t number) const;
  int32_t savedCount() const { return saved_.load(); }
  int32_t failedCount() const { return failed_.load(); }
  // The number of the frame saved last; 0 when none was.
  int32_t lastSaved() const { return lastSaved_.load(); }

 private:
  std::string prefix_;  // "DIR/cameraK-"
  // Counted by whichever thread saves: the main thread or the digitizer's
  // hook dispatch thread.
  std::atomic<int32_t> saved_{0};
  std::atomic<int32_t> failed_{0};
  std::atomic<int32_t> lastSaved_{0};
};

}  // namespace vortane_grab
