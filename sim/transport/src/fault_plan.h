// Armed faults: the nth next call of a transport function (for the feature
// functions, optionally of one feature) answers a chosen status and does
// nothing else, does its work and then answers a chosen status, or does its
// work after blocking for a while. Has a lock of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state_sync.h"

namespace transport_sim {

// What an armed fault does to the call it strikes.
enum class FaultKind {
  Refuse,  // answers the status without doing anything
  Answer,  // does its work, then answers the status
  Delay,   // blocks for `value` milliseconds, then does its work
};

// What a call is to do: for each kind, the value of the first armed fault
// of that kind whose count ran out.
struct FaultActions {
  std::optional<int32_t> refusal;
  std::optional<int32_t> answer;
  uint32_t delayMs = 0;
  uint64_t clearing = 0;  // the faults' clearings counted when the call took its actions
};

class FaultPlan {
 public:
  // False for an unknown function name or an `nth` of 0.
  bool arm(std::string_view function, uint32_t featureId, uint32_t nth, FaultKind kind, int32_t value);
  // Counts this call against every matching fault and disarms those whose
  // count ran out.
  FaultActions consume(std::string_view function, uint32_t featureId);
  // Blocks a delayed call for `actions.delayMs`, or until the faults are
  // cleared after the call took its actions, whichever comes first.
  void delay(const FaultActions& actions);
  // Disarms every fault and wakes the calls that are being delayed.
  void clear();
  // How many calls a delay holds now.
  uint32_t delayedCalls();

 private:
  struct Fault {
    std::string function;
    uint32_t featureId;
    uint32_t remaining;
    FaultKind kind;
    int32_t value;
  };
  StateMutex lock_;
  StateCondition cleared_;  // notified by clear(), under lock_
  uint64_t clearings_ = 0;           // guarded by lock_
  uint32_t delayed_ = 0;             // guarded by lock_
  std::vector<Fault> faults_;        // guarded by lock_, in the order armed
};

// The names of the transport functions, as faults and the call log name them.
bool isTransportFunction(std::string_view name);

}  // namespace transport_sim
