// Features as a simulated camera holds them: kinds, defaults, raw texts,
// access, commands, and many threads on one feature handle.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "camera_session.h"

namespace sim_test {
namespace {

class FeaturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes before the open so that the session attaches to a fresh default camera and
    // not to one a previous test changed.
    TsimReset();
    ASSERT_NO_FATAL_FAILURE(camera.open());
  }
  CameraSession camera;
};

enum Kind { kInteger, kString, kCommand };
struct FeatureRow {
  uint32_t id;
  Kind kind;
};
// Every feature the system uses, with its kind.
constexpr FeatureRow kFeatureRows[] = {
    {0x000, kInteger}, {0x004, kString},  {0x024, kString},  {0x084, kString},  {0x0a4, kString},  {0x0c4, kString},
    {0x108, kInteger}, {0x10c, kInteger}, {0x110, kInteger}, {0x114, kInteger}, {0x118, kInteger}, {0x11c, kInteger},
    {0x120, kString},  {0x124, kString},  {0x128, kInteger}, {0x154, kCommand}, {0x164, kCommand}, {0x204, kInteger},
    {0x208, kString},  {0x20c, kString},  {0x210, kInteger}, {0x254, kString},  {0x258, kString},  {0x25c, kString},
    {0x260, kInteger}, {0x264, kInteger}, {0x268, kCommand}, {0x300, kInteger}, {0x304, kInteger}, {0x30c, kInteger},
    {0x318, kString},  {0x31c, kString},  {0x320, kInteger}, {0x338, kInteger}, {0x33c, kString},  {0x400, kString},
    {0x404, kCommand}, {0x408, kCommand}, {0x40c, kString},  {0x410, kInteger}, {0x418, kString},  {0x41c, kString},
    {0x420, kInteger}, {0x424, kInteger}, {0x428, kString},  {0x42c, kString},  {0x430, kInteger}, {0x434, kInteger},
};

TEST_F(FeaturesTest, EveryFeatureAnswersByItsKindAndIsReadWriteByDefault) {
  for (const FeatureRow& row : kFeatureRows) {
    SCOPED_TRACE(::testing::Message() << "feature 0x" << std::hex << row.id);
    int32_t access = 0;
    uint32_t size = sizeof access;
    ASSERT_EQ(RegGetData(camera.features, row.id, transport_abi::kKindAccess, nullptr, &access, &size), 0);
    // 3 allows both reading and writing; the access test further down shows that 2 is enough for a
    // write and 1 is not.
    EXPECT_EQ(access, 3);
    EXPECT_EQ(size, 4u);
    int32_t number = 0;
    char text[64];
    // The size is passed by pointer, so each read gets its own variable, set again for every
    // feature.
    uint32_t integerSize = 4, textSize = sizeof text;
    const int32_t asInteger = RegGetData(camera.features, row.id, 0, nullptr, &number, &integerSize);
    const int32_t asString = RegGetData(camera.features, row.id, 1, nullptr, text, &textSize);
    // Comparing the two booleans checks both directions: a read of the matching kind must succeed
    // and any other must fail. A command therefore has to fail both reads.
    EXPECT_EQ(asInteger == 0, row.kind == kInteger);
    EXPECT_EQ(asString == 0, row.kind == kString);
    if (row.kind == kString) {
      EXPECT_GT(std::strlen(text), 0u) << "every text has a default";
    }
  }
  int32_t number = 0;
  uint32_t size = 4;
  EXPECT_LT(RegGetData(camera.features, 0x99c, 0, nullptr, &number, &size), 0) << "unknown identifier";
  EXPECT_LT(camera.setInteger(0x99c, 1), 0);
  EXPECT_LT(camera.setText(0x99c, "x"), 0);
  EXPECT_LT(camera.execute(0x99c, 1), 0);
}

TEST_F(FeaturesTest, DefaultsDescribeAFreeRunningMono8Camera) {
  struct TextDefault {
    uint32_t id;
    const char* text;
  };
  for (const TextDefault& row :
       {TextDefault{0x024, "SIM-K7-0001"}, TextDefault{0x120, "Mono8"}, TextDefault{0x124, "Off"},
        TextDefault{0x208, "Software"}, TextDefault{0x254, "Timed"}, TextDefault{0x400, "UserSet1"}}) {
    EXPECT_EQ(camera.getText(row.id), row.text) << std::hex << row.id;
  }
  int32_t value = -1;
  ASSERT_EQ(camera.getInteger(kFeatureTriggerMode, value), 0);
  EXPECT_EQ(value, 0);
  ASSERT_EQ(camera.getInteger(kFeatureWidth, value), 0);
  EXPECT_EQ(value, 640);
  ASSERT_EQ(camera.getInteger(kFeatureHeight, value), 0);
  EXPECT_EQ(value, 480);
}

// A text longer than the caller's buffer fills it whole, unterminated, and
// answers 0; a shorter one is terminated. Nothing past the buffer is touched.
TEST_F(FeaturesTest, TextsLongerThanTheBufferFillItWithoutTerminator) {
  constexpr uint32_t kBuffer = 100;
  // The lengths sit around the 100-byte limit: 99 just leaves room for a terminator, 100 fills the
  // buffer exactly, and 101 and 1000 are cut to 100.
  for (uint32_t length : {0u, 1u, 99u, 100u, 101u, 1000u}) {
    SCOPED_TRACE(::testing::Message() << "text of " << length << " bytes");
    std::string planted(length, '\0');
    for (uint32_t i = 0; i < length; ++i) planted[i] = static_cast<char>('a' + i % 26);
    ASSERT_EQ(TsimSetText(0, 0x004, planted.data(), length), 0);
    // The 8 extra bytes are guards: filled with '#' and not counted in `size`, they reveal a write
    // past the end.
    char buffer[kBuffer + 8];
    std::memset(buffer, '#', sizeof buffer);
    uint32_t size = kBuffer;
    ASSERT_EQ(RegGetData(camera.features, 0x004, transport_abi::kKindString, nullptr, buffer, &size), 0);
    const uint32_t copied = std::min(length, kBuffer);
    // The string is built from an explicit count because a full buffer has no terminator to stop
    // at.
    EXPECT_EQ(std::string(buffer, copied), planted.substr(0, copied));
    if (length < kBuffer) {
      EXPECT_EQ(buffer[length], '\0');
    }
    EXPECT_EQ(std::string(buffer + kBuffer, 8), std::string(8, '#'));
  }
}

TEST_F(FeaturesTest, StringWritesStoreExactlyTheBytesSent) {
  // As the system writes the balance selector: a 100-byte buffer.
  char selector[100] = "Blue";
  const int32_t type = transport_abi::kTypeString;
  const uint32_t size = sizeof selector;
  ASSERT_EQ(RegSetData(camera.features, 0x31c, transport_abi::kKindString, &type, selector, &size), 0);
  char held[128];
  // The answer is the stored byte count, zeros included, so it is 100 although the text ends after
  // "Blue".
  EXPECT_EQ(TsimGetText(0, 0x31c, held, sizeof held), 100);
  EXPECT_STREQ(held, "Blue");

  ASSERT_EQ(camera.setText(0x208, ""), 0);
  // An empty text is stored like any other, and its length 0 is not an error.
  EXPECT_EQ(TsimGetText(0, 0x208, held, sizeof held), 0);
  ASSERT_EQ(camera.setText(0x208, "software "), 0) << "any text is stored; the camera does not check it";
  EXPECT_EQ(camera.getText(0x208), "software ");
}

TEST_F(FeaturesTest, IntegerWritesAreStoredAndKindsMustMatch) {
  ASSERT_EQ(camera.setInteger(0x110, -123456), 0);
  int32_t value = 0;
  ASSERT_EQ(camera.getInteger(0x110, value), 0);
  EXPECT_EQ(value, -123456);
  ASSERT_EQ(TsimGetInteger(0, 0x110, &value), 0);
  EXPECT_EQ(value, -123456);

  // A write has to name the feature's own kind; the camera does not convert "5" to a number or 2
  // to a text.
  EXPECT_LT(camera.setText(0x110, "5"), 0) << "an integer feature written as a string";
  EXPECT_LT(camera.setInteger(0x208, 2), 0) << "a string feature written as an integer";
  EXPECT_LT(camera.setInteger(0x164, 1), 0) << "a command written as an integer";
  const int32_t type = 6;
  // Two bytes cannot hold a 32-bit integer, so the write is refused although the kind is right.
  const uint32_t shortSize = 2;
  EXPECT_LT(RegSetData(camera.features, 0x110, 0, &type, &value, &shortSize), 0);
  uint32_t size = 4;
  EXPECT_LT(RegGetData(camera.features, 0x164, transport_abi::kKindCommand, nullptr, &value, &size), 0)
      << "commands cannot be read";
}

TEST_F(FeaturesTest, FeaturesWhoseAccessIsNotWritableRefuseWrites) {
  for (int32_t access : {0, 1, 4, -1}) {
    // The control function sets access whatever the current value is, so each round can replace a
    // setting that blocks ordinary writes. Even -1 is kept and reported unchanged.
    ASSERT_EQ(TsimSetAccess(0, 0x128, access), 0);
    int32_t answer = 0;
    uint32_t size = sizeof answer;
    ASSERT_EQ(RegGetData(camera.features, 0x128, transport_abi::kKindAccess, nullptr, &answer, &size), 0);
    EXPECT_EQ(answer, access);
    EXPECT_LT(camera.setInteger(0x128, 2), 0) << "access " << access;
  }
  int32_t value = -1;
  ASSERT_EQ(camera.getInteger(0x128, value), 0) << "reads stay allowed";
  // Each round tried to write 2, so reading 0 shows that none of the four refused writes got
  // through.
  EXPECT_EQ(value, 0);
  ASSERT_EQ(TsimSetAccess(0, 0x128, 2), 0);
  EXPECT_EQ(camera.setInteger(0x128, 2), 0);
  // Access governs commands as well: with 1, executing the software trigger is refused.
  ASSERT_EQ(TsimSetAccess(0, 0x164, 1), 0);
  EXPECT_LT(camera.execute(0x164, 1), 0);
}

TEST_F(FeaturesTest, TheBalanceValueBelongsToTheSelectedColour) {
  // The value in 0x320 is kept per colour named in 0x31c: 120 goes under Red and 80 under Blue,
  // and selecting Red again must bring back 120 instead of the last value written.
  ASSERT_EQ(camera.setText(0x31c, "Red"), 0);
  ASSERT_EQ(camera.setInteger(0x320, 120), 0);
  ASSERT_EQ(camera.setText(0x31c, "Blue"), 0);
  ASSERT_EQ(camera.setInteger(0x320, 80), 0);
  // This time "Red" is sent as 100 zero-padded bytes, where the first selection sent 3. Both must
  // pick the same colour, so the selector has to be compared up to its first zero and not by its
  // stored length.
  char red[100] = "Red";
  const int32_t type = transport_abi::kTypeString;
  const uint32_t size = sizeof red;
  ASSERT_EQ(RegSetData(camera.features, 0x31c, transport_abi::kKindString, &type, red, &size), 0);
  int32_t value = 0;
  ASSERT_EQ(camera.getInteger(0x320, value), 0);
  EXPECT_EQ(value, 120);
}

TEST_F(FeaturesTest, CommandsAreAcceptedAndTheAcquisitionCommandTakesOnlyZeroOrOne) {
  for (uint32_t id : {0x268u, 0x404u, 0x408u, 0x164u}) EXPECT_EQ(camera.execute(id, 1), 0) << std::hex << id;
  // This command takes 0 as well as 1; the acquisition command below also takes both but refuses
  // 2.
  EXPECT_EQ(camera.execute(0x268, 0), 0);
  EXPECT_EQ(camera.execute(0x154, 1), 0);
  EXPECT_EQ(camera.execute(0x154, 0), 0);
  EXPECT_LT(camera.execute(0x154, 2), 0);
}

TEST_F(FeaturesTest, ManyThreadsOnOneFeatureHandle) {
  StreamSession stream(camera);
  // One Mono8 frame of 640 by 480 needs 307200 bytes, so each buffer holds a whole frame.
  ASSERT_NO_FATAL_FAILURE(stream.open(2, 640 * 480));
  // In software trigger mode frames come from the workers' triggers alone, which is what makes the
  // bound on `produced` at the end hold.
  ASSERT_NO_FATAL_FAILURE(camera.setTrigger("Software"));
  ASSERT_NO_FATAL_FAILURE(stream.start());
  std::atomic<bool> done{false};
  std::thread consumer([&] {
    transport_abi::NewBufferEvent event{};
    while (!done.load()) {
      // With two buffers, each one has to be queued again at once or the stream would run out. The
      // 5 ms time-out lets the loop notice `done` soon after the last frame.
      if (stream.next(event, 5) == 0) DSQueueBuffer(stream.stream, event.buffer);
    }
  });
  constexpr int kThreads = 4;
  constexpr int kRounds = 300;
  // Each worker writes an integer feature that no other worker touches, so a read must return that
  // worker's own last write.
  const uint32_t own[kThreads] = {0x300, 0x304, 0x30c, 0x338};
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is captured by value because the loop goes on changing it; what is captured by reference
    // outlives the joins below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        // With 300 rounds the ranges do not overlap, for example thread 2 writes 2000 to 2299, so
        // a value leaking over from another thread's feature is recognised.
        if (camera.setInteger(own[t], t * 1000 + i) != 0) ++mismatches;
        int32_t value = -1;
        if (camera.getInteger(own[t], value) != 0 || value != t * 1000 + i) ++mismatches;
        if (camera.execute(kFeatureSoftwareTrigger, 1) != 0) ++mismatches;
        if (camera.getText(0x120) != "Mono8") ++mismatches;
        // All workers write this feature at once, so its final text depends on timing and only the
        // status is checked.
        if (camera.setText(0x258, t % 2 ? "StrobeOut" : "StrobeSoftware") != 0) ++mismatches;
      }
    });
  }
  // The workers finish before `done` is set, so buffers are still being returned while triggers
  // fire. The consumer is joined before the stream is stopped, so no wait is pending by then.
  for (std::thread& thread : threads) thread.join();
  done = true;
  consumer.join();
  EXPECT_EQ(mismatches.load(), 0);
  ASSERT_NO_FATAL_FAILURE(stream.stop());
  // 4 threads of 300 rounds give 1200 triggers. This is an upper bound and not an exact count, so
  // a trigger that yields no frame does not fail the test.
  EXPECT_LE(statsOf(0).produced, uint64_t{kThreads * kRounds});
}

}  // namespace
}  // namespace sim_test
