// IMappAllocDefault and IMappFreeDefault.
#include "support/frames.h"
#include "support/stand_ins.h"

namespace vortane::testing {
namespace {

class ApplicationDefaults : public StandInTest {
 protected:
  void SetUp() override {
    TsimReset();
    IsimReset();
  }
  void TearDown() override {
    destroyContext();
    EXPECT_EQ(TsimLiveHandles(-1), 0);
  }
  // The -1 marks an id the call never wrote. Zero would not do, because 0 is the number of the
  // first digitizer.
  struct Ids {
    int32_t application = -1, system = -1, display = -1, digitizer = -1, image = -1;
  };
  int32_t allocAll(Ids& ids) {
    return IMappAllocDefault(0, &ids.application, &ids.system, &ids.display, &ids.digitizer, &ids.image);
  }
  void freeAll(const Ids& ids) { IMappFreeDefault(ids.application, ids.system, ids.display, ids.digitizer, ids.image); }
};

TEST_F(ApplicationDefaults, AllocatesTheWholeSetOnTheFirstCamera) {
  useCameras({"Mono8"}, 640, 480);
  Ids ids;
  ASSERT_EQ(allocAll(ids), 0);
  EXPECT_NE(ids.application, 0);
  EXPECT_NE(ids.system, 0);
  EXPECT_NE(ids.display, 0);
  EXPECT_EQ(ids.digitizer, 0);
  IsimBufferInfo info{};
  ASSERT_EQ(IsimGetBufferInfo(ids.image, &info), 0);
  EXPECT_EQ(info.width, 640);
  EXPECT_EQ(info.height, 480);
  EXPECT_EQ(info.bits, 8);
  EXPECT_EQ(info.lastFill, 255.0);
  EXPECT_EQ(info.displayId, ids.display);
  EXPECT_TRUE(digitizer(0).inUse);
  // The defaults hold digitizer 0 like an ordinary allocation does, so asking for the same number
  // again is a state error.
  int32_t again = -1;
  EXPECT_EQ(IMdigAlloc(ids.system, 0, 0, 0, &again), VT_STATUS_WRONG_STATE);

  Ids second;
  EXPECT_EQ(allocAll(second), VT_STATUS_ALLOCATION_FAILED);
  EXPECT_EQ(second.application, -1);

  // Freeing must also drop the context: the grab afterwards finds nothing initialised, and a
  // second full allocation works from scratch.
  freeAll(ids);
  EXPECT_EQ(gAppContext.load(), nullptr);
  EXPECT_EQ(IsimLiveObjects(-1), 0);
  EXPECT_EQ(IMdigGrab(0, ids.image), VT_STATUS_NOT_INITIALISED);
  ASSERT_EQ(allocAll(ids), 0);
  freeAll(ids);
}

TEST_F(ApplicationDefaults, OnlyTheApplicationWhenOnlyItIsAskedFor) {
  int32_t application = 0;
  ASSERT_EQ(IMappAllocDefault(0, &application, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_NE(application, 0);
  EXPECT_EQ(IsimLiveObjects(-1), 1);
  EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_DEVICE), 0);
  IMappFreeDefault(application, 0, 0, 0, 0);
  EXPECT_EQ(IsimLiveObjects(-1), 0);
}

TEST_F(ApplicationDefaults, NoCameraLeavesTheDigitizerAndImageUnwritten) {
  TsimClearCameras();
  Ids ids;
  ASSERT_EQ(allocAll(ids), 0);
  EXPECT_NE(ids.display, 0);
  EXPECT_EQ(ids.digitizer, -1);
  EXPECT_EQ(ids.image, -1);
  // Zero stands for an object the caller does not have; the -1 values left in `ids` are not passed
  // on.
  freeAll({ids.application, ids.system, ids.display, 0, 0});
  EXPECT_EQ(IsimLiveObjects(-1), 0);
}

TEST_F(ApplicationDefaults, AnUnsupportedCameraKeepsApplicationSystemAndDisplay) {
  useCameras({"Mono14"});
  Ids ids;
  EXPECT_EQ(allocAll(ids), VT_STATUS_UNSUPPORTED);
  EXPECT_NE(ids.system, 0);
  EXPECT_EQ(IsimLiveObjects(-1), 3);
  // The partial set still counts as allocated, so another attempt is refused until these three
  // objects are freed.
  Ids again;
  EXPECT_EQ(allocAll(again), VT_STATUS_ALLOCATION_FAILED);
  freeAll({ids.application, ids.system, ids.display, 0, 0});
  EXPECT_EQ(IsimLiveObjects(-1), 0);
}

TEST_F(ApplicationDefaults, ADigitizerNeedsEveryOtherOutArgument) {
  int32_t application = 0, digitizerId = -1;
  EXPECT_EQ(IMappAllocDefault(0, &application, nullptr, nullptr, &digitizerId, nullptr), VT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(gAppContext.load(), nullptr);
  EXPECT_EQ(IsimLiveObjects(-1), 0);
}

TEST_F(ApplicationDefaults, FailedBuffersAreFreedAndTheCameraClosed) {
  useCameras({"Mono10"});
  // With a skip of 3 the first buffer fails, with 4 the second, with 5 the third; each time the
  // buffers made before it and the open camera must be gone.
  for (uint32_t skip : {3u, 4u, 5u}) {  // application, system, display, then the three buffers
    IsimFailAllocations(skip, 1);
    Ids ids;
    EXPECT_EQ(allocAll(ids), VT_STATUS_ALLOCATION_FAILED) << skip;
    EXPECT_EQ(IsimLiveObjects(ISIM_OBJECT_BUFFER), 0);
    EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_DEVICE), 0);
    freeAll({ids.application, ids.system, ids.display, 0, 0});
  }
  Ids ids;
  ASSERT_EQ(allocAll(ids), 0);
  IsimBufferInfo info{};
  ASSERT_EQ(IsimGetBufferInfo(ids.image, &info), 0);
  // Ten bits per pixel give 2^10 = 1024.
  EXPECT_EQ(info.maximumSetting, 1024.0);
  freeAll(ids);
}

// IMappAllocDefault creates the context, and an IMdigAlloc of number 0 on
// another thread allocates digitizer 0 in it before the defaults take the
// lifecycle lock: the defaults then find the digitizer taken, answer -10000
// and leave it as it was.
TEST_F(ApplicationDefaults, ADigitizer0AllocatedMeanwhileIsNotTakenOver) {
  useCameras({"Mono8"});
  int32_t application = 0;
  int32_t system = 0;
  ImgAllocApplication(0, &application);
  ImgAllocSystem("M_DEFAULT", VT_DEFAULT, 0, &system);
  int32_t first = -1;
  ASSERT_EQ(IMdigAlloc(system, 0, 0, 0, &first), 0);
  Ids ids;
  // Calling the context's method directly puts the digitizer allocation ahead of the defaults on
  // one thread, so the interleaving needs no timing.
  EXPECT_EQ(gAppContext.load()->allocDefault(0, &ids.application, &ids.system, &ids.display, &ids.digitizer,
                                             &ids.image),
            VT_STATUS_WRONG_STATE);
  EXPECT_EQ(ids.digitizer, -1);
  EXPECT_EQ(ids.image, -1);
  EXPECT_EQ(TsimLiveHandles(TSIM_HANDLE_DEVICE), 1);
  EXPECT_EQ(IsimLiveObjects(ISIM_OBJECT_BUFFER), 2) << "only the first digitizer's buffers";
  const int32_t buffer = allocateGrabBuffer(system, VT_IMAGE_MONO8, 64, 48);
  EXPECT_EQ(IMdigGrab(first, buffer), 0);
  // No digitizer id is passed, yet the first digitizer's camera handle must be closed too, because
  // it goes with the context.
  freeAll({ids.application, ids.system, ids.display, 0, 0});
  EXPECT_EQ(TsimLiveHandles(-1), 0);
  ImgFreeBuffer(buffer);
  ImgFreeSystem(system);
  ImgFreeApplication(application);
  EXPECT_EQ(IsimLiveObjects(-1), 0);
}

TEST_F(ApplicationDefaults, FreeWithNoIdsReleasesTheContextAndItsDigitizers) {
  Ids ids;
  ASSERT_EQ(allocAll(ids), 0);
  IMappFreeDefault(0, 0, 0, 0, 0);
  EXPECT_EQ(gAppContext.load(), nullptr);
  EXPECT_EQ(TsimLiveHandles(-1), 0);
  // The zero ids leave these four alone, so the test has to free them one by one, the application
  // last.
  EXPECT_EQ(IsimLiveObjects(-1), 4);  // application, system, display and image buffer stay the caller's
  ImgFreeBuffer(ids.image);
  ImgFreeDisplay(ids.display);
  ImgFreeSystem(ids.system);
  ImgFreeApplication(ids.application);
}

}  // namespace
}  // namespace vortane::testing
