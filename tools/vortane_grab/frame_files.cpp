#include "frame_files.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tool_error.h"

namespace vortane_grab {

FrameFiles::FrameFiles(const std::string& directory, int32_t camera) {
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) throw ToolError(kExitFailure, "cannot make the folder " + directory + ": " + error.message());
  const char last = directory.back();
  prefix_ = directory + (last == '/' || last == '\\' ? "" : "/") + "camera" + std::to_string(camera) + "-";
}

std::string FrameFiles::path(int32_t number) const {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%06d", number);
  return prefix_ + digits + ".png";
}

void FrameFiles::save(const ImageBuffer& buffer, int32_t number) noexcept {
  bool saved = false;
  try {
    saved = buffer.savePng(path(number).c_str());
  } catch (...) {
    saved = false;  // no memory for the file name
  }
  if (!saved) {
    failed_.fetch_add(1);
    return;
  }
  saved_.fetch_add(1);
  lastSaved_.store(number);
}

}  // namespace vortane_grab
