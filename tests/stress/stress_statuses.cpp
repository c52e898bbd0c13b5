/*
 * Turns a situation into the set of statuses a call may answer with, and tests an answer against
 * that set. What the caller knows of the digitizer decides first: out of range or free gives a
 * short fixed list, allocations apart, while an allocated one is sorted further by call and type.
 * Where the knowledge is uncertain the sets of both states are joined, so the check loosens but
 * still rejects what neither state can give. Nothing is kept between calls.
 */
#include "stress/stress_statuses.h"

#include "stress/stress_plan.h"
#include "vortane/vortane.h"

namespace vortane::stress {
namespace {

// What the call gives on an allocated digitizer.
Admitted onAllocated(Call call, int32_t type, bool nullResult, int32_t exact) {
  Admitted a;
  switch (call) {
    case Call::Alloc: a.add(VT_STATUS_WRONG_STATE); break;  // in use
    case Call::AllocDefault:
    case Call::HookFunction: a.add(exact); break;
    case Call::Grab:
      a.success = a.transport = true;  // a failing software trigger's status
      a.add(VT_STATUS_TIMEOUT);
      a.add(VT_STATUS_SLOT_NOT_OPEN);
      a.add(VT_STATUS_BUSY);
      break;
    case Call::GrabWait:
      // Any other wait type is refused for its argument alone, so no timeout or success is
      // admitted for it.
      if (type != VT_GRAB_END) {
        a.add(VT_STATUS_INVALID_ARGUMENT);
        break;
      }
      a.add(VT_STATUS_OK);
      a.add(VT_STATUS_TIMEOUT);
      a.add(VT_STATUS_SLOT_NOT_OPEN);
      break;
    case Call::GrabContinuous:
      a.add(VT_STATUS_OK);
      a.add(VT_STATUS_BUSY);
      a.add(VT_STATUS_ALLOCATION_FAILED);  // its thread not created
      break;
    case Call::Halt: a.add(VT_STATUS_OK); break;
    case Call::Control:
      // The order matters: an unserved type has one answer, and the halt control must succeed, so
      // even a transport status from it fails the run.
      if (!controlServes(type)) {
        a.add(VT_STATUS_INVALID_ARGUMENT);
      } else if (type == VT_CTL_HALT) {
        a.add(VT_STATUS_OK);
      } else {
        a.success = a.transport = true;
        a.add(VT_STATUS_INVALID_ARGUMENT);  // a value outside the row's
        a.add(VT_STATUS_UNSUPPORTED);
        a.add(VT_STATUS_SLOT_NOT_OPEN);
        if (isRestartingControl(type)) {
          a.add(VT_STATUS_BUSY);
          a.add(VT_STATUS_ALLOCATION_FAILED);  // the acquisition thread not created
        }
      }
      break;
    case Call::Inquire:
      // A null result is judged like an unserved type, even where the type itself is served.
      if (!inquireServes(type) || nullResult) {
        a.add(VT_STATUS_INVALID_ARGUMENT);
      } else {
        a.success = a.transport = true;
        a.add(VT_STATUS_INVALID_ARGUMENT);
        a.add(VT_STATUS_UNSUPPORTED);  // a camera text outside the known ones
        a.add(VT_STATUS_SLOT_NOT_OPEN);
      }
      break;
  }
  return a;
}

// What an allocation on a free digitizer, or the application defaults, give.
Admitted allocation() {
  Admitted a;
  a.success = a.transport = true;
  a.add(VT_STATUS_INVALID_ARGUMENT);  // an unreadable pixel format
  a.add(VT_STATUS_UNSUPPORTED);
  a.add(VT_STATUS_SLOT_NOT_OPEN);     // the stream did not start
  a.add(VT_STATUS_NOT_INITIALISED);   // a transport layer that did not open
  a.add(VT_STATUS_ALLOCATION_FAILED);
  return a;
}

}  // namespace

Admitted admitted(Call call, Knowledge knowledge, int32_t type, bool nullResult, int32_t exact) {
  Admitted a;
  // Answered before the knowledge is looked at, so it plays no part here; a caller that races for
  // digitizer 0 adds the wrong-state code itself.
  if (call == Call::AllocDefault) return allocation();
  switch (knowledge) {
    case Knowledge::OutOfRange:
      a.add(VT_STATUS_INVALID_ARGUMENT);
      a.add(VT_STATUS_NOT_INITIALISED);
      return a;
    case Knowledge::Free:
      if (call == Call::Alloc) return allocation();
      a.add(VT_STATUS_WRONG_STATE);
      a.add(VT_STATUS_NOT_INITIALISED);
      return a;
    case Knowledge::Allocated: return onAllocated(call, type, nullResult, exact);
    case Knowledge::Unknown:
      a = call == Call::Alloc ? allocation() : onAllocated(call, type, nullResult, exact);
      // The longest lists here, an allocation or a restarting control, hold five codes; these two
      // make seven of the ten places. A code listed twice does no harm.
      a.add(VT_STATUS_WRONG_STATE);
      a.add(VT_STATUS_NOT_INITIALISED);
      return a;
  }
  return a;
}

bool admits(const Admitted& admitted, int32_t status) {
  if (status >= 0 && admitted.success) return true;
  if (admitted.transport) {
    if (status <= -1001 && status >= -1017) return true;
    // With base -1300 and count 8 this takes -1300 down to -1307; -1308 is refused.
    if (status <= kInjectedBase && status > kInjectedBase - kInjectedCount) return true;
  }
  for (int i = 0; i < admitted.count; ++i) {
    if (admitted.codes[i] == status) return true;
  }
  return false;
}

std::string describe(const Admitted& admitted) {
  std::string text;
  if (admitted.success) text += "any of 0 and above, ";
  if (admitted.transport) text += "a transport status, ";
  for (int i = 0; i < admitted.count; ++i) text += std::to_string(admitted.codes[i]) + ", ";
  // Cuts the ", " that each part leaves at the end; an empty set stays an empty text.
  if (!text.empty()) text.resize(text.size() - 2);
  return text;
}

}  // namespace vortane::stress
