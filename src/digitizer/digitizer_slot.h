// One digitizer: its camera, frame memory, imaging-library buffers, settings
// and hook machinery.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/kernel.h"
#include "vortane/vortane.h"

namespace vortane {

class AppContext;
class CameraManager;
class RowBandPool;

inline constexpr int kHookPairCount = 4;
inline constexpr int kHookEventCount = 5;
inline constexpr int kHookQuitEvent = 0;

// Threads that share a slot: A the application (exports, including those
// called from hook callbacks), G the continuous-grab thread, H the hook
// dispatch thread. A free slot is a default-constructed one; release resets
// the slot to that.
struct DigitizerSlot {
  // Written by A at allocation, before G and H exist; read by all.
  bool inUse = false;
  std::unique_ptr<uint8_t[]> outputFrame;  // frameSize bytes: the finished frame
  int32_t width = 0;
  int32_t height = 0;
  int32_t frameSize = 0;
  int32_t imageKind = 0;
  int32_t cameraIndex = 0;
  int32_t digitizerNumber = 0;
  int32_t hookBuffers[2] = {0, 0};
  AppContext* context = nullptr;  // the owning context, for H's deferred release
  RowBandPool* bandPool = nullptr;  // the context's, when the frames gain from bands; outlives G

  // Settings: written by A (control), read by G at its start (grabMode,
  // triggerMode, triggerSourceCode, mirrorX, mirrorY) or on every pass (the
  // others), and by single grabs on A.
  std::atomic<int32_t> grabMode{0};
  std::atomic<int32_t> triggerMode{0};
  std::atomic<int32_t> triggerSourceCode{0};
  std::atomic<int32_t> sharpenStrength{0};
  std::atomic<int32_t> invertMode{0};
  std::atomic<int32_t> softwareTriggerRate{0};
  std::atomic<bool> softwareTriggerPacing{false};
  std::atomic<int32_t> mirrorX{0};
  std::atomic<int32_t> mirrorY{0};

  // The continuous grab. grabLock guards grabThread and grabGeneration (A,
  // and H when a callback halts or restarts the grab); it is held to test,
  // start or close the thread, and over no wait but the one for a thread
  // that has only to return. grabDestination and cameraManager are written
  // by the starter before G starts, under grabLock.
  platform::CriticalSection grabLock;
  platform::Thread grabThread;
  uint32_t grabGeneration = 0;  // counts the grabs started, so that a halt knows its own
  platform::Event grabStopEvent;  // reset by the starter, set by halt, tested by G
  // Set by G after its last put, copy and request withdrawal; reset by the
  // starter under grabLock and read there by halts from other digitizers'
  // callbacks.
  std::atomic<bool> grabPassesEnded{false};
  std::atomic<bool> grabEnding{false};  // set by G once all that is left is to return
  int32_t grabDestination = 0;
  CameraManager* cameraManager = nullptr;  // what the grab thread reaches its camera through
  int32_t hookBufferIndex = 0;  // G only

  // Hooks. hookLock guards hookTypes, hookFunctions, hookUserData and the
  // copy into hookBuffers; it is held only for those and an event signal.
  platform::CriticalSection hookLock;
  int32_t hookTypes[kHookPairCount] = {0, 0, 0, 0};
  VtHookFunction hookFunctions[kHookPairCount] = {nullptr, nullptr, nullptr, nullptr};
  void* hookUserData[kHookPairCount] = {nullptr, nullptr, nullptr, nullptr};
  platform::Thread hookThread;
  platform::Event hookIdleEvent;  // signalled while no callback runs
  platform::Event hookEvents[kHookEventCount];  // [0] quit, [1..4] the hook pairs
  // Set by a callback's free (on any H) before it signals quit: H then
  // carries the release out itself.
  std::atomic<bool> releaseOnQuit{false};
  // Set by H when, no thread being available, it destroys the retired
  // context itself after its callback: it is done with this slot, and a
  // release of the digitizer under way on another thread, which the
  // destruction waits for, must not wait for H to end.
  std::atomic<bool> hookThreadDestroysContext{false};
};

inline constexpr int kDigitizerCount = 64;

}  // namespace vortane
