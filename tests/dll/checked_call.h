// Calls a __stdcall function through a given prototype and measures how far
// the stack pointer moved across the call. A __stdcall function removes its
// own arguments, so the move is 0 exactly when the function and the prototype
// agree on the arguments' size; a mismatch would otherwise go unnoticed until
// the caller's frame is corrupted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "vortane/vortane.h"

namespace vortane::testing {

struct CheckedCall {
  int32_t result;       // EAX after the call; meaningless for void functions
  int32_t stackChange;  // ESP after the call minus ESP before it, in bytes
};

// Pushes `count` words, the first at the lowest address, calls `function`
// and reports the stack pointer's change.
int32_t callWithWords(const void* function, const uint32_t* words, uint32_t count, int32_t* stackChange);

template <class T>
constexpr std::size_t wordsOf() {
  return (sizeof(T) + 3) / 4;
}

// The call as the prototype `R(A...)` makes it: each argument in stack
// words, in order, low word first.
template <class R, class... A>
CheckedCall callChecked(R(VT_CALL* function)(A...), std::type_identity_t<A>... args) {
  constexpr std::size_t kWords = (std::size_t{0} + ... + wordsOf<A>());
  uint32_t words[kWords > 0 ? kWords : 1] = {};
  std::size_t at = 0;
  ((std::memcpy(&words[at], &args, sizeof(A)), at += wordsOf<A>()), ...);
  CheckedCall call{};
  call.result = callWithWords(reinterpret_cast<const void*>(function), words, kWords, &call.stackChange);
  return call;
}

}  // namespace vortane::testing
