/*
 * Keeps applications, systems, displays and buffers in one map by identifier and carries out the
 * calls made on them. An allocation tests for an armed failure first, then for its parent object,
 * and ends in insert. Pixel work goes in two steps: findBuffer takes the table's lock just long
 * enough to copy out the shared record, then the operation locks that record alone, so a long put
 * does not hold up the table. Neither lock is recursive, so findBuffer must not be called with the
 * table's lock held.
 */
#include "object_table.h"

#include <limits>
#include <new>

#include "platform/abi/imaging_abi.h"

namespace imaging_sim {

// bufferBytes and readPixels cast byte counts to int32 and use -1 for failure, so a larger limit
// could make a valid size come back negative.
static_assert(SampleBuffer::kMaxBytes <= uint64_t(std::numeric_limits<int32_t>::max()),
              "buffer sizes are reported as int32");

namespace {

// Objects of one kind, or of every kind for -1.
int32_t countObjects(const std::map<int32_t, ImagingObject>& objects, int32_t kind) noexcept {
  int32_t count = 0;
  for (const auto& entry : objects) count += (kind == -1 || int32_t(entry.second.kind) == kind) ? 1 : 0;
  return count;
}

ImagingObject newObject(ObjectKind kind, int32_t systemId = 0) noexcept {
  ImagingObject object;
  object.kind = kind;
  object.systemId = systemId;
  return object;
}

}  // namespace

// Identifiers start at 1, so looking up 0 finds nothing; release and select rely on this to follow
// an empty link without testing it. Use the pointer within the same hold of lock_, as a release
// may erase the entry afterwards.
ImagingObject* ObjectTable::find(int32_t id, ObjectKind kind) noexcept {
  const auto found = objects_.find(id);
  return found != objects_.end() && found->second.kind == kind ? &found->second : nullptr;
}

const ImagingObject* ObjectTable::find(int32_t id, ObjectKind kind) const noexcept {
  return const_cast<ObjectTable*>(this)->find(id, kind);
}

std::shared_ptr<BufferRecord> ObjectTable::findBuffer(int32_t id) const noexcept {
  std::lock_guard guard(lock_);
  const ImagingObject* object = find(id, ObjectKind::kBuffer);
  return object != nullptr ? object->buffer : nullptr;
}

int32_t ObjectTable::resolveSystem(int32_t systemId) const noexcept {
  if (systemId == imaging_abi::kDefault) {
    // Identifiers rise and the map iterates in ascending order, so the first system met is the
    // oldest one alive.
    for (const auto& [id, object] : objects_) {
      if (object.kind == ObjectKind::kSystem) return id;
    }
    return 0;
  }
  return find(systemId, ObjectKind::kSystem) != nullptr ? systemId : 0;
}

// Consumes one armed failure once the successes to skip have passed.
bool ObjectTable::failureDue() noexcept {
  // The skip count falls in insert, not here, so an allocation refused for other reasons does not
  // use it up. With skip 2 and count 1, two allocations succeed, the third fails and the fourth
  // succeeds again.
  if (successesBeforeFailure_ > 0 || failuresArmed_ == 0) return false;
  --failuresArmed_;
  return true;
}

// Stores the object under a new identifier; 0 when out of identifiers or
// memory. Counts the success against the armed failures.
int32_t ObjectTable::insert(ImagingObject&& object) noexcept {
  // Keeps nextId_++ from overflowing. Identifiers are not reused before a reset, so a freed one
  // cannot come to name a newer object.
  if (nextId_ == std::numeric_limits<int32_t>::max()) return 0;
  try {
    objects_.emplace(nextId_, std::move(object));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (successesBeforeFailure_ > 0) --successesBeforeFailure_;
  return nextId_++;
}

int32_t ObjectTable::allocApplication() noexcept {
  std::lock_guard guard(lock_);
  if (failureDue()) return 0;
  return insert(newObject(ObjectKind::kApplication));
}

int32_t ObjectTable::allocSystem() noexcept {
  std::lock_guard guard(lock_);
  // Tested before the application is looked for, so a call that would be refused anyway still
  // consumes a failure that is due.
  if (failureDue()) return 0;
  if (countObjects(objects_, ISIM_OBJECT_APPLICATION) == 0) return 0;
  return insert(newObject(ObjectKind::kSystem));
}

int32_t ObjectTable::allocDisplay(int32_t systemId) noexcept {
  std::lock_guard guard(lock_);
  if (failureDue()) return 0;
  const int32_t system = resolveSystem(systemId);
  if (system == 0) return 0;
  return insert(newObject(ObjectKind::kDisplay, system));
}

int32_t ObjectTable::allocBuffer(int32_t systemId, int32_t bands, int32_t width, int32_t height, int32_t bits,
                                 int64_t attribute, bool colorAllocation) noexcept {
  std::lock_guard guard(lock_);
  if (failureDue()) return 0;
  const int32_t system = resolveSystem(systemId);
  if (system == 0) return 0;
  ImagingObject object = newObject(ObjectKind::kBuffer, system);
  try {
    object.buffer = std::make_shared<BufferRecord>();
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // The record is not in the table yet, so no other thread can reach it and its fields are set
  // without its own lock.
  if (!object.buffer->pixels.allocate(width, height, bits, bands)) return 0;
  object.buffer->attribute = attribute;
  object.buffer->colorAllocation = colorAllocation;
  return insert(std::move(object));
}

void ObjectTable::release(ObjectKind kind, int32_t id) noexcept {
  std::lock_guard guard(lock_);
  ImagingObject* object = find(id, kind);
  if (object == nullptr) return;
  // The link is held at both ends, so the surviving end is zeroed here; otherwise bufferInfo could
  // report a display that is gone.
  if (kind == ObjectKind::kDisplay) {
    if (ImagingObject* shown = find(object->shownBufferId, ObjectKind::kBuffer)) shown->displayId = 0;
  } else if (kind == ObjectKind::kBuffer) {
    if (ImagingObject* display = find(object->displayId, ObjectKind::kDisplay)) display->shownBufferId = 0;
  }
  objects_.erase(id);
}

void ObjectTable::changeSetting(int32_t bufferId, int64_t setting, double value) noexcept {
  const std::shared_ptr<BufferRecord> buffer = findBuffer(bufferId);
  if (!buffer) return;
  std::lock_guard guard(buffer->lock);
  // Counts calls for any setting, including those whose value is not kept below.
  ++buffer->settingsChanged;
  if (setting == imaging_abi::kSettingOffset) buffer->offsetSetting = value;
  if (setting == imaging_abi::kSettingMaximum) buffer->maximumSetting = value;
}

void ObjectTable::fill(int32_t bufferId, double value) noexcept {
  const std::shared_ptr<BufferRecord> buffer = findBuffer(bufferId);
  if (!buffer) return;
  std::lock_guard guard(buffer->lock);
  buffer->pixels.fill(value);
  ++buffer->fillCount;
  buffer->lastFill = value;
}

void ObjectTable::select(int32_t displayId, int32_t bufferId) noexcept {
  std::lock_guard guard(lock_);
  ImagingObject* display = find(displayId, ObjectKind::kDisplay);
  ImagingObject* shown = find(bufferId, ObjectKind::kBuffer);
  // Buffer 0 is accepted and clears the display, while an unknown nonzero identifier leaves all
  // links as they were.
  if (display == nullptr || (shown == nullptr && bufferId != 0)) return;
  // The old link is undone before the new one is made, so reselecting the same buffer ends with
  // its displayId set again. If buffer 5 is on display 3, selecting it on display 4 zeroes display
  // 3's shownBufferId and leaves 4 and 5 naming each other.
  if (ImagingObject* previous = find(display->shownBufferId, ObjectKind::kBuffer)) previous->displayId = 0;
  if (shown != nullptr) {
    // A buffer is shown on one display at a time: the last one selected.
    if (ImagingObject* other = find(shown->displayId, ObjectKind::kDisplay)) other->shownBufferId = 0;
    shown->displayId = displayId;
  }
  display->shownBufferId = bufferId;
}

void ObjectTable::put2d(int32_t bufferId, int32_t x, int32_t y, int32_t width, int32_t height,
                        const void* data) noexcept {
  if (data == nullptr) return;
  const std::shared_ptr<BufferRecord> buffer = findBuffer(bufferId);
  if (!buffer) return;
  std::lock_guard guard(buffer->lock);
  buffer->pixels.putPlanar(x, y, width, height, data);
  // Counts the call even when the block lies wholly outside the buffer and no pixel changed.
  ++buffer->writeCount;
}

void ObjectTable::putColor(int32_t bufferId, int64_t format, int32_t band, int32_t x, int32_t y, int32_t width,
                           int32_t height, const void* data) noexcept {
  if (data == nullptr) return;
  const std::shared_ptr<BufferRecord> buffer = findBuffer(bufferId);
  if (!buffer) return;
  // The one colour layout taken: packed 3-byte pixels into all 3 bands.
  if (format != imaging_abi::kFormatPackedRgb || band != imaging_abi::kAllBands) return;
  std::lock_guard guard(buffer->lock);
  // A false answer means the buffer is not 8-bit with 3 bands; a block wholly outside the buffer
  // still counts, as in put2d.
  if (buffer->pixels.putPackedRgb(x, y, width, height, data)) ++buffer->writeCount;
}

void ObjectTable::copy(int32_t sourceId, int32_t destinationId) noexcept {
  const std::shared_ptr<BufferRecord> source = findBuffer(sourceId);
  const std::shared_ptr<BufferRecord> destination = findBuffer(destinationId);
  if (!source || !destination) return;
  // Locking one mutex twice is undefined, so a copy onto itself takes the lock once; the pixels
  // would not change and the write is just counted.
  if (source == destination) {
    std::lock_guard guard(destination->lock);
    ++destination->writeCount;
    return;
  }
  // scoped_lock takes both without deadlock, even when another thread copies the same two buffers
  // the other way round.
  std::scoped_lock guard(source->lock, destination->lock);
  if (!destination->pixels.compatibleWith(source->pixels)) return;
  destination->pixels.copyFrom(source->pixels);
  ++destination->writeCount;
}

void ObjectTable::reset() noexcept {
  std::lock_guard guard(lock_);
  // Records still held by a running operation outlive this. Identifiers start again at 1, so one
  // kept from before the reset can name a different object after it.
  objects_.clear();
  nextId_ = 1;
  successesBeforeFailure_ = 0;
  failuresArmed_ = 0;
}

void ObjectTable::failAllocations(uint32_t skip, uint32_t count) noexcept {
  std::lock_guard guard(lock_);
  successesBeforeFailure_ = skip;
  failuresArmed_ = count;
}

int32_t ObjectTable::liveObjects(int32_t kind) const noexcept {
  std::lock_guard guard(lock_);
  return countObjects(objects_, kind);
}

bool ObjectTable::bufferInfo(int32_t bufferId, IsimBufferInfo& info) const noexcept {
  std::lock_guard tableGuard(lock_);
  const ImagingObject* object = find(bufferId, ObjectKind::kBuffer);
  if (object == nullptr) return false;
  const BufferRecord& buffer = *object->buffer;
  // lock_ stays held because the system and display links belong to the table; both locks together
  // give links and contents from one moment.
  std::lock_guard bufferGuard(buffer.lock);
  info = IsimBufferInfo{};
  info.systemId = object->systemId;
  info.width = buffer.pixels.width();
  info.height = buffer.pixels.height();
  info.bits = buffer.pixels.bits();
  info.bands = buffer.pixels.bands();
  info.attribute = buffer.attribute;
  info.colorAllocation = buffer.colorAllocation ? 1 : 0;
  info.settingsChanged = buffer.settingsChanged;
  info.offsetSetting = buffer.offsetSetting;
  info.maximumSetting = buffer.maximumSetting;
  info.fillCount = buffer.fillCount;
  info.lastFill = buffer.lastFill;
  info.writeCount = buffer.writeCount;
  info.displayId = object->displayId;
  return true;
}

int32_t ObjectTable::bufferBytes(int32_t bufferId) const noexcept {
  const std::shared_ptr<BufferRecord> buffer = findBuffer(bufferId);
  if (!buffer) return -1;
  std::lock_guard guard(buffer->lock);
  return int32_t(buffer->pixels.totalBytes());
}

int32_t ObjectTable::readPixels(int32_t bufferId, void* out, uint32_t size) const noexcept {
  const std::shared_ptr<BufferRecord> buffer = findBuffer(bufferId);
  if (!buffer || out == nullptr) return -1;
  std::lock_guard guard(buffer->lock);
  const SampleBuffer& pixels = buffer->pixels;
  if (size < pixels.totalBytes()) return -1;
  pixels.readPacked(static_cast<uint8_t*>(out));
  return int32_t(pixels.totalBytes());
}

bool ObjectTable::snapshot(int32_t bufferId, PackedImage& out) const noexcept {
  const std::shared_ptr<BufferRecord> buffer = findBuffer(bufferId);
  if (!buffer) return false;
  std::lock_guard guard(buffer->lock);
  const SampleBuffer& pixels = buffer->pixels;
  // A snapshot of the same shape reuses its memory: a window that repaints
  // a buffer allocates once, not under the buffer's lock on every frame.
  const bool sameShape = out.samples && out.width == pixels.width() && out.height == pixels.height() &&
                         out.bits == pixels.bits() && out.bands == pixels.bands();
  if (!sameShape) {
    // The old image is dropped before the new one is allocated, so when memory is short out is
    // left empty.
    out = PackedImage{};
    out.samples.reset(new (std::nothrow) uint8_t[pixels.totalBytes()]);
    if (!out.samples) return false;
  }
  pixels.readPacked(out.samples.get());
  out.width = pixels.width();
  out.height = pixels.height();
  out.bits = pixels.bits();
  out.bands = pixels.bands();
  // Refreshed even when the shape is unchanged, since writePng scales by it.
  out.maximumSetting = buffer->maximumSetting;
  return true;
}

}  // namespace imaging_sim
