// Armed faults and the call log.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "camera_session.h"

namespace sim_test {
namespace {

std::vector<TsimCall> callsOf(const char* function) {
  std::vector<TsimCall> calls;
  // Index 0 is the oldest entry kept, so the result is in call order.
  for (uint32_t i = 0; i < TsimLogCount(); ++i) {
    TsimCall call{};
    EXPECT_EQ(TsimLogEntry(i, &call), 0);
    if (std::strcmp(call.function, function) == 0) calls.push_back(call);
  }
  return calls;
}

class FaultsAndLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TsimReset();
    ASSERT_NO_FATAL_FAILURE(camera.open());
    // Opening the session logs calls of its own; clearing them lets the tests count exactly the
    // calls they make.
    TsimLogClear();
  }
  CameraSession camera;
};

TEST_F(FaultsAndLogTest, TheNthCallOfAFeatureFailsAndDoesNothing) {
  // The fault counts matching calls from the moment it is armed: writing 1 is the first, 0x114 is
  // skipped, writing 2 is the second and gets -1234, and writing 3 finds the fault spent.
  ASSERT_EQ(TsimFailCall("RegSetData", 0x110, 2, -1234), 0);
  EXPECT_EQ(camera.setInteger(0x110, 1), 0);
  EXPECT_EQ(camera.setInteger(0x114, 7), 0) << "another feature does not count";
  EXPECT_EQ(camera.setInteger(0x110, 2), -1234);
  int32_t value = 0;
  ASSERT_EQ(camera.getInteger(0x110, value), 0);
  EXPECT_EQ(value, 1) << "the failed write changed nothing";
  EXPECT_EQ(camera.setInteger(0x110, 3), 0) << "a fault fires once";

  ASSERT_EQ(TsimFailCall("RegGetData", TSIM_ANY_FEATURE, 1, -77), 0);
  EXPECT_EQ(camera.getInteger(0x10c, value), -77);
  EXPECT_EQ(camera.getInteger(0x10c, value), 0);
}

TEST_F(FaultsAndLogTest, SeveralFaultsCountIndependentlyAndClearTogether) {
  ASSERT_EQ(TsimFailCall("DevGetPort", 0, 1, -5), 0);
  // Both faults count the same calls, including those another fault answers: the first call gets
  // -5, the second goes through, and the third gets 7.
  ASSERT_EQ(TsimFailCall("DevGetPort", 0, 3, 7), 0);
  uint32_t port = 0;
  EXPECT_EQ(DevGetPort(camera.device, &port), -5);
  EXPECT_EQ(DevGetPort(camera.device, &port), 0);
  // The first successful call filled `port`; zeroing it shows whether the faulted call writes it.
  port = 0;
  EXPECT_EQ(DevGetPort(camera.device, &port), 7) << "a positive status is answered too";
  EXPECT_EQ(port, 0u) << "without doing anything";

  ASSERT_EQ(TsimFailCall("TLGetNumInterfaces", 0, 1, -9), 0);
  // The fault armed above has not fired yet, so the call below succeeds only if clearing disarms
  // it.
  TsimClearFaults();
  uint32_t count = 0;
  EXPECT_EQ(TLGetNumInterfaces(camera.transport, &count), 0);

  EXPECT_EQ(TsimFailCall("TLFrobnicate", 0, 1, -1), -1);
  EXPECT_EQ(TsimFailCall("RegGetData", 0, 0, -1), -1) << "nth counts from 1";
  EXPECT_EQ(TsimFailCall(nullptr, 0, 1, -1), -1);
}

TEST_F(FaultsAndLogTest, AFaultOnEventGetDataDoesNotConsumeTheFrame) {
  // In software trigger mode the one trigger below asks for one frame. If the faulted wait had
  // taken it, the second wait would have nothing to fetch and would time out.
  ASSERT_NO_FATAL_FAILURE(camera.setTrigger("Software"));
  StreamSession stream(camera);
  ASSERT_NO_FATAL_FAILURE(stream.open(1, 640 * 480));
  ASSERT_NO_FATAL_FAILURE(stream.start());
  ASSERT_EQ(camera.execute(kFeatureSoftwareTrigger, 1), 0);
  ASSERT_EQ(TsimFailCall("EventGetData", 0, 1, -1010), 0);
  transport_abi::NewBufferEvent event{};
  EXPECT_EQ(stream.next(event), -1010);
  EXPECT_EQ(stream.next(event), 0);
  ASSERT_NO_FATAL_FAILURE(stream.stop());
}

TEST_F(FaultsAndLogTest, TheLogRecordsArgumentsAndResults) {
  char selector[100] = "Red";
  const int32_t type = transport_abi::kTypeString;
  // The size is that of the whole array, so the log should hold all 100 bytes, including the zeros
  // after "Red".
  const uint32_t size = sizeof selector;
  ASSERT_EQ(RegSetData(camera.features, 0x31c, transport_abi::kKindString, &type, selector, &size), 0);
  int32_t value = 0;
  uint32_t valueSize = 4;
  // The identifier is unknown, so the call fails, and it must still leave a log entry with its
  // negative status.
  EXPECT_LT(RegGetData(camera.features, 0x999, 0, nullptr, &value, &valueSize), 0);

  const std::vector<TsimCall> writes = callsOf("RegSetData");
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].camera, 0);
  EXPECT_EQ(writes[0].handle, camera.features);
  EXPECT_EQ(writes[0].featureId, 0x31cu);
  EXPECT_EQ(writes[0].kind, 1);
  EXPECT_EQ(writes[0].dataType, 1);
  EXPECT_EQ(writes[0].size, 100u);
  EXPECT_EQ(writes[0].valueLength, 100u);
  EXPECT_EQ(std::memcmp(writes[0].value, selector, 100), 0);
  EXPECT_EQ(writes[0].status, 0);
  const std::vector<TsimCall> reads = callsOf("RegGetData");
  ASSERT_EQ(reads.size(), 1u);
  // The read passed a null type pointer, which the log shows as -1.
  EXPECT_EQ(reads[0].dataType, -1);
  EXPECT_LT(reads[0].status, 0);
  // Two calls can fall within the same microsecond, so equal times are accepted.
  EXPECT_LE(writes[0].timeUs, reads[0].timeUs);

  // Waits are logged too, with their time-out.
  StreamSession stream(camera);
  ASSERT_NO_FATAL_FAILURE(stream.open(1, 16));
  transport_abi::NewBufferEvent event{};
  // Acquisition was not started, so no frame can arrive and the wait ends after 1 ms with the
  // time-out status -8.
  EXPECT_EQ(stream.next(event, 1), -8);
  const std::vector<TsimCall> waits = callsOf("EventGetData");
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_EQ(waits[0].status, -8);
  EXPECT_EQ(waits[0].size, 8u);
  uint64_t timeout = 0;
  ASSERT_EQ(waits[0].valueLength, 8u);
  // For a wait the logged value is the 64-bit time-out; memcpy reads it out of the byte array
  // without relying on alignment.
  std::memcpy(&timeout, waits[0].value, sizeof timeout);
  EXPECT_EQ(timeout, 1u);
  const std::vector<TsimCall> opens = callsOf("IFOpenDevice");
  EXPECT_TRUE(opens.empty()) << "cleared after the open";
}

TEST_F(FaultsAndLogTest, TheLogKeepsTheMostRecentCalls) {
  constexpr uint32_t kCapacity = 65536;
  // The second argument is logged as the entry's `kind`, so passing i numbers the calls. Of the
  // 65546 calls, 0 to 9 are pushed out, which leaves 10 in entry 0 and 65545 in the last.
  for (uint32_t i = 0; i < kCapacity + 10; ++i) TLUpdateInterfaceList(camera.transport, i);
  ASSERT_EQ(TsimLogCount(), kCapacity);
  TsimCall call{};
  ASSERT_EQ(TsimLogEntry(0, &call), 0);
  EXPECT_EQ(call.kind, 10) << "the oldest kept is the eleventh";
  ASSERT_EQ(TsimLogEntry(kCapacity - 1, &call), 0);
  EXPECT_EQ(call.kind, static_cast<int32_t>(kCapacity + 9));
  EXPECT_EQ(TsimLogEntry(kCapacity, &call), -1);
  TsimLogClear();
  EXPECT_EQ(TsimLogCount(), 0u);
}

}  // namespace
}  // namespace sim_test
