// What only the stand-in libraries offer, looked up at run time: a real
// imaging library has no call that reads a buffer back, and a real transport
// layer takes no camera configuration. The tool imports only what VORTANE
// itself uses, so it loads with any MIL.dll and BRASKEL.dll; a feature that
// needs one of these says so when it is missing.
#pragma once

#include <cstdint>

namespace vortane_grab {

// The stand-in camera's own count of its frames (its TsimFrameStats).
struct CameraFrameCounts {
  uint64_t produced;  // frames the camera made while it acquired
  uint64_t filled;    // frames written into a queued buffer
  uint64_t notSent;   // frames made while no buffer was queued
};

struct StandInExports {
  // MIL.dll: copies a buffer's pixels out, packed; bytes copied or -1.
  int32_t (*readPixels)(int32_t bufferId, void* out, uint32_t size) = nullptr;
  // BRASKEL.dll: replaces the cameras by those of a JSON file; the number of
  // cameras, or -1 with the reason written out.
  int32_t (*loadConfigFile)(const char* path, char* reason, uint32_t capacity) = nullptr;
  // BRASKEL.dll: a camera's feature text as the camera holds it; its length
  // or -1.
  int32_t (*cameraText)(int32_t camera, uint32_t featureId, char* buffer, uint32_t capacity) = nullptr;
  // BRASKEL.dll: the camera's count of the frames it made, filled and could
  // not send; 0 or -1.
  int32_t (*cameraFrameCounts)(int32_t camera, CameraFrameCounts* counts) = nullptr;
  // MIL.dll (Windows build): display windows. The switch (1 on), the
  // display's window or 0, the next key typed into it or 0, and a
  // screenshot of it as PNG (0 or -1).
  void (*setLiveView)(int32_t setting) = nullptr;
  uintptr_t (*displayWindow)(int32_t displayId) = nullptr;
  int32_t (*displayKey)(int32_t displayId) = nullptr;
  // MIL.dll (Windows build): the window's whole title, fitted to the window
  // by leaving out " | " sections from the end.
  int32_t (*setDisplayTitle)(int32_t displayId, const char* text) = nullptr;
  int32_t (*saveDisplayScreenshot)(int32_t displayId, const char* path) = nullptr;
};

// Looked up once, on first use, in the libraries the process has loaded.
const StandInExports& standInExports();

// The names, for the messages that say what is missing.
inline constexpr char kReadPixelsName[] = "IsimReadPixels";
inline constexpr char kLoadConfigFileName[] = "TsimLoadConfigFileWithReason";

}  // namespace vortane_grab
