// The log of the library's calls: the most recent 65536, oldest first, each
// with its arguments and result. Any thread records; tests read it.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <mutex>

#include "imaging_sim/control.h"

namespace imaging_sim {

// The arguments of a call that are not 32-bit integers.
struct CallExtras {
  int64_t wide = 0;
  double value = 0.0;
  const char* text = nullptr;
  const void* pointer = nullptr;
};

class CallLog {
 public:
  static constexpr uint32_t kCapacity = 65536;

  // Records one call; the first 8 `args` are kept, `text` cut to 31 bytes.
  void record(int32_t ordinal, std::initializer_list<int32_t> args, const CallExtras& extras, int32_t result) noexcept;
  uint32_t count() const noexcept;
  // Entry `index` counted from the oldest kept; false when beyond count().
  [[nodiscard]] bool entry(uint32_t index, IsimCall& call) const noexcept;
  void clear() noexcept;

 private:
  mutable std::mutex lock_;  // guards ring_ and recorded_
  std::array<IsimCall, kCapacity> ring_{};
  uint64_t recorded_ = 0;  // calls recorded since the last clear
};

}  // namespace imaging_sim
