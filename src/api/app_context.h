// The process-wide context: the camera manager and the 64 digitizers, their
// allocation and release, and the one gate of the calls on a digitizer.
// Each operation returns a signed status (0 or positive success) and never
// throws.
//
// Calls on a digitizer pass its one gate (DigitizerCall): once a release has
// begun, the gate is shut, every later call on that digitizer answers
// -10000, and the release waits for the calls already in flight before it
// stops the digitizer's threads. A hook callback never waits for a callback:
// from a callback, a halt of its own digitizer only asks the grab to stop and
// a halt of another waits only for that grab's passes to end; a free hands
// the release to the digitizer's own hook thread (after the passes of
// another digitizer's grab have ended), and releasing the application set
// hands it to a thread of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "camera/camera_manager.h"
#include "digitizer/digitizer_slot.h"
#include "grab/row_band_pool.h"

namespace vortane {

// The ids IMappFreeDefault releases along with the context.
struct ApplicationSet {
  int32_t application = 0;
  int32_t system = 0;
  int32_t display = 0;
  int32_t digitizer = 0;
  int32_t image = 0;
};

class AppContext {
 public:
  // Creates lifecycleLock; a context whose lock could not be created is not
  // valid() and must not be used.
  AppContext() noexcept;
  // Releases every digitizer still allocated, then the camera manager. Not
  // on a thread that a callback of this context runs on.
  ~AppContext();
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  [[nodiscard]] bool valid() const noexcept { return lifecycleLock.valid(); }

  // Allocation and release (digitizer_allocation.cpp).
  int32_t allocDigitizer(int32_t systemId, int32_t digitizerNumber, int32_t* digitizerId) noexcept;
  void freeDigitizer(int32_t digitizerId) noexcept;
  // Application defaults (application_defaults.cpp).
  int32_t allocDefault(int32_t initFlag, int32_t* applicationId, int32_t* systemId, int32_t* displayId,
                       int32_t* digitizerId, int32_t* imageId) noexcept;
  // On a retired context, on a thread that no callback runs on: halts the
  // grabs into the set's image buffer, then frees the image buffer, the
  // digitizer, the display, the system and the application of retiredSet.
  void releaseApplicationSet() noexcept;

  // On a digitizer's own hook thread, when a callback asked for the
  // digitizer's release: carries it out (hooks.cpp, on the quit event).
  void releaseFromHookThread(DigitizerSlot& slot) noexcept;
  // Whether a callback has handed the digitizer's release to its hook
  // thread. Read under lifecycleLock, under which another thread's release
  // resets the slot.
  [[nodiscard]] bool isReleaseHandedOver(DigitizerSlot& slot) noexcept;
  // On a retired context, before its destruction waits for the calls in
  // flight: asks every grab to stop and ends every fetch that waits for a
  // frame.
  void endWaitsForRelease() noexcept;

  // One call more or less in flight on the context (ContextCall, and a
  // release handed to a hook thread until it has ended); the context is
  // deleted only once none is.
  void enterCall() noexcept { callsInFlight.fetch_add(1); }
  void leaveCall() noexcept { callsInFlight.fetch_sub(1); }
  [[nodiscard]] bool hasCallsInFlight() const noexcept { return callsInFlight.load() != 0; }
  // IMappFreeDefault: what to release with the context, before the context
  // is handed to the thread that destroys it.
  void setRetiredSet(const ApplicationSet& set) noexcept { retiredSet = set; }

  // Test seams: the camera manager (null before the first allocation), the
  // band pool (null while none runs) and a digitizer's slot.
  [[nodiscard]] CameraManager* cameraManagerForTesting() noexcept { return cameraManager.get(); }
  [[nodiscard]] RowBandPool* bandPoolForTesting() noexcept { return bandPool.get(); }
  [[nodiscard]] DigitizerSlot& digitizerForTesting(int32_t digitizerId) noexcept { return digitizers[digitizerId]; }

 private:
  friend class DigitizerCall;

  std::unique_ptr<CameraManager> cameraManager;
  // The workers that process large frames in bands: started with the first
  // digitizer whose frames gain from them (none on a one-processor machine),
  // ended with the last release. Written under lifecycleLock, before and
  // after every grab that uses it.
  std::unique_ptr<RowBandPool> bandPool;
  DigitizerSlot digitizers[kDigitizerCount];
  // Calls in flight on the context (ContextCall), and releases handed to
  // hook threads that have not ended; the context is deleted only at 0.
  std::atomic<int32_t> callsInFlight{0};
  // What IMappFreeDefault asked to release; written before the context is
  // handed to the thread that destroys it.
  ApplicationSet retiredSet;

  // A digitizer gate: kGateInUse from allocation to the end of the release,
  // kGateOpen while calls are accepted, plus kGateCall per call in flight.
  static constexpr uint32_t kGateInUse = 1;
  static constexpr uint32_t kGateOpen = 2;
  static constexpr uint32_t kGateCall = 4;

  // Serialises allocation and release: the application's calls, and the
  // releases that hook threads and the context's destruction carry out.
  // Held over the camera's opening and closing, never over a wait for a
  // digitizer's own threads or a callback.
  platform::CriticalSection lifecycleLock;
  std::atomic<uint32_t> gates[kDigitizerCount] = {};

  // The digitizer's gate: 0 and one more call in flight, or -7 outside
  // 0..63, -10000 when not allocated or being released. Every 0 is matched
  // by one leaveDigitizer.
  int32_t enterDigitizer(int32_t digitizerId) noexcept;
  void leaveDigitizer(int32_t digitizerId) noexcept;
  // The digitizer check, inside the gate: -7 outside 0..63, -10000 not
  // allocated, -10003 no camera manager.
  int32_t checkDigitizer(int32_t digitizerId) const noexcept;

  // What a digitizer's allocation does with its buffers once they exist and
  // before the slot is filled: use(buffers, argument); null: nothing.
  struct BuffersMade {
    void (*use)(const int32_t* buffers, void* argument) noexcept = nullptr;
    void* argument = nullptr;
  };
  // The allocation IMdigAlloc and IMappAllocDefault share, under
  // lifecycleLock once the camera count allows digitizer `number`: opens
  // its camera, allocates `bufferCount` imaging-library buffers on
  // `systemId` (the last two become the hook buffers), hands them to
  // `made`, fills the slot, gives it the band pool if `bandPool`, and opens
  // its gate. A failure closes the camera and frees the buffers made, in
  // that order. The trigger-source read's status, or the failing step's.
  int32_t allocateSlot(int32_t number, int32_t systemId, int32_t* buffers, int bufferCount, BuffersMade made,
                       bool bandPool) noexcept;
  // Creates the camera manager on first use and opens it.
  int32_t ensureCameraManager() noexcept;
  // The band pool for a digitizer of frames of `frameSize` bytes, started
  // on first need; null when they do not gain from it or it cannot start.
  RowBandPool* bandPoolFor(int32_t frameSize) noexcept;
  // Shuts the camera manager and the band pool down once no digitizer is
  // allocated.
  void shutdownSharedIfUnused() noexcept;
  // Waits until a digitizer being released by another thread is free; false
  // from a hook callback, which never waits for it.
  bool awaitRelease(int32_t digitizerNumber) noexcept;
  // Opens the gate of a digitizer just allocated.
  void openGate(int32_t digitizerNumber) noexcept { gates[digitizerNumber].store(kGateInUse | kGateOpen); }
  // The release, on a thread that no callback runs on (the application's,
  // the context's destruction, or the digitizer's own hook thread once its
  // callback has returned): waits for the calls in flight, joins the grab,
  // stops the hook thread (unless it is the caller), then releases the
  // slot, its camera and its imaging-library buffers.
  void releaseDigitizer(DigitizerSlot& slot) noexcept;
  // A release asked for from a callback: the grab is asked to stop and the
  // digitizer's hook thread carries the release out.
  void handReleaseToHookThread(DigitizerSlot& slot) noexcept;
  // The first step of a release: the grab is asked to stop, and a fetch
  // waiting for a frame on any thread (a grab of another application
  // thread, or the grab's last pass) answers -8 at once instead of waiting
  // out the grab time-out.
  void endWaitsOf(DigitizerSlot& slot) noexcept;
};

// A call on one digitizer, admitted by its one gate: the digitizer's gate
// (a release waits for the calls it has admitted) and then the digitizer
// check. When admitted, the call has the digitizer's slot and the camera
// manager for its length; status() is 0, or else the refusal: -7 outside
// 0..63, -10000 not allocated or being released, -10003 no camera manager.
class [[nodiscard]] DigitizerCall {
 public:
  DigitizerCall(AppContext& context, int32_t digitizerId) noexcept;
  ~DigitizerCall();
  DigitizerCall(const DigitizerCall&) = delete;
  DigitizerCall& operator=(const DigitizerCall&) = delete;

  [[nodiscard]] explicit operator bool() const noexcept { return status_ == 0; }
  [[nodiscard]] int32_t status() const noexcept { return status_; }
  // Only once admitted.
  [[nodiscard]] DigitizerSlot& slot() const noexcept { return context_.digitizers[digitizerId_]; }
  [[nodiscard]] CameraManager& cameras() const noexcept { return *context_.cameraManager; }

 private:
  AppContext& context_;
  int32_t digitizerId_;
  bool entered_ = false;  // passed the gate: leaves it at the end
  int32_t status_ = 0;
};

// The current context; null while none exists or while the last one is
// being destroyed. Written under the registry's lock (context_registry.h),
// read by anyone.
extern std::atomic<AppContext*> gAppContext;

}  // namespace vortane
