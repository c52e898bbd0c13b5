// Handles of the simulated transport layer: 32-bit values that carry their
// kind, a slot index and the slot's generation, so that a handle of the wrong
// kind, a closed one and a stale one (its slot reused since) are all told
// apart from a live one without ever being dereferenced.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace transport_sim {

// The kinds of handles; the first seven are those the live-handle counts
// report. A port is derived from its device and is never counted.
enum class HandleKind : uint32_t { Transport, Interface, Device, Features, Stream, Buffer, Event, Port };
inline constexpr int kCountedHandleKinds = 7;

// Layout: bits 28..31 the kind + 1 (so no handle is 0), bits 16..27 the
// generation (never 0), bits 0..15 the slot index.
inline constexpr uint32_t kHandleIndexBits = 16;
inline constexpr uint32_t kHandleGenerationBits = 12;
inline constexpr uint32_t kHandleSlots = 1u << kHandleIndexBits;
inline constexpr uint32_t kHandleGenerationMask = (1u << kHandleGenerationBits) - 1;

constexpr uint32_t makeHandle(HandleKind kind, uint32_t generation, uint32_t index) {
  return ((static_cast<uint32_t>(kind) + 1) << 28) | ((generation & kHandleGenerationMask) << kHandleIndexBits) |
         (index & (kHandleSlots - 1));
}
constexpr bool handleIsKind(uint32_t handle, HandleKind kind) {
  return (handle >> 28) == static_cast<uint32_t>(kind) + 1;
}
constexpr uint32_t handleGeneration(uint32_t handle) { return (handle >> kHandleIndexBits) & kHandleGenerationMask; }
constexpr uint32_t handleIndex(uint32_t handle) { return handle & (kHandleSlots - 1); }

// One table per kind of object. Records are shared so that a streaming
// thread may keep using one after its handle was closed. Not synchronised:
// the simulator's state lock guards every table.
template <typename Record>
class HandleTable {
 public:
  explicit HandleTable(HandleKind kind) : kind_(kind) {}

  // Stores the record under a new handle; 0 when every slot is in use.
  uint32_t add(std::shared_ptr<Record> record) {
    uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else if (slots_.size() < kHandleSlots) {
      index = static_cast<uint32_t>(slots_.size());
      slots_.push_back(Slot{});
    } else {
      return 0;
    }
    Slot& slot = slots_[index];
    slot.record = std::move(record);
    ++live_;
    return makeHandle(kind_, slot.generation, index);
  }

  // The record of a live handle of this table's kind, or null.
  Record* find(uint32_t handle) const {
    const Slot* slot = slotOf(*this, handle);
    return slot ? slot->record.get() : nullptr;
  }
  std::shared_ptr<Record> share(uint32_t handle) const {
    const Slot* slot = slotOf(*this, handle);
    return slot ? slot->record : nullptr;
  }

  // Closes a handle: its slot's generation moves on, so the old value turns
  // stale. False for a handle that is not live.
  bool remove(uint32_t handle) {
    Slot* slot = slotOf(*this, handle);
    if (!slot) return false;
    slot->record.reset();
    slot->generation = slot->generation % kHandleGenerationMask + 1;
    free_.push_back(handleIndex(handle));
    --live_;
    return true;
  }

  int32_t live() const { return live_; }

  // Calls `visit(handle, record)` for every live handle.
  template <typename Visit>
  void forEach(Visit&& visit) const {
    for (uint32_t index = 0; index < slots_.size(); ++index) {
      if (slots_[index].record) visit(makeHandle(kind_, slots_[index].generation, index), *slots_[index].record);
    }
  }

 private:
  struct Slot {
    uint32_t generation = 1;
    std::shared_ptr<Record> record;
  };

  // The live slot a handle names, or null; const or not as the table is.
  template <typename Table>
  static auto* slotOf(Table& table, uint32_t handle) {
    using SlotType = std::conditional_t<std::is_const_v<Table>, const Slot, Slot>;
    SlotType* none = nullptr;
    if (!handleIsKind(handle, table.kind_)) return none;
    const uint32_t index = handleIndex(handle);
    if (index >= table.slots_.size()) return none;
    SlotType& slot = table.slots_[index];
    if (!slot.record || slot.generation != handleGeneration(handle)) return none;
    return &slot;
  }

  HandleKind kind_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
  int32_t live_ = 0;
};

}  // namespace transport_sim
