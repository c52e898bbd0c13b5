// Puts and copies on one thread while another allocates, fills and frees:
// the sanitizers see any access outside the library's lock.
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

}  // namespace
}  // namespace imaging_test
