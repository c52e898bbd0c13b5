// One open camera: its transport handles, its acquisition thread and the
// frame handoff that the thread and the grabbers share.
#pragma once

#include <atomic>
#include <cstdint>

#include "camera/frame_handoff.h"
#include "camera/transport_handle.h"
#include "platform/kernel.h"

namespace vortane {

// Threads that share a slot: A the application (exports, and restarting
// setters), G a continuous-grab thread fetching, Q the slot's acquisition
// thread. A free slot is a default-constructed one; closeCamera resets the
// slot to that, which closes feature access first, then the device.
struct CameraSlot {
  // Written by A at open and close, while Q does not run; read by all.
  bool inUse = false;
  char deviceId[256] = {};
  DeviceHandle device;
  FeatureAccessHandle featureAccess;  // feature calls from A, G and Q share it
  char pixelFormatName[32] = {};
  int32_t frameSize = 0;
  int32_t width = 0;
  int32_t height = 0;

  // Acquisition thread control, used by A (start, stop, restart). Q reads
  // framesToAcquire at its start and tests stopEvent between frames.
  platform::Thread threadHandle;
  platform::Event stopEvent;
  uint32_t framesToAcquire = 0;
  // Written by Q (259 first, 0 last), polled by A.
  std::atomic<int32_t> threadState{0};
  // Set by Q once the stream runs and the camera acquires; reset by A before
  // a start, which waits for it so that a trigger right after it is seen.
  std::atomic<bool> streaming{false};

  // The handoff of frames from Q to the fetcher (A or G).
  FrameHandoff handoff;
};

inline constexpr int kCameraSlotCount = 64;

}  // namespace vortane
