// Armed faults: the nth next call of a transport function (for the feature
// functions, optionally of one feature) answers a chosen status and does
// nothing else. Has a lock of its own.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace transport_sim {

class FaultPlan {
 public:
  // False for an unknown function name or an `nth` of 0.
  bool arm(std::string_view function, uint32_t featureId, uint32_t nth, int32_t status);
  // Counts this call against every matching fault; the status of the first
  // armed fault whose count ran out, which is then disarmed.
  std::optional<int32_t> consume(std::string_view function, uint32_t featureId);
  void clear();

 private:
  struct Fault {
    std::string function;
    uint32_t featureId;
    uint32_t remaining;
    int32_t status;
  };
  std::mutex lock_;
  std::vector<Fault> faults_;  // guarded by lock_, in the order armed
};

// The names of the transport functions, as faults and the call log name them.
bool isTransportFunction(std::string_view name);

}  // namespace transport_sim
