// The prototypes of VORTANE.dll's exports as the binary interface fixes
// them, independent of the public header, which must agree with them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <type_traits>

#include "vortane/vortane.h"

namespace vortane::testing {

using HookCallback = int32_t(VT_CALL*)(int32_t hookType, int32_t digitizerId, void* userData);

using AppAllocDefaultFn = int32_t(VT_CALL*)(int32_t, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*);
using AppFreeDefaultFn = void(VT_CALL*)(int32_t, int32_t, int32_t, int32_t, int32_t);
using DigAllocFn = int32_t(VT_CALL*)(int32_t, int32_t, int32_t, int32_t, int32_t*);
using DigFreeFn = void(VT_CALL*)(int32_t);
using DigGrabFn = int32_t(VT_CALL*)(int32_t, int32_t);
using DigGrabWaitFn = int32_t(VT_CALL*)(int32_t, int32_t);
using DigGrabContinuousFn = int32_t(VT_CALL*)(int32_t, int32_t);
using DigHaltFn = int32_t(VT_CALL*)(int32_t);
using DigControlFn = int32_t(VT_CALL*)(int32_t, int32_t, double);
using DigInquireFn = int32_t(VT_CALL*)(int32_t, int32_t, void*);
using DigHookFunctionFn = int32_t(VT_CALL*)(int32_t, int32_t, HookCallback, void*);
using GetHookInfoFn = int32_t(VT_CALL*)(int32_t, int64_t, void*);

// These checks run at compile time and call nothing. std::is_same_v allows no conversions, so a
// changed return type, parameter width or pointer type in the public header stops the build of
// every source that includes this one.
static_assert(std::is_same_v<decltype(&IMappAllocDefault), AppAllocDefaultFn>);
static_assert(std::is_same_v<decltype(&IMappFreeDefault), AppFreeDefaultFn>);
static_assert(std::is_same_v<decltype(&IMdigAlloc), DigAllocFn>);
static_assert(std::is_same_v<decltype(&IMdigFree), DigFreeFn>);
static_assert(std::is_same_v<decltype(&IMdigGrab), DigGrabFn>);
static_assert(std::is_same_v<decltype(&IMdigGrabWait), DigGrabWaitFn>);
static_assert(std::is_same_v<decltype(&IMdigGrabContinuous), DigGrabContinuousFn>);
static_assert(std::is_same_v<decltype(&IMdigHalt), DigHaltFn>);
// The double takes two stack words, so by the count in wordsOf this call passes 1 + 1 + 2 = 4
// words, 16 bytes.
static_assert(std::is_same_v<decltype(&IMdigControl), DigControlFn>);
static_assert(std::is_same_v<decltype(&IMdigInquire), DigInquireFn>);
// HookCallback is spelled out above rather than taken from the header, so this line also pins the
// callback's own signature.
static_assert(std::is_same_v<decltype(&IMdigHookFunction), DigHookFunctionFn>);
// The 64-bit middle parameter takes two words; narrowing it would shift the pointer after it.
static_assert(std::is_same_v<decltype(&MdigGetHookInfo), GetHookInfoFn>);

// An export of a loaded library by name, as the prototype `Fn`; null when
// there is none.
template <class Fn>
Fn exportOf(HMODULE module, const char* name) {
  // GetProcAddress returns a generic function pointer, and the step through void* avoids a
  // function-type cast warning. Nothing here compares `Fn` with the real export: a wrong argument
  // size shows only in the stackChange of callChecked. The pointer is valid only while the module
  // stays loaded.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace vortane::testing
