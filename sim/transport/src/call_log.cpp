#include "call_log.h"

namespace transport_sim {

void CallLog::append(const TsimCall& call) {
  const std::lock_guard<StateMutex> hold(lock_);
  if (ring_.empty()) ring_.resize(kCallLogCapacity);
  ring_[appended_ % kCallLogCapacity] = call;
  ++appended_;
}

uint32_t CallLog::count() const {
  const std::lock_guard<StateMutex> hold(lock_);
  return static_cast<uint32_t>(appended_ < kCallLogCapacity ? appended_ : kCallLogCapacity);
}

bool CallLog::entry(uint32_t index, TsimCall& call) const {
  const std::lock_guard<StateMutex> hold(lock_);
  const uint64_t kept = appended_ < kCallLogCapacity ? appended_ : kCallLogCapacity;
  if (index >= kept) return false;
  call = ring_[(appended_ - kept + index) % kCallLogCapacity];
  return true;
}

void CallLog::clear() {
  const std::lock_guard<StateMutex> hold(lock_);
  appended_ = 0;
}

}  // namespace transport_sim
