// The call log: the most recent 65536 transport calls, oldest first. Has a
// lock of its own, so that logging never waits for the simulator's state.
#pragma once

#include <cstdint>
#include <vector>

#include "state_sync.h"
#include "transport_sim/control.h"

namespace transport_sim {

inline constexpr uint32_t kCallLogCapacity = 65536;

class CallLog {
 public:
  void append(const TsimCall& call);
  uint32_t count() const;
  // Entry `index` counted from the oldest kept; false when out of range.
  bool entry(uint32_t index, TsimCall& call) const;
  void clear();

 private:
  mutable StateMutex lock_;
  std::vector<TsimCall> ring_;  // guarded by lock_; allocated on first use
  uint64_t appended_ = 0;       // guarded by lock_; calls since the last clear
};

}  // namespace transport_sim
