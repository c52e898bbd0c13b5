// What the tool allocates in the imaging library itself: the application,
// a system, and the image buffer that the digitizer grabs into.
#pragma once

#include <cstdint>

#include "image_kinds.h"

namespace vortane_grab {

// The imaging library's application and default system, freed in reverse
// order. Throws a ToolError when the library cannot allocate them.
class ImagingSystem {
 public:
  ImagingSystem();
  ~ImagingSystem();
  ImagingSystem(const ImagingSystem&) = delete;
  ImagingSystem& operator=(const ImagingSystem&) = delete;

  int32_t systemId() const { return systemId_; }

 private:
  int32_t applicationId_ = 0;
  int32_t systemId_ = 0;
};

// One buffer of a digitizer's image kind and size, the destination of its
// grabs. Throws a ToolError when the library cannot allocate it.
class ImageBuffer {
 public:
  ImageBuffer(int32_t systemId, const ImageKind& kind, int32_t width, int32_t height);
  ~ImageBuffer();
  ImageBuffer(const ImageBuffer&) = delete;
  ImageBuffer& operator=(const ImageBuffer&) = delete;

  int32_t id() const { return id_; }

  // Writes the buffer as a PNG file; false when that fails. Goes through the
  // stand-in imaging library's control interface: with the real library an
  // application saves a buffer with the library's own export call instead.
  // Safe beside a running continuous grab into the buffer.
  bool savePng(const char* path) const noexcept;

 private:
  int32_t id_ = 0;
};

}  // namespace vortane_grab
