// What the reliability tests share: bounded waits, faults armed in either
// stand-in or in the kernel layer and read back from their logs, and the
// hook recorder that counts what the callbacks were called for.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "imaging_sim/control.h"
#include "platform/kernel.h"
#include "support/hook_recorder.h"
#include "transport_sim/control.h"
#include "vortane/vortane.h"

namespace vortane::testing {

// A wait that a hang turns into a failure instead of a stuck test.
inline constexpr uint32_t kBoundMs = 5000;

// Polls `done` every millisecond for at most `limitMs`; whether it held.
template <typename Done>
bool waitUntil(Done&& done, uint32_t limitMs = kBoundMs) {
  const uint32_t start = platform::tickCount();
  while (!done()) {
    if (platform::tickCount() - start > limitMs) return false;
    platform::sleepMs(1);
  }
  return true;
}

// What a transport call answers when a test makes it fail: no status the
// stand-in gives by itself, so that a status passed on is recognisable.
inline constexpr int32_t kRefusal = -1300;

// One fault: the nth next call of a transport function (of one feature for
// RegGetData and RegSetData), the nth next imaging-library allocation, or
// the nth next creation of a kind of system resource.
enum class FaultSource { Transport, Imaging, Kernel };
struct Fault {
  FaultSource source;
  const char* function;  // transport function
  uint32_t feature;      // TSIM_ANY_FEATURE unless RegGetData or RegSetData
  uint32_t nth;          // 1: the very next one
  platform::ResourceKind resource;
};

constexpr Fault transportFault(const char* function, uint32_t nth) {
  return {FaultSource::Transport, function, TSIM_ANY_FEATURE, nth, platform::ResourceKind::Event};
}
constexpr Fault featureFault(const char* function, uint32_t feature, uint32_t nth) {
  return {FaultSource::Transport, function, feature, nth, platform::ResourceKind::Event};
}
constexpr Fault imagingFault(uint32_t nth) {
  return {FaultSource::Imaging, "imaging-library allocation", TSIM_ANY_FEATURE, nth, platform::ResourceKind::Event};
}
constexpr Fault kernelFault(platform::ResourceKind resource, uint32_t nth) {
  const char* name = resource == platform::ResourceKind::Thread  ? "thread creation"
                     : resource == platform::ResourceKind::Event ? "event creation"
                                                                 : "lock creation";
  return {FaultSource::Kernel, name, TSIM_ANY_FEATURE, nth, resource};
}

inline std::string describe(const Fault& fault) {
  std::string text = fault.function;
  if (fault.feature != TSIM_ANY_FEATURE) {
    char hex[16];
    std::snprintf(hex, sizeof hex, " 0x%03x", static_cast<unsigned>(fault.feature));
    text += hex;
  }
  return text + " #" + std::to_string(fault.nth);
}

inline void arm(const Fault& fault) {
  switch (fault.source) {
    case FaultSource::Transport:
      ASSERT_EQ(TsimFailCall(fault.function, fault.feature, fault.nth, kRefusal), 0) << describe(fault);
      break;
    case FaultSource::Imaging: IsimFailAllocations(fault.nth - 1, 1); break;
    case FaultSource::Kernel:
      platform::failNextCreationsForTesting(fault.resource, 1, static_cast<int>(fault.nth) - 1);
      break;
  }
}

inline void disarmAll() {
  TsimClearFaults();
  IsimFailAllocations(0, 0);
  for (auto kind : {platform::ResourceKind::Event, platform::ResourceKind::Thread,
                    platform::ResourceKind::CriticalSection}) {
    platform::failNextCreationsForTesting(kind, 0);
  }
}

// The latest call of `function` (of `feature`) in the transport stand-in's
// log that answered `status`; false when there is none.
inline bool findLoggedCall(const char* function, uint32_t feature, int32_t status, TsimCall& found) {
  bool any = false;
  TsimCall call{};
  for (uint32_t i = 0; i < TsimLogCount(); ++i) {
    if (TsimLogEntry(i, &call) != 0 || std::strcmp(call.function, function) != 0) continue;
    if (feature != TSIM_ANY_FEATURE && call.featureId != feature) continue;
    if (call.status != status) continue;
    found = call;
    any = true;
  }
  return any;
}

// Whether an armed fault has struck since the logs were last cleared. The
// kernel layer keeps no log: its faults show only in what the system
// answers.
inline bool hasStruck(const Fault& fault) {
  switch (fault.source) {
    case FaultSource::Transport: {
      TsimCall call{};
      return findLoggedCall(fault.function, fault.feature, kRefusal, call);
    }
    case FaultSource::Imaging: {
      IsimCall call{};
      for (uint32_t i = 0; i < IsimLogCount(); ++i) {
        if (IsimLogEntry(i, &call) != 0 || call.result != 0) continue;
        for (int32_t ordinal : {1648, 1641, 1642, 109, 110}) {  // application, system, display, buffers
          if (call.ordinal == ordinal) return true;
        }
      }
      return false;
    }
    case FaultSource::Kernel: return true;
  }
  return false;
}

// Whether camera `camera` acquires: the last acquisition command (feature
// 0x154) it received was a start that it took. Only then does it count a
// software trigger.
inline bool cameraAcquiring(int32_t camera) {
  bool acquiring = false;
  TsimCall call{};
  for (uint32_t i = 0; i < TsimLogCount(); ++i) {
    if (TsimLogEntry(i, &call) != 0 || call.camera != camera || call.featureId != 0x154) continue;
    if (std::strcmp(call.function, "RegSetData") != 0) continue;
    acquiring = call.status == 0 && call.value[0] == 1;
  }
  return acquiring;
}

}  // namespace vortane::testing
