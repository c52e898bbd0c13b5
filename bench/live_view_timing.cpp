// Times the imaging stand-in's put (ordinal 132) of a 640 x 480 Mono8 frame
// into a buffer that no display shows and into one a display shows in a
// window. The window only reads the buffer's counts and copies it out at the screen's
// rate, so both figures should agree within their spread.
// Usage: live_view_timing [rounds]   (default 7; each figure is the median
// of the rounds' mean put times, with the lowest and highest round)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "imaging_abi.h"
#include "imaging_sim/control.h"

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int kPutsPerRound = 2000;

// Mean microseconds of one put over a round.
double timeRound(int32_t buffer, const std::vector<uint8_t>& frame) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kPutsPerRound; ++i) ImgPut2d(buffer, 0, 0, kWidth, kHeight, frame.data());
  const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  return took.count() / kPutsPerRound;
}

struct Figure {
  double median = 0.0;
  double lowest = 0.0;
  double highest = 0.0;
};

Figure summarise(std::vector<double> rounds) {
  std::sort(rounds.begin(), rounds.end());
  return {rounds[rounds.size() / 2], rounds.front(), rounds.back()};
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  IsimReset();
  IsimSetLiveView(1);
  int32_t application = 0, system = 0, display = 0, plain = 0, shown = 0;
  ImgAllocApplication(imaging_abi::kDefault, &application);
  ImgAllocSystem("M_DEFAULT", imaging_abi::kDefault, imaging_abi::kDefault, &system);
  ImgAllocDisplay(system, imaging_abi::kDefault, "M_DEFAULT", imaging_abi::kDefault, &display);
  ImgAllocBuffer2d(system, kWidth, kHeight, 8, imaging_abi::kAttributeImage, &plain);
  ImgAllocBuffer2d(system, kWidth, kHeight, 8, imaging_abi::kAttributeImage, &shown);
  ImgSelectDisplay(display, shown);
  if (IsimDisplayWindow(display) == 0) {
    std::fprintf(stderr, "live_view_timing: no window opens here (no display server?)\n");
    return 1;
  }
  std::vector<uint8_t> frame(size_t(kWidth) * kHeight);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i * 7 % 251);

  // Alternating rounds, so that a slow moment of the machine hits both.
  std::vector<double> plainRounds, shownRounds;
  timeRound(plain, frame);
  timeRound(shown, frame);
  for (int i = 0; i < rounds; ++i) {
    plainRounds.push_back(timeRound(plain, frame));
    shownRounds.push_back(timeRound(shown, frame));
  }
  const Figure without = summarise(plainRounds);
  const Figure with = summarise(shownRounds);
  std::printf("put of a 640 x 480 Mono8 frame, microseconds (median of %d rounds of %d puts, lowest-highest)\n",
              rounds, kPutsPerRound);
  std::printf("  no display          %7.2f  (%.2f-%.2f)\n", without.median, without.lowest, without.highest);
  std::printf("  shown in a window   %7.2f  (%.2f-%.2f)\n", with.median, with.lowest, with.highest);
  IsimReset();
  return 0;
}
