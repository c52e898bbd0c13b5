// The stack check itself: a call through a prototype that does not match
// the function must show, or a wrong export would pass silently.
#include <windows.h>

#include <gtest/gtest.h>

#include "checked_call.h"
#include "export_prototypes.h"
#include "vortane/vortane.h"

namespace vortane::testing {
namespace {

// A word, two words of a double and two of a 64-bit integer, in that order.
int32_t VT_CALL difference(int32_t a, double b, int64_t c) {
  return a - static_cast<int32_t>(b) - static_cast<int32_t>(c >> 32);
}

extern "C" int32_t __cdecl callerCleans(int32_t a, int32_t b) { return a + b; }

TEST(CheckedCallTest, MatchingPrototypeIsBalancedAndPassesArgumentsInOrder) {
  const CheckedCall call = callChecked(difference, 100, 30.75, int64_t{5} << 32);
  EXPECT_EQ(call.stackChange, 0);
  EXPECT_EQ(call.result, 65);
}

TEST(CheckedCallTest, CdeclFunctionThroughAStdcallPrototypeIsCaught) {
  const auto wrong = reinterpret_cast<int32_t(VT_CALL*)(int32_t, int32_t)>(reinterpret_cast<void*>(callerCleans));
  const CheckedCall call = callChecked(wrong, 2, 3);
  EXPECT_EQ(call.result, 5);
  EXPECT_EQ(call.stackChange, -8);
}

TEST(CheckedCallTest, ExportThroughAPrototypeWithAnExtraArgumentIsCaught) {
  HMODULE vortane = LoadLibraryA("VORTANE.dll");
  ASSERT_NE(vortane, nullptr);
  // IMdigHalt takes one argument and removes 4 bytes; this prototype pushes 8.
  using WrongHaltFn = int32_t(VT_CALL*)(int32_t, int32_t);
  const auto halt = exportOf<WrongHaltFn>(vortane, "IMdigHalt");
  ASSERT_NE(halt, nullptr);
  const CheckedCall call = callChecked(halt, 0, 0);
  EXPECT_EQ(call.result, VT_STATUS_NOT_INITIALISED);
  EXPECT_EQ(call.stackChange, -4);
}

}  // namespace
}  // namespace vortane::testing
