// Everything one grab uses, opened in order and released in reverse: the
// digitizer goes first, which ends its hook callbacks, then the hook state,
// the buffer and the files those callbacks use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "digitizer.h"
#include "frame_files.h"
#include "grab_hooks.h"
#include "grab_settings.h"
#include "image_kinds.h"
#include "imaging.h"

namespace vortane_grab {

// The longest a grab call of the tool waits for a frame before it looks for
// Ctrl-C again: the library's grab time-out is set to this or the grab
// time-out asked for, whichever is shorter, and the tool counts a time-out
// itself once no frame came for the whole time-out asked for.
inline constexpr int32_t kWaitSliceMs = 150;

// What a grab waits for when no frame comes, in words ("a line trigger").
std::string awaitedFrame(int32_t triggerMode, int32_t triggerSource);

struct GrabSession {
  // Makes the output folder, opens the camera's digitizer, applies the
  // settings and allocates the destination buffer; throws a ToolError.
  explicit GrabSession(const GrabSettings& settings);

  int32_t cameraNumber = 0;  // the digitizer number of the chosen camera, set while opening it
  LibraryContext library;
  ImagingSystem imaging;
  FrameFiles files;
  std::optional<ImageBuffer> buffer;  // allocated once the digitizer's format is known
  GrabHooks hooks;
  Digitizer digitizer;

  std::string model;
  const ImageKind* kind = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t timeoutMs = 0;      // the grab time-out asked for, or the library's
  int32_t waitSliceMs = 0;    // the library's grab time-out while the tool grabs
  std::string awaited;        // what a grab waits for, in words
};

}  // namespace vortane_grab
