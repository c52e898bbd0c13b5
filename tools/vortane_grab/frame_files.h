// The files of a grab: DIR/cameraK-NNNNNN.png, NNNNNN the frame's number
// counted from 1; with --raw DIR/cameraK-NNNNNN.raw, the bytes as grabbed,
// and DIR/cameraK-NNNNNN.json beside it, what they are.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "imaging.h"
#include "tool_error.h"

namespace vortane_grab {

enum class FileFormat { Png, Raw };

class FrameFiles {
 public:
  // Makes the folder if it is missing and checks that a file can be written
  // in it; throws a ToolError naming the folder and the reason when not.
  // When the imaging library cannot read a buffer back, nothing is checked
  // and nothing is ever saved (see unavailableReason()).
  FrameFiles(const std::string& directory, FileFormat format);
  // Names the files after camera `camera`; call it before the first save.
  void nameAfter(int32_t camera);

  // Saves `buffer` as frame `number`. Called on the main thread and from
  // frame-end hook callbacks; never throws. A failure is kept for failure().
  void save(const ImageBuffer& buffer, int32_t number) noexcept;

  FileFormat format() const { return format_; }
  // The image file of frame `number` (the .raw file with --raw).
  std::string path(int32_t number) const;
  int32_t savedCount() const { return saved_.load(); }
  // The number of the frame saved last; 0 when none was.
  int32_t lastSaved() const { return lastSaved_.load(); }
  // The first write that failed: "cannot write FILE: reason".
  std::optional<ToolError> failure() const;
  // Why nothing can be saved at all; empty when files can be saved.
  const std::string& unavailableReason() const { return unavailableReason_; }

 private:
  bool write(const std::string& file, const void* bytes, size_t size) noexcept;
  bool saveRaw(const ImageBuffer& buffer, const std::vector<uint8_t>& pixels, int32_t number) noexcept;

  std::string folder_;  // "DIR/"
  std::string prefix_;  // "DIR/cameraK-"
  FileFormat format_;
  std::string unavailableReason_;
  // Counted by whichever thread saves: the main thread or the digitizer's
  // hook dispatch thread.
  std::atomic<int32_t> saved_{0};
  std::atomic<int32_t> lastSaved_{0};
  std::atomic<bool> failed_{false};
  mutable std::mutex failureLock_;
  std::string failure_;  // under failureLock_: the main thread and the hook dispatch thread
};

}  // namespace vortane_grab
