// The hardware model of the imaging library: applications, systems on an
// application, displays and buffers on a system, each under an identifier,
// and the armed allocation failures. The table's lock guards the objects and
// their links; each buffer's contents have a lock of their own, so that the
// application may allocate and free while grab threads put and copy, and
// puts into different buffers run side by side.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "imaging_sim/control.h"
#include "png_export.h"
#include "sample_buffer.h"

namespace imaging_sim {

enum class ObjectKind : int32_t {
  kApplication = ISIM_OBJECT_APPLICATION,
  kSystem = ISIM_OBJECT_SYSTEM,
  kDisplay = ISIM_OBJECT_DISPLAY,
  kBuffer = ISIM_OBJECT_BUFFER,
};

// A buffer's contents. Shared between the table and the operations that
// work on it outside the table's lock: a buffer freed during a put goes
// once the put is done.
struct BufferRecord {
  mutable std::mutex lock;  // guards every field below
  SampleBuffer pixels;
  int64_t attribute = 0;
  bool colorAllocation = false;
  int32_t settingsChanged = 0;
  double offsetSetting = 0.0;
  double maximumSetting = 0.0;
  uint32_t fillCount = 0;
  double lastFill = 0.0;
  uint32_t writeCount = 0;
};

// Guarded by the table's lock, but for the contents of `buffer`.
struct ImagingObject {
  ObjectKind kind = ObjectKind::kApplication;
  int32_t systemId = 0;       // displays and buffers: the system they are on
  int32_t shownBufferId = 0;  // displays: the buffer shown, 0 if none
  int32_t displayId = 0;      // buffers: the display showing the buffer, 0 if none
  std::shared_ptr<BufferRecord> buffer;  // buffers only
};

class ObjectTable {
 public:
  // Allocations answer the new identifier, or 0 when the arguments are
  // refused, memory is short or an armed failure is due. A system needs a
  // live application; a display or buffer needs a live system, named by its
  // identifier or by the default value (the oldest live system).
  int32_t allocApplication() noexcept;
  int32_t allocSystem() noexcept;
  int32_t allocDisplay(int32_t systemId) noexcept;
  int32_t allocBuffer(int32_t systemId, int32_t bands, int32_t width, int32_t height, int32_t bits, int64_t attribute,
                      bool colorAllocation) noexcept;
  // Frees the object if it is of `kind`. Objects on it stay allocated, so
  // that what a caller forgets to free still shows in the live counts.
  void release(ObjectKind kind, int32_t id) noexcept;

  // Buffer operations; unknown ids, and arguments the buffer cannot take, do
  // nothing.
  void changeSetting(int32_t bufferId, int64_t setting, double value) noexcept;
  void fill(int32_t bufferId, double value) noexcept;
  void select(int32_t displayId, int32_t bufferId) noexcept;
  void put2d(int32_t bufferId, int32_t x, int32_t y, int32_t width, int32_t height, const void* data) noexcept;
  void putColor(int32_t bufferId, int64_t format, int32_t band, int32_t x, int32_t y, int32_t width, int32_t height,
                const void* data) noexcept;
  void copy(int32_t sourceId, int32_t destinationId) noexcept;

  // Control of the model.
  void reset() noexcept;
  void failAllocations(uint32_t skip, uint32_t count) noexcept;
  int32_t liveObjects(int32_t kind) const noexcept;
  [[nodiscard]] bool bufferInfo(int32_t bufferId, IsimBufferInfo& info) const noexcept;
  int32_t bufferBytes(int32_t bufferId) const noexcept;
  int32_t readPixels(int32_t bufferId, void* out, uint32_t size) const noexcept;
  // A copy of the buffer's pixels into `out`, reusing its memory when it holds
  // an image of the same shape; false for an unknown buffer or no memory.
  [[nodiscard]] bool snapshot(int32_t bufferId, PackedImage& out) const noexcept;

 private:
  // The buffer's record, looked up under lock_ and used after it; null for
  // an unknown buffer.
  std::shared_ptr<BufferRecord> findBuffer(int32_t id) const noexcept;

  // All of these run under lock_.
  ImagingObject* find(int32_t id, ObjectKind kind) noexcept;
  const ImagingObject* find(int32_t id, ObjectKind kind) const noexcept;
  int32_t resolveSystem(int32_t systemId) const noexcept;
  bool failureDue() noexcept;
  int32_t insert(ImagingObject&& object) noexcept;

  mutable std::mutex lock_;  // guards everything below; taken before a buffer's lock, never after
  std::map<int32_t, ImagingObject> objects_;
  int32_t nextId_ = 1;
  uint32_t successesBeforeFailure_ = 0;
  uint32_t failuresArmed_ = 0;
};

}  // namespace imaging_sim
