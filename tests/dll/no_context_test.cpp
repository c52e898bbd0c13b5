// VORTANE.dll as an application loads it, before anything is allocated: every
// export is there under its plain name, removes exactly its arguments, and
// answers as it must while no application context exists. IMappAllocDefault
// and IMdigAlloc are not called: they would create the context.
#include <windows.h>

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "checked_call.h"
#include "export_prototypes.h"
#include "imaging_sim/control.h"
#include "vortane/vortane.h"

namespace vortane::testing {
namespace {

int32_t VT_CALL unusedHook(int32_t, int32_t, void*) { return 0; }

class NoContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vortane_ = LoadLibraryA("VORTANE.dll");
    ASSERT_NE(vortane_, nullptr) << "LoadLibrary failed, error " << GetLastError();
    imaging_ = GetModuleHandleA("MIL.dll");
    ASSERT_NE(imaging_, nullptr) << "VORTANE.dll did not bring MIL.dll in";
    imagingControl<decltype(&IsimReset)>("IsimReset")();
  }

  // Calls export `name` through the prototype Fn, and fails the test unless
  // it exists and leaves the stack balanced.
  template <class Fn, class... A>
  int32_t call(const char* name, A... args) {
    const Fn function = exportOf<Fn>(vortane_, name);
    if (function == nullptr) {
      ADD_FAILURE() << name << " is not exported";
      return 0;
    }
    const CheckedCall checked = callChecked(function, args...);
    EXPECT_EQ(checked.stackChange, 0) << name << " did not remove exactly its arguments";
    return checked.result;
  }

  // A control function of the stand-in imaging library; they are cdecl.
  template <class Fn>
  Fn imagingControl(const char* name) {
    const Fn function = exportOf<Fn>(imaging_, name);
    EXPECT_NE(function, nullptr) << "MIL.dll has no " << name;
    return function;
  }

  uint32_t imagingCalls() { return imagingControl<decltype(&IsimLogCount)>("IsimLogCount")(); }

  HMODULE vortane_ = nullptr;
  HMODULE imaging_ = nullptr;
};

TEST_F(NoContextTest, DigitizerCallsAnswerNotInitialised) {
  // No context comes before the digitizer number's range check.
  for (int32_t digitizer : {0, 1, 63, 64, -1, std::numeric_limits<int32_t>::min()}) {
    SCOPED_TRACE(digitizer);
    int32_t inquired = 0x5A5A5A5A;
    int userData = 0;
    EXPECT_EQ(call<DigGrabFn>("IMdigGrab", digitizer, 7), VT_STATUS_NOT_INITIALISED);
    EXPECT_EQ(call<DigGrabWaitFn>("IMdigGrabWait", digitizer, VT_GRAB_END), VT_STATUS_NOT_INITIALISED);
    EXPECT_EQ(call<DigGrabContinuousFn>("IMdigGrabContinuous", digitizer, 7), VT_STATUS_NOT_INITIALISED);
    EXPECT_EQ(call<DigHaltFn>("IMdigHalt", digitizer), VT_STATUS_NOT_INITIALISED);
    EXPECT_EQ(call<DigControlFn>("IMdigControl", digitizer, VT_CTL_GRAB_TIMEOUT, 1234.5), VT_STATUS_NOT_INITIALISED);
    EXPECT_EQ(call<DigInquireFn>("IMdigInquire", digitizer, VT_INQ_WIDTH, &inquired), VT_STATUS_NOT_INITIALISED);
    EXPECT_EQ(inquired, 0x5A5A5A5A) << "IMdigInquire wrote a result";
    EXPECT_EQ(call<DigHookFunctionFn>("IMdigHookFunction", digitizer, VT_HOOK_GRAB_START, unusedHook, &userData),
              VT_STATUS_NOT_INITIALISED);
  }
  EXPECT_EQ(imagingCalls(), 0u);
}

TEST_F(NoContextTest, FreeCallsDoNothing) {
  call<DigFreeFn>("IMdigFree", 0);
  call<DigFreeFn>("IMdigFree", 64);
  call<AppFreeDefaultFn>("IMappFreeDefault", 1, 2, 3, 0, 4);
  EXPECT_EQ(imagingCalls(), 0u);
  EXPECT_EQ(imagingControl<decltype(&IsimLiveObjects)>("IsimLiveObjects")(-1), 0);
  // Still no context.
  EXPECT_EQ(call<DigGrabFn>("IMdigGrab", 0, 0), VT_STATUS_NOT_INITIALISED);
}

struct HookInfoCase {
  int32_t eventId;
  int64_t infoType;
  bool withVariable;
};

TEST_F(NoContextTest, MdigGetHookInfoReachesTheImagingLibraryUnchanged) {
  const HookInfoCase cases[] = {
      {0x1234, 0x0123456789ABCDEFll, true},
      {-1, std::numeric_limits<int64_t>::min(), false},
      {0, 0x4000000, true},
  };
  const auto logEntry = imagingControl<decltype(&IsimLogEntry)>("IsimLogEntry");
  uint32_t logged = 0;
  for (const HookInfoCase& c : cases) {
    SCOPED_TRACE(c.eventId);
    int32_t variable = 0;
    void* userVariable = c.withVariable ? &variable : nullptr;
    EXPECT_EQ(call<GetHookInfoFn>("MdigGetHookInfo", c.eventId, c.infoType, userVariable), ISIM_HOOK_INFO_ANSWER);
    if (c.withVariable) {
      EXPECT_EQ(variable, ISIM_HOOK_INFO_ANSWER);
    }

    ASSERT_EQ(imagingCalls(), ++logged);
    IsimCall entry{};
    ASSERT_EQ(logEntry(logged - 1, &entry), 0);
    EXPECT_EQ(entry.ordinal, 1507);
    EXPECT_EQ(entry.args[0], c.eventId);
    EXPECT_EQ(entry.wide, c.infoType);
    EXPECT_EQ(entry.pointer, reinterpret_cast<uintptr_t>(userVariable));
  }
}

}  // namespace
}  // namespace vortane::testing
