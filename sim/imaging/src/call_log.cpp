/*
 * Derives the slot, count and age of each entry from one running total, recorded_, so nothing
 * moves when the ring wraps: the newest call overwrites the oldest.
 */
#include "call_log.h"

#include <algorithm>
#include <cstring>

namespace imaging_sim {

void CallLog::record(int32_t ordinal, std::initializer_list<int32_t> args, const CallExtras& extras,
                     int32_t result) noexcept {
  // Zeroing leaves unused args at 0 and text terminated, as at most 31 of its 32 bytes are copied.
  IsimCall call{};
  call.ordinal = ordinal;
  std::copy_n(args.begin(), std::min<size_t>(args.size(), std::size(call.args)), call.args);
  call.wide = extras.wide;
  call.value = extras.value;
  if (extras.text != nullptr) {
    const size_t length = strnlen(extras.text, sizeof call.text - 1);
    std::memcpy(call.text, extras.text, length);
  }
  call.pointer = reinterpret_cast<uintptr_t>(extras.pointer);
  call.result = result;
  std::lock_guard guard(lock_);
  ring_[recorded_ % kCapacity] = call;
  ++recorded_;
}

uint32_t CallLog::count() const noexcept {
  std::lock_guard guard(lock_);
  return uint32_t(std::min<uint64_t>(recorded_, kCapacity));
}

bool CallLog::entry(uint32_t index, IsimCall& call) const noexcept {
  std::lock_guard guard(lock_);
  const uint64_t kept = std::min<uint64_t>(recorded_, kCapacity);
  if (index >= kept) return false;
  // After 65540 calls kept is 65536, so index 0 reads slot 4, the oldest survivor.
  call = ring_[(recorded_ - kept + index) % kCapacity];
  return true;
}

void CallLog::clear() noexcept {
  std::lock_guard guard(lock_);
  // Old entries stay in ring_ but entry() refuses them, since kept is now 0.
  recorded_ = 0;
}

}  // namespace imaging_sim
