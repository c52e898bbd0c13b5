// The statuses each export can give in the situation a stress step makes
// it in: what the caller knows of the digitizer, and the arguments.
#pragma once

#include <cstdint>
#include <string>

namespace vortane::stress {

// What the caller knows of the digitizer it calls on.
enum class Knowledge : uint8_t {
  Allocated,   // allocated by its owner, and nothing may have released it since
  Free,        // not allocated, and nothing but its owner allocates it
  Unknown,     // allocated once, but a callback may have released it or the whole context
  OutOfRange,  // a number outside 0..63
};

enum class Call : uint8_t {
  Alloc,
  AllocDefault,
  Grab,
  GrabWait,
  GrabContinuous,
  Halt,
  Control,
  Inquire,
  HookFunction,
};

struct Admitted {
  bool success = false;    // any status of 0 or above
  bool transport = false;  // a transport status passed on, the injected ones included
  int32_t codes[10] = {};
  int count = 0;
  void add(int32_t code) { codes[count++] = code; }
};

// What `call` may answer. `type` is the control, inquire or wait type;
// `nullResult` an inquire into a null result; `exact` the one status a hook
// registration or removal gives while the digitizer is allocated.
Admitted admitted(Call call, Knowledge knowledge, int32_t type = 0, bool nullResult = false, int32_t exact = 0);
bool admits(const Admitted& admitted, int32_t status);
std::string describe(const Admitted& admitted);

}  // namespace vortane::stress
