// Puts and copies on grab threads while the application allocates, fills
// and frees: the sanitizers see any access outside the locks.
#include <thread>

#include "imaging_fixture.h"

namespace imaging_test {
namespace {

using ConcurrencyTest = ImagingTest;

TEST_F(ConcurrencyTest, GrabThreadPutsWhileApplicationAllocates) {
  constexpr int kRounds = 500;
  const int32_t target = allocate(kMono8, 64, 64);
  const int32_t spare = allocate(kMono8, 64, 64);
  const std::vector<uint8_t> frame = pattern(64 * 64);
  std::thread grab([&] {
    for (int i = 0; i < kRounds; ++i) {
      ImgPut2d(target, 0, 0, 64, 64, frame.data());
      ImgCopyBuffer(target, spare);
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    const int32_t id = allocate(kMono8, 64, 64);
    ImgFillBuffer(id, 1.0);
    IsimBufferInfo unused{};
    EXPECT_EQ(IsimGetBufferInfo(target, &unused), 0);
    ImgFreeBuffer(id);
  }
  grab.join();
  EXPECT_EQ(info(target).writeCount, uint32_t(kRounds));
  EXPECT_EQ(pixels(spare), frame);
  EXPECT_EQ(IsimLiveObjects(ISIM_OBJECT_BUFFER), 2);
}

// Each buffer has a lock of its own: two grab threads put and copy into
// their own buffers side by side, while the application frees a buffer that
// one of them keeps putting into (those puts then do nothing).
TEST_F(ConcurrencyTest, GrabThreadsPutIntoTheirOwnBuffersWhileOneIsFreed) {
  constexpr int kRounds = 500;
  const std::vector<uint8_t> frame = pattern(64 * 64);
  const int32_t doomed = allocate(kMono8, 64, 64);
  struct Camera {
    int32_t target, hook;
  };
  const Camera cameras[] = {{allocate(kMono8, 64, 64), allocate(kMono8, 64, 64)},
                            {allocate(kMono8, 64, 64), allocate(kMono8, 64, 64)}};
  std::vector<std::thread> grabs;
  for (const Camera& camera : cameras) {
    grabs.emplace_back([&, camera] {
      for (int i = 0; i < kRounds; ++i) {
        ImgPut2d(camera.target, 0, 0, 64, 64, frame.data());
        ImgPut2d(doomed, 0, 0, 64, 64, frame.data());
        ImgCopyBuffer(camera.target, camera.hook);
      }
    });
  }
  ImgFreeBuffer(doomed);
  for (std::thread& grab : grabs) grab.join();
  for (const Camera& camera : cameras) {
    EXPECT_EQ(info(camera.target).writeCount, uint32_t(kRounds));
    EXPECT_EQ(pixels(camera.hook), frame);
  }
  EXPECT_EQ(IsimLiveObjects(ISIM_OBJECT_BUFFER), 4);
}

}  // namespace
}  // namespace imaging_test
