// Test fixture for tests that drive the library through its exports against
// the two stand-ins: a fresh simulated camera set and imaging library for
// each test, an imaging-library application and system to allocate
// digitizers on, and checks that nothing is left behind.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "api/app_context.h"
#include "imaging_sim/control.h"
#include "platform/abi/imaging_abi.h"
#include "platform/kernel.h"
#include "transport_sim/control.h"
#include "vortane/vortane.h"

namespace vortane::testing {

class StandInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TsimReset();
    IsimReset();
    ImgAllocApplication(0, &application_);
    ImgAllocSystem("M_DEFAULT", VT_DEFAULT, 0, &system_);
    ASSERT_NE(system_, 0);
  }

  void TearDown() override {
    destroyContext();
    ImgFreeSystem(system_);
    ImgFreeApplication(application_);
    EXPECT_EQ(TsimLiveHandles(-1), 0) << "transport handles left open";
    EXPECT_EQ(IsimLiveObjects(-1), 0) << "imaging-library objects left allocated";
  }

  // Releases every digitizer and the context, as the application's
  // IMappFreeDefault with no ids does.
  static void destroyContext() { IMappFreeDefault(0, 0, 0, 0, 0); }

  static AppContext& context() { return *gAppContext.load(); }
  static DigitizerSlot& digitizer(int32_t id) { return context().digitizerForTesting(id); }

  // Replaces the default camera with cameras of the given pixel formats.
  static void useCameras(const std::vector<std::string>& formats, int32_t width = 64, int32_t height = 48,
                         double fps = 500.0) {
    TsimClearCameras();
    for (const std::string& format : formats) TsimAddCamera(format.c_str(), width, height, fps);
  }

  // Waits until `count` streams have registered their new-buffer event: an
  // acquisition thread opens its stream after the camera has opened.
  static void waitForStreams(int32_t count) {
    for (int i = 0; i < 5000 && TsimLiveHandles(TSIM_HANDLE_EVENT) != count; ++i) platform::sleepMs(1);
    ASSERT_EQ(TsimLiveHandles(TSIM_HANDLE_EVENT), count);
  }

  // Counts calls of a transport function in the call log.
  static int countCalls(const char* function) {
    int count = 0;
    TsimCall call{};
    for (uint32_t i = 0; i < TsimLogCount(); ++i) {
      if (TsimLogEntry(i, &call) == 0 && std::string(call.function) == function) ++count;
    }
    return count;
  }

  // Counts the transport calls in the call log that no acquisition thread's
  // streaming makes: a camera that streams waits for, reads and queues its
  // buffers all the time, whatever the application does.
  static int countCallsBesideStreaming() {
    int count = 0;
    TsimCall call{};
    for (uint32_t i = 0; i < TsimLogCount(); ++i) {
      if (TsimLogEntry(i, &call) != 0) continue;
      const std::string function = call.function;
      if (function != "EventGetData" && function != "DSGetBufferInfo" && function != "DSQueueBuffer") ++count;
    }
    return count;
  }

  int32_t application_ = 0;
  int32_t system_ = 0;
};

}  // namespace vortane::testing
