/*
 * Turns image buffers into files and remembers how that went. The constructor checks the folder
 * before any frame arrives, nameAfter then fixes the start of the file names, and save reads the
 * pixels back, writes them as PNG or raw and updates the counters. Because save lets no exception
 * out, a failure is kept as the flag failed_ and a message guarded by failureLock_, and failure()
 * hands it back as a ToolError. A failed frame does not stop later ones from being tried.
 */
#include "frame_files.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#define VORTANE_GRAB_PROCESS_ID() _getpid()
#else
#include <unistd.h>
#define VORTANE_GRAB_PROCESS_ID() getpid()
#endif

#include "png_writer.h"
#include "stand_in_exports.h"

namespace vortane_grab {
namespace {

// Written and removed again in the folder before the first grab, under a
// name of this process's own: on Windows a file that another run is
// removing cannot be opened, so runs saving into one folder would fail each
// other's probe.
std::string probeName() {
  return ".vortane-grab-probe-" + std::to_string(VORTANE_GRAB_PROCESS_ID());
}

std::string errnoWords(int error) { return std::generic_category().message(error); }

// Writes `size` bytes as the whole file; the reason when that fails.
std::string writeWhole(const std::string& file, const void* bytes, size_t size) {
  std::FILE* stream = std::fopen(file.c_str(), "wb");
  if (stream == nullptr) return errnoWords(errno);
  const bool written = std::fwrite(bytes, 1, size, stream) == size;
  // Taken before fclose, which can change errno itself.
  const int writeError = errno;
  // fwrite may only have filled the stream's buffer, so a full disk can show up as late as this
  // flush; the file counts as written when both calls succeed.
  const bool closed = std::fclose(stream) == 0;
  if (!written) return errnoWords(writeError);
  if (!closed) return errnoWords(errno);
  return {};
}

// Cuts at the last dot, the one path() put before the extension, so dots in the folder survive:
// "out.d/camera0-000001.raw" with ".json" gives "out.d/camera0-000001.json".
std::string withSuffix(const std::string& imagePath, std::string_view suffix) {
  return imagePath.substr(0, imagePath.rfind('.')) + std::string(suffix);
}

}  // namespace

// `directory` must not be empty, since its last character is read to decide whether a separator
// has to be added.
FrameFiles::FrameFiles(const std::string& directory, FileFormat format) : format_(format) {
  const char last = directory.back();
  folder_ = directory + (last == '/' || last == '\\' ? "" : "/");
  if (!ImageBuffer::canReadBack()) {
    unavailableReason_ = std::string("this imaging library cannot read a buffer back (no ") + kReadPixelsName + ")";
    return;
  }
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) throw ToolError(kExitFailure, "cannot make the folder " + directory + ": " + error.message());
  const std::string probe = folder_ + probeName();
  // No bytes are needed: opening and closing the file is the test, and fwrite's result of 0 equals
  // the size asked for.
  const std::string reason = writeWhole(probe, "", 0);
  if (!reason.empty()) throw ToolError(kExitFailure, "cannot write files in the folder " + directory + ": " + reason);
  std::remove(probe.c_str());
}

void FrameFiles::nameAfter(int32_t camera) { prefix_ = folder_ + "camera" + std::to_string(camera) + "-"; }

// Six digits are a minimum: frame 42 ends in "000042.png", while 1234567 keeps all seven. Until
// nameAfter has run the prefix is empty and the path lacks both folder and camera.
std::string FrameFiles::path(int32_t number) const {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%06d", number);
  return prefix_ + digits + (format_ == FileFormat::Png ? ".png" : ".raw");
}

// The flag is read first, so a grab without failures takes no lock. A set flag with an empty
// message means that an exception kept the message from being stored.
std::optional<ToolError> FrameFiles::failure() const {
  if (!failed_.load()) return std::nullopt;
  const std::lock_guard<std::mutex> lock(failureLock_);
  return ToolError(kExitFailure, failure_.empty() ? "cannot save a frame: out of memory" : failure_);
}

bool FrameFiles::write(const std::string& file, const void* bytes, size_t size) noexcept {
  try {
    const std::string reason = writeWhole(file, bytes, size);
    if (reason.empty()) return true;
    const std::lock_guard<std::mutex> lock(failureLock_);
    // Stored only while the flag is unset, so a later failure does not replace the message of one
    // already flagged.
    if (!failed_.load()) failure_ = "cannot write " + file + ": " + reason;
  } catch (...) {
    // no memory for the message: failed_ alone says it
  }
  failed_.store(true);
  return false;
}

// The sidecar is written only after the pixels. If it fails, the .raw file stays in the folder but
// save does not count the frame.
bool FrameFiles::saveRaw(const ImageBuffer& buffer, const std::vector<uint8_t>& pixels, int32_t number) noexcept {
  try {
    const std::string file = path(number);
    if (!write(file, pixels.data(), pixels.size())) return false;
    const ImageKind& kind = buffer.kind();
    char sidecar[512];
    const int length = std::snprintf(
        sidecar, sizeof sidecar,
        "{\n  \"width\": %d,\n  \"height\": %d,\n  \"imageKind\": \"%s\",\n  \"pixelFormat\": \"%s\",\n"
        "  \"bitsPerSample\": %d,\n  \"bands\": %d,\n  \"byteOrder\": \"little-endian\",\n  \"bytes\": %lld,\n"
        "  \"frame\": %d\n}\n",
        buffer.width(), buffer.height(), std::string(kind.name).c_str(), std::string(kind.pixelFormat).c_str(),
        kind.bits(), kind.bands(), static_cast<long long>(pixels.size()), number);
    return write(withSuffix(file, ".json"), sidecar, static_cast<size_t>(length));
  } catch (...) {
    failed_.store(true);
    return false;
  }
}

void FrameFiles::save(const ImageBuffer& buffer, int32_t number) noexcept {
  // Not a failure: failure() stays empty, and the reason is reported through unavailableReason().
  if (!unavailableReason_.empty()) return;
  try {
    std::vector<uint8_t> pixels;
    bool saved = false;
    if (!buffer.readPixels(pixels)) {
      const std::lock_guard<std::mutex> lock(failureLock_);
      if (!failed_.load()) failure_ = "cannot read frame " + std::to_string(number) + " back from the image buffer";
      failed_.store(true);
    } else if (format_ == FileFormat::Raw) {
      saved = saveRaw(buffer, pixels, number);
    } else {
      const ImageKind& kind = buffer.kind();
      const std::vector<uint8_t> png =
          encodePng({buffer.width(), buffer.height(), kind.bits(), kind.bands(), pixels, kind.significantBits()});
      saved = write(path(number), png.data(), png.size());
    }
    if (!saved) return;
  } catch (...) {
    failed_.store(true);  // no memory for the pixels or the file
    return;
  }
  saved_.fetch_add(1);
  lastSaved_.store(number);
}

}  // namespace vortane_grab
