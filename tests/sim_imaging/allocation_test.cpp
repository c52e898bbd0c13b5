// Allocation and release of applications, systems, displays and buffers.
#include "imaging_fixture.h"

namespace imaging_test {
namespace {

using AllocationTest = ImagingTest;

// Runs the same checks over the four shapes, so both allocation calls are covered: mono8 and
// mono16 take the 2-D call, rgb24 and bayer8 the colour call. Bayer8 has one band yet must report
// a colour allocation, because that flag follows the call used and not the band count.
TEST_F(AllocationTest, EachBufferShapeKeepsItsProperties) {
  for (const BufferShape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const int32_t id = allocate(shape);
    ASSERT_NE(id, 0);
    const IsimBufferInfo buffer = info(id);
    EXPECT_EQ(buffer.systemId, system);
    EXPECT_EQ(buffer.width, shape.width);
    EXPECT_EQ(buffer.height, shape.height);
    EXPECT_EQ(buffer.bits, shape.bits);
    EXPECT_EQ(buffer.bands, shape.bands);
    EXPECT_EQ(buffer.attribute, shape.attribute);
    EXPECT_EQ(buffer.colorAllocation, shape.color ? 1 : 0);
    EXPECT_EQ(buffer.settingsChanged, 0);
    EXPECT_EQ(buffer.displayId, 0);
    // The byte count is that of packed pixels without row padding: rgb24 gives 33 * 7 * 3 * 1 =
    // 693, mono16 gives 64 * 48 * 1 * 2 = 6144.
    EXPECT_EQ(IsimBufferBytes(id), shape.width * shape.height * shape.bands * (shape.bits / 8));
    const std::vector<uint8_t> bytes = pixels(id);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), std::ptrdiff_t(bytes.size())) << "starts zeroed";
  }
  // The loop frees nothing, so one buffer per shape is still live here; TearDown's reset releases
  // them.
  EXPECT_EQ(IsimLiveObjects(ISIM_OBJECT_BUFFER), int32_t(std::size(kShapes)));
}

TEST_F(AllocationTest, AllocationsReturnAndWriteDistinctIds) {
  int32_t display = 0;
  const int32_t returned = ImgAllocDisplay(system, imaging_abi::kDefault, "M_DEFAULT", imaging_abi::kDefault, &display);
  EXPECT_EQ(returned, display);
  const int32_t buffer = allocate(kMono8);
  EXPECT_NE(display, 0);
  EXPECT_NE(buffer, display);
  EXPECT_NE(buffer, system);
  EXPECT_NE(system, application);
  // Identifiers are consecutive across calls, so the new one must directly follow `buffer`.
  // Another allocation placed between the two would break this expectation.
  EXPECT_EQ(ImgAllocBuffer2d(system, 8, 8, 8, imaging_abi::kAttributeImage, nullptr), buffer + 1)
      << "a null out-argument still allocates";
}

TEST_F(AllocationTest, MonoTenSettingsAreKept) {
  const int32_t id = allocate(kMono16);
  ImgSetBufferSetting(id, imaging_abi::kSettingOffset, 0.0);
  ImgSetBufferSetting(id, imaging_abi::kSettingMaximum, 1024.0);
  // A setting number other than the two above still raises the change count to 3, but must leave
  // the stored offset and maximum as they were.
  ImgSetBufferSetting(id, 0x1234, 7.0);
  const IsimBufferInfo buffer = info(id);
  EXPECT_EQ(buffer.settingsChanged, 3);
  EXPECT_EQ(buffer.offsetSetting, 0.0);
  EXPECT_EQ(buffer.maximumSetting, 1024.0);
}

// Each identifier starts at -5, a value no call here should leave behind, so reading 0 afterwards
// shows that the refusal wrote the out-argument and did not merely return 0.
TEST_F(AllocationTest, RefusedBuffersWriteZero) {
  struct Case {
    const char* what;
    int32_t bands, width, height, bits;
  };
  // The last case is about the total, not one side: 3 * 65536 * 65536 * 2 bytes is 6 * 2^32, which
  // would wrap to 0 in 32-bit arithmetic and look like a tiny buffer.
  constexpr Case kCases[] = {
      {"zero width", 1, 0, 10, 8}, {"negative height", 1, 10, -1, 8},    {"12 bits", 1, 10, 10, 12},
      {"2 bands", 2, 10, 10, 8},   {"width over 65536", 1, 65537, 1, 8}, {"absurd size", 3, 65536, 65536, 16},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    int32_t id = -5;
    EXPECT_EQ(ImgAllocBufferColor(system, c.bands, c.width, c.height, c.bits, imaging_abi::kAttributeImage, &id), 0);
    EXPECT_EQ(id, 0);
    // The 2-D call has no band parameter, so only the one-band cases can be repeated with it.
    if (c.bands == 1) {
      id = -5;
      EXPECT_EQ(ImgAllocBuffer2d(system, c.width, c.height, c.bits, imaging_abi::kAttributeImage, &id), 0);
      EXPECT_EQ(id, 0);
    }
  }
  EXPECT_EQ(IsimLiveObjects(ISIM_OBJECT_BUFFER), 0);
}

TEST_F(AllocationTest, ObjectsNeedALiveParent) {
  const int32_t display = ImgAllocDisplay(system, 0, "M_DEFAULT", 0, nullptr);
  int32_t id = -5;
  EXPECT_EQ(ImgAllocBuffer2d(display, 8, 8, 8, imaging_abi::kAttributeImage, &id), 0) << "a display is no system";
  EXPECT_EQ(id, 0);
  EXPECT_EQ(ImgAllocDisplay(12345, 0, "M_DEFAULT", 0, nullptr), 0);

  // A second system is needed to see the default move on: while both live it resolves to the
  // fixture's system, after that one is freed to `second`, and with neither left the allocation
  // fails.
  const int32_t second = ImgAllocSystem("M_DEFAULT", 1, 0, nullptr);
  const int32_t onDefault = ImgAllocBuffer2d(imaging_abi::kDefault, 8, 8, 8, imaging_abi::kAttributeImage, nullptr);
  EXPECT_EQ(info(onDefault).systemId, system) << "the default system is the oldest live one";
  ImgFreeSystem(system);
  EXPECT_EQ(info(ImgAllocBuffer2d(imaging_abi::kDefault, 8, 8, 8, 0x34, nullptr)).systemId, second);
  ImgFreeSystem(second);
  EXPECT_EQ(ImgAllocBuffer2d(imaging_abi::kDefault, 8, 8, 8, 0x34, nullptr), 0);

  ImgFreeApplication(application);
  EXPECT_EQ(ImgAllocSystem("M_DEFAULT", 0, 0, nullptr), 0) << "no application";
}

// One skip and failure counter is shared by all kinds of object. With (1, 3) the first buffer
// passes, the display and the next two buffers fail, and the fifth call succeeds because the three
// failures are spent.
TEST_F(AllocationTest, ArmedFailuresSkipThenFailEveryKind) {
  IsimFailAllocations(1, 3);
  int32_t first = 0;
  int32_t display = -5;
  int32_t buffer = -5;
  int32_t color = -5;
  int32_t last = 0;
  EXPECT_NE(ImgAllocBuffer2d(system, 8, 8, 8, imaging_abi::kAttributeImage, &first), 0);
  EXPECT_EQ(ImgAllocDisplay(system, 0, "M_DEFAULT", 0, &display), 0);
  EXPECT_EQ(ImgAllocBuffer2d(system, 8, 8, 8, imaging_abi::kAttributeImage, &buffer), 0);
  EXPECT_EQ(ImgAllocBufferColor(system, 3, 8, 8, 8, imaging_abi::kAttributeColorImage, &color), 0);
  EXPECT_NE(ImgAllocBuffer2d(system, 8, 8, 8, imaging_abi::kAttributeImage, &last), 0);
  EXPECT_EQ(display, 0);
  EXPECT_EQ(buffer, 0);
  EXPECT_EQ(color, 0);
  EXPECT_NE(first, 0);
  EXPECT_NE(last, 0);
  // The four are the fixture's application and system plus the first and last buffers; refused
  // allocations leave no object behind.
  EXPECT_EQ(IsimLiveObjects(-1), 4);

  IsimFailAllocations(0, 1);
  EXPECT_EQ(ImgAllocApplication(0, nullptr), 0);
  // This succeeds without a new application because the fixture's one is still live.
  EXPECT_NE(ImgAllocSystem("M_DEFAULT", 0, 0, nullptr), 0) << "the application used the one failure up";
}

TEST_F(AllocationTest, FreesReleaseOnlyTheirKind) {
  const int32_t display = ImgAllocDisplay(system, 0, "M_DEFAULT", 0, nullptr);
  const int32_t buffer = allocate(kRgb24);
  EXPECT_EQ(IsimLiveObjects(-1), 4);

  // Each call gets the live identifier of another kind, so a free that looked up the number alone
  // would lower the count of 4.
  ImgFreeBuffer(display);
  ImgFreeDisplay(buffer);
  ImgFreeApplication(system);
  ImgFreeSystem(application);
  EXPECT_EQ(IsimLiveObjects(-1), 4) << "a free of the wrong kind does nothing";

  ImgFreeSystem(system);
  EXPECT_EQ(IsimLiveObjects(ISIM_OBJECT_SYSTEM), 0);
  EXPECT_EQ(IsimLiveObjects(ISIM_OBJECT_BUFFER), 1) << "buffers outlive a freed system";
  ImgFreeBuffer(buffer);
  // The second free of the same identifier must do nothing.
  ImgFreeBuffer(buffer);
  ImgFreeDisplay(display);
  ImgFreeApplication(application);
  EXPECT_EQ(IsimLiveObjects(-1), 0);
  for (int32_t kind : {ISIM_OBJECT_APPLICATION, ISIM_OBJECT_SYSTEM, ISIM_OBJECT_DISPLAY, ISIM_OBJECT_BUFFER}) {
    EXPECT_EQ(IsimLiveObjects(kind), 0);
  }
  IsimBufferInfo unused{};
  EXPECT_EQ(IsimGetBufferInfo(buffer, &unused), -1);
}

// `kept` is the bystander: it is source, target and displayed buffer in the mixed calls of the
// loop, so its untouched counters afterwards show that one bad identifier stops the whole call.
TEST_F(AllocationTest, UnknownAndFreedIdsAreHarmless) {
  const int32_t kept = allocate(kMono8);
  const int32_t freed = allocate(kMono8);
  const int32_t display = ImgAllocDisplay(system, 0, "M_DEFAULT", 0, nullptr);
  ImgFreeBuffer(freed);
  // Sized for the largest read, a packed 640 x 480 colour frame of 921600 bytes, so a put that
  // wrongly accepted an identifier would still read inside the vector.
  const std::vector<uint8_t> data(640 * 480 * 3, 9);
  // Covers zero, a negative number, a freed buffer, a number not handed out and a live object that
  // is no buffer.
  for (int32_t id : {0, -1, freed, 99999, system}) {
    SCOPED_TRACE(id);
    ImgSetBufferSetting(id, imaging_abi::kSettingMaximum, 1024.0);
    ImgFillBuffer(id, 255.0);
    ImgPut2d(id, 0, 0, 640, 480, data.data());
    ImgPutColor2d(id, imaging_abi::kFormatPackedRgb, imaging_abi::kAllBands, 0, 0, 640, 480, data.data());
    ImgCopyBuffer(kept, id);
    ImgCopyBuffer(id, kept);
    ImgSelectDisplay(display, id);
    ImgSelectDisplay(id, kept);
    ImgFreeBuffer(id);
    EXPECT_EQ(IsimBufferBytes(id), -1);
    uint8_t byte = 0;
    EXPECT_EQ(IsimReadPixels(id, &byte, 1), -1);
    EXPECT_EQ(IsimSavePng(id, "unused.png"), -1);
  }
  const IsimBufferInfo buffer = info(kept);
  EXPECT_EQ(buffer.writeCount, 0u);
  EXPECT_EQ(buffer.settingsChanged, 0);
  EXPECT_EQ(buffer.displayId, 0);
  ImgFreeBuffer(display);
  // Application, system, `kept` and the display: neither the system in the loop nor the display
  // above was released by a buffer free.
  EXPECT_EQ(IsimLiveObjects(-1), 4);
  EXPECT_EQ(IsimReadPixels(kept, nullptr, 640 * 480), -1);
  // One byte short of 307200: the read-out refuses outright and does not return a partial frame.
  std::vector<uint8_t> small(640 * 480 - 1);
  EXPECT_EQ(IsimReadPixels(kept, small.data(), uint32_t(small.size())), -1) << "too small a destination";
}

TEST_F(AllocationTest, ResetFreesEverythingAndRestartsIds) {
  allocate(kMono8);
  // Armed so that the reset has something to disarm. If it stayed armed, the allocation at the end
  // would return 0 and not 1.
  IsimFailAllocations(0, 5);
  IsimReset();
  EXPECT_EQ(IsimLiveObjects(-1), 0);
  EXPECT_EQ(IsimLogCount(), 0u);
  EXPECT_EQ(ImgAllocApplication(0, nullptr), 1) << "identifiers restart and failures are disarmed";
}

}  // namespace
}  // namespace imaging_test
