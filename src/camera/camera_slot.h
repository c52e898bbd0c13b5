// One open camera: its transport handles, its acquisition thread and the
// frame-handoff fields that the thread and the grabbers share.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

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

  // Guards frameWanted, frameReady, requestTime, minFrameDelayMs,
  // ignoreFrameDelay, the contents of frameBuffer, and the set and reset of
  // frameEvent outside waitFrame. A leaf lock: nothing else is taken and no
  // transport call is made while it is held; the one wait under it is a
  // fetch's for the bands of the frame it reads, which band workers run
  // without any lock.
  platform::CriticalSection lock;
  platform::Event frameEvent;
  std::unique_ptr<uint8_t[]> frameBuffer;  // frameSize bytes, allocated at open
  bool frameWanted = false;
  bool frameReady = false;
  platform::WallTime requestTime{};
  int32_t minFrameDelayMs = 0;
  bool ignoreFrameDelay = false;

  // Set by the requester, cleared by the fetcher and by cancel; read by the
  // fetch and the restarting setters on other threads.
  std::atomic<bool> grabPending{false};
  // Set by A (control), read by the fetcher (A or G).
  std::atomic<uint32_t> grabTimeoutMs{0};
  // Set by the release of the camera's digitizer (A or a hook thread), read
  // by the fetcher: every wait for a frame from then on ends at once, and
  // the slot is closed next.
  std::atomic<bool> fetchesEnded{false};
  // Used only by the one fetcher of the camera at a time.
  uint32_t maxFrameAgeMs = 0;
  bool autoRearm = false;
  // Set when the fetcher asked for a frame before firing a trigger; its next
  // fetch waits for an outstanding request instead of making its own.
  bool requestArmed = false;
};

inline constexpr int kCameraSlotCount = 64;

}  // namespace vortane
