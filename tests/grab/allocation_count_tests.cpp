// A running continuous grab allocates nothing per frame. Replaces the global
// operator new of this program to count calls while a window of frames
// passes. The stand-ins are shared libraries of their own whose allocations
// land here too (the simulated camera's buffer queues are deques that
// allocate now and then), so a call is charged to VORTANE unless the code
// calling operator new lies inside one of the stand-ins: VORTANE's code is
// linked into this program, and its allocations come from here or from the
// C++ runtime on its behalf.
#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "support/frames.h"
#include "support/stand_ins.h"

namespace {

struct AddressRange {
  uintptr_t begin = 0, end = 0;
};

// The loaded segments of the two stand-in libraries, found before counting.
constexpr int kMaxRanges = 16;
AddressRange gStandInRanges[kMaxRanges];
int gStandInRangeCount = 0;

std::atomic<bool> gCounting{false};
std::atomic<int> gVortaneAllocations{0};
std::atomic<int> gStandInAllocations{0};

bool isStandInAddress(uintptr_t address) {
  for (int i = 0; i < gStandInRangeCount; ++i) {
    if (address >= gStandInRanges[i].begin && address < gStandInRanges[i].end) return true;
  }
  return false;
}

void countAllocation(void* caller) {
  if (!gCounting.load(std::memory_order_relaxed)) return;
  if (isStandInAddress(reinterpret_cast<uintptr_t>(caller))) {
    gStandInAllocations.fetch_add(1);
  } else {
    gVortaneAllocations.fetch_add(1);
  }
}

void* allocate(std::size_t size, void* caller) {
  countAllocation(caller);
  return std::malloc(size == 0 ? 1 : size);
}

// The symbol that names each stand-in library: an address inside it.
const void* const kStandInSymbols[] = {reinterpret_cast<const void*>(&TsimReset),
                                       reinterpret_cast<const void*>(&IsimReset)};

int collectStandInRanges(dl_phdr_info* info, size_t, void*) {
  for (const void* symbol : kStandInSymbols) {
    Dl_info found{};
    if (dladdr(symbol, &found) == 0 || reinterpret_cast<uintptr_t>(found.dli_fbase) != info->dlpi_addr) continue;
    for (int i = 0; i < info->dlpi_phnum && gStandInRangeCount < kMaxRanges; ++i) {
      const ElfW(Phdr)& segment = info->dlpi_phdr[i];
      if (segment.p_type != PT_LOAD) continue;
      const uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
      gStandInRanges[gStandInRangeCount++] = {begin, begin + segment.p_memsz};
    }
  }
  return 0;
}

}  // namespace

void* operator new(std::size_t size) {
  void* memory = allocate(size, __builtin_return_address(0));
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}
void* operator new[](std::size_t size) {
  void* memory = allocate(size, __builtin_return_address(0));
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size, __builtin_return_address(0));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size, __builtin_return_address(0));
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

namespace vortane::testing {
namespace {

constexpr int kWarmUpFrames = 20;
constexpr int kCountedFrames = 50;
constexpr int kBoundMs = 20000;  // a stalled grab fails the test instead of hanging it

std::atomic<int> gFrameEnds{0};

int32_t VT_CALL countFrameEnd(int32_t, int32_t, void*) {
  gFrameEnds.fetch_add(1);
  return 0;
}

// Waits until `count` more frame-end hooks have run; false on the bound.
bool waitForFrames(int count) {
  const int target = gFrameEnds.load() + count;
  for (int waited = 0; gFrameEnds.load() < target; ++waited) {
    if (waited >= kBoundMs) return false;
    platform::sleepMs(1);
  }
  return true;
}

class GrabAllocations : public StandInTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GrabAllocations, ContinuousGrabAllocatesNothingPerFrame) {
  gStandInRangeCount = 0;
  dl_iterate_phdr(collectStandInRanges, nullptr);
  ASSERT_GT(gStandInRangeCount, 1) << "stand-in libraries not found";

  const KindCase& kind = kKindCases[2];  // RGB8Packed: the colour put
  useCameras({kind.pixelFormat}, 64, 48, 1000.0);
  int32_t id = -1;
  ASSERT_EQ(IMdigAlloc(system_, 0, 0, 0, &id), 0);
  const int32_t buffer = allocateGrabBuffer(system_, kind.imageKind, 64, 48);
  ASSERT_NE(buffer, 0);
  IMdigControl(id, VT_CTL_GRAB_TIMEOUT, 2000);
  if (GetParam()) {
    IMdigControl(id, VT_CTL_MIRROR_X, VT_MIRROR_ON);
    IMdigControl(id, VT_CTL_MIRROR_Y, VT_MIRROR_ON);
    IMdigControl(id, VT_CTL_SHARPEN, 50);
    IMdigControl(id, VT_CTL_INVERT, VT_ON);
  }
  ASSERT_EQ(IMdigHookFunction(id, VT_HOOK_FRAME_END, countFrameEnd, nullptr), 0);
  ASSERT_EQ(IMdigGrabContinuous(id, buffer), 0);
  ASSERT_TRUE(waitForFrames(kWarmUpFrames));

  gVortaneAllocations = 0;
  gStandInAllocations = 0;
  gCounting = true;
  const bool framesCame = waitForFrames(kCountedFrames);
  gCounting = false;

  IMdigHalt(id);
  IMdigFree(id);
  ImgFreeBuffer(buffer);
  ASSERT_TRUE(framesCame);
  EXPECT_EQ(gVortaneAllocations.load(), 0) << "allocations by VORTANE during " << kCountedFrames << " frames";
  RecordProperty("stand_in_allocations", gStandInAllocations.load());
}

INSTANTIATE_TEST_SUITE_P(PostProcessing, GrabAllocations, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

}  // namespace
}  // namespace vortane::testing
