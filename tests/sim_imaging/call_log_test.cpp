// The call log: every ordinal with its arguments, and the ring's bounds.
#include <cstring>

#include "imaging_fixture.h"

namespace imaging_test {
namespace {

using CallLogTest = ImagingTest;

// A missing entry is reported as a failure but still returns a zeroed call, so the caller's
// comparisons go on and show what else differs.
IsimCall entry(uint32_t index) {
  IsimCall call{};
  EXPECT_EQ(IsimLogEntry(index, &call), 0) << "entry " << index;
  return call;
}

// The expected shape of one logged call.
struct Logged {
  int32_t ordinal;
  // Only the leading arguments need listing; the rest are expected to be 0.
  std::vector<int32_t> args;
  int64_t wide = 0;
  double value = 0.0;
  const char* text = "";
  // Compared as a number only, so it may be the address of an out-argument or of pixel data; 0
  // stands for a null pointer.
  uintptr_t pointer = 0;
  int32_t result = 0;
};

void expectLogged(uint32_t index, const Logged& expected) {
  const IsimCall call = entry(index);
  SCOPED_TRACE(testing::Message() << "entry " << index << " ordinal " << expected.ordinal);
  EXPECT_EQ(call.ordinal, expected.ordinal);
  // Walks the whole argument array of the log entry, so a stray value in a slot the call does not
  // use is caught too.
  for (size_t i = 0; i < std::size(call.args); ++i) {
    EXPECT_EQ(call.args[i], i < expected.args.size() ? expected.args[i] : 0) << "argument " << i;
  }
  EXPECT_EQ(call.wide, expected.wide);
  EXPECT_EQ(call.value, expected.value);
  EXPECT_STREQ(call.text, expected.text);
  EXPECT_EQ(call.pointer, expected.pointer);
  EXPECT_EQ(call.result, expected.result);
}

uintptr_t address(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

TEST_F(CallLogTest, EveryOrdinalIsLoggedWithItsArguments) {
  // Drops what SetUp's own allocations logged; otherwise the indices below would not start at the
  // first call of this test.
  IsimLogClear();
  int32_t display = 0;
  int32_t mono = 0;
  int32_t colour = 0;
  const uint8_t data[12] = {};
  // Wider than 32 bits on purpose: a log that cut the attribute to its low half would show
  // 0x56780034.
  constexpr int64_t kWideAttribute = 0x1234'5678'0034;
  ImgAllocDisplay(system, 7, "M_DEFAULT", imaging_abi::kDefault, &display);
  ImgAllocBuffer2d(system, 4, 3, 16, kWideAttribute, &mono);
  ImgAllocBufferColor(system, 3, 2, 2, 8, imaging_abi::kAttributeColorImage, &colour);
  ImgSetBufferSetting(mono, imaging_abi::kSettingMaximum, 1024.5);
  ImgFillBuffer(mono, -0.25);
  ImgSelectDisplay(display, colour);
  ImgPut2d(mono, 1, 2, 3, 4, data);
  // The block overhangs the buffer, yet the log must hold -1 and -2 as passed, not the clipped
  // position.
  ImgPutColor2d(colour, imaging_abi::kFormatPackedRgb, imaging_abi::kAllBands, -1, -2, 2, 2, data);
  ImgCopyBuffer(mono, colour);
  ImgFreeBuffer(mono);
  ImgFreeDisplay(display);
  ImgFreeSystem(system);
  ImgFreeApplication(application);
  const int32_t newApplication = ImgAllocApplication(-3, nullptr);

  // Built after the calls because it uses the identifiers they wrote, and in call order because
  // entries are compared by index. The pixel format and the setting number are expected in the
  // wide field, not among the arguments. System allocation and hook info have tests of their own
  // below.
  const Logged kExpected[] = {
      {1642, {system, 7, imaging_abi::kDefault}, 0, 0.0, "M_DEFAULT", address(&display), display},
      {109, {system, 4, 3, 16}, kWideAttribute, 0.0, "", address(&mono), mono},
      {110, {system, 3, 2, 2, 8}, imaging_abi::kAttributeColorImage, 0.0, "", address(&colour), colour},
      {800, {mono}, imaging_abi::kSettingMaximum, 1024.5},
      {114, {mono}, 0, -0.25},
      {157, {display, colour}},
      {132, {mono, 1, 2, 3, 4}, 0, 0.0, "", address(data)},
      {927, {colour, -1, -1, -2, 2, 2}, imaging_abi::kFormatPackedRgb, 0.0, "", address(data)},
      {116, {mono, colour}},
      {123, {mono}},
      {152, {display}},
      {275, {system}},
      {102, {application}},
      {1648, {-3}, 0, 0.0, "", 0, newApplication},
  };
  // Asserted first, so that a missing or extra call stops the test before every later index is
  // compared with the wrong row.
  ASSERT_EQ(IsimLogCount(), std::size(kExpected));
  for (uint32_t i = 0; i < std::size(kExpected); ++i) expectLogged(i, kExpected[i]);
  EXPECT_NE(newApplication, 0);
}

TEST_F(CallLogTest, SystemTextIsCut) {
  IsimLogClear();
  int32_t second = 0;
  ImgAllocSystem("a system name far longer than thirty-one bytes", 2, 3, &second);
  // The kept text is 31 characters, which leaves the last of 32 bytes for the terminator.
  expectLogged(0, {1641, {2, 3}, 0, 0.0, "a system name far longer than t", address(&second), second});
  ImgAllocSystem(nullptr, 0, 0, nullptr);
  EXPECT_STREQ(entry(1).text, "");
}

TEST_F(CallLogTest, HookInfoAnswersAndIsForwardedUnchanged) {
  IsimLogClear();
  int32_t variable = 0;
  // The value is 0x76543210000005; cut to 32 bits it would be 0x10000005, so the comparison below
  // proves that all bits were forwarded.
  constexpr int64_t kInfoType = int64_t{0x7654'3210} << 24 | 5;
  EXPECT_EQ(ImgGetHookInfo(0x1234567, kInfoType, &variable), ISIM_HOOK_INFO_ANSWER);
  EXPECT_EQ(variable, ISIM_HOOK_INFO_ANSWER);
  EXPECT_EQ(ImgGetHookInfo(-1, -2, nullptr), ISIM_HOOK_INFO_ANSWER);
  expectLogged(0, {1507, {0x1234567}, kInfoType, 0.0, "", address(&variable), ISIM_HOOK_INFO_ANSWER});
  expectLogged(1, {1507, {-1}, -2, 0.0, "", 0, ISIM_HOOK_INFO_ANSWER});
}

TEST_F(CallLogTest, RingKeepsTheMostRecentCalls) {
  IsimLogClear();
  constexpr uint32_t kCapacity = 65536;
  constexpr uint32_t kExtra = 10;
  // Frees are logged even when they release nothing, which makes them a cheap way to number the
  // calls. Of the 65546 calls, 0 to 9 are overwritten, so index 0 holds 10 and the last index
  // 65545.
  for (uint32_t i = 0; i < kCapacity + kExtra; ++i) ImgFreeBuffer(int32_t(i));
  ASSERT_EQ(IsimLogCount(), kCapacity);
  EXPECT_EQ(entry(0).args[0], int32_t(kExtra)) << "the oldest kept";
  EXPECT_EQ(entry(kCapacity - 1).args[0], int32_t(kCapacity + kExtra - 1));
  IsimCall call{};
  // One past the last index fails, and so does a valid index with a null destination.
  EXPECT_EQ(IsimLogEntry(kCapacity, &call), -1);
  EXPECT_EQ(IsimLogEntry(0, nullptr), -1);
  IsimLogClear();
  EXPECT_EQ(IsimLogCount(), 0u);
  EXPECT_EQ(IsimLogEntry(0, &call), -1);
}

}  // namespace
}  // namespace imaging_test
