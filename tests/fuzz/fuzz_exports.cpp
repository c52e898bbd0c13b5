// Drives random sequences of the exported calls with random arguments
// against the stand-ins. Each input is a program of one-byte opcodes and
// their argument bytes; after it, everything is released and both stand-ins
// must count nothing left alive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "imaging_sim/control.h"
#include "platform/abi/imaging_abi.h"
#include "transport_sim/control.h"
#include "vortane/vortane.h"

namespace {

// Reads the input as a stream of argument bytes; past the end it gives 0.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool done() const { return position_ >= size_; }
  uint8_t byte() { return position_ < size_ ? data_[position_++] : 0; }
  int32_t int32() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | byte();
    return static_cast<int32_t>(value);
  }
  double real() {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | byte();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// Types worth hitting often; any other value is tried too.
constexpr int32_t kTypes[] = {
    VT_CTL_GRAB_MODE,      VT_CTL_TRIGGER_SOURCE,   VT_CTL_TRIGGER_MODE,   VT_CTL_GRAB_TIMEOUT,
    VT_CTL_MIRROR_X,       VT_CTL_MIRROR_Y,         VT_CTL_SHARPEN,        VT_CTL_BALANCE_AUTO,
    VT_CTL_TRIGGER_CONDITION, VT_CTL_HALT,          VT_CTL_MIN_FRAME_DELAY, VT_CTL_IGNORE_FRAME_DELAY,
    VT_CTL_TEST_IMAGE,     VT_CTL_EXPOSURE_MODE,    VT_CTL_RED_BALANCE,    VT_CTL_USER_SET_SELECTOR,
    VT_CTL_LEVEL_COMMAND,  VT_CTL_TRIGGER_PACING,   VT_CTL_TRIGGER_RATE,   VT_CTL_INVERT,
    VT_INQ_MODEL_NAME,     VT_INQ_TEXT_004,         VT_INQ_IMAGE_KIND,     VT_INQ_WIDTH,
    VT_INQ_SETTING_128,    VT_CTL_COLOR_INTERPOLATION};
constexpr double kValues[] = {VT_ON, VT_OFF, VT_DEFAULT, 0, 1, 2, 4, 12, 15, 17, 20, 21, 50, 250, 2000009};

int32_t pickType(Reader& in) {
  const uint8_t choice = in.byte();
  if (choice < 200) return kTypes[choice % (sizeof kTypes / sizeof kTypes[0])];
  return in.int32();
}

double pickValue(Reader& in) {
  const uint8_t choice = in.byte();
  if (choice < 200) return kValues[choice % (sizeof kValues / sizeof kValues[0])];
  return in.real();
}

int32_t pickDigitizer(Reader& in) {
  const uint8_t choice = in.byte();
  return choice < 250 ? choice % 4 : in.int32();
}

int32_t VT_CALL fuzzHook(int32_t, int32_t digitizerId, void*) {
  int32_t value = 0;
  (void)IMdigInquire(digitizerId, VT_INQ_WIDTH, &value);
  return 0;
}

int32_t VT_CALL haltingHook(int32_t, int32_t digitizerId, void*) { return IMdigHalt(digitizerId); }

int32_t gSystem = 0;
int32_t gApplication = 0;

void setUpStandIns() {
  TsimReset();
  TsimClearCameras();
  TsimAddCamera("Mono8", 16, 12, 2000);
  TsimAddCamera("RGB8Packed", 9, 7, 2000);
  TsimAddCamera("Mono10", 8, 8, 2000);
  IsimReset();
  ImgAllocApplication(0, &gApplication);
  ImgAllocSystem("M_DEFAULT", VT_DEFAULT, 0, &gSystem);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUpStandIns();
  Reader in(data, size);
  int32_t buffer = 0;
  ImgAllocBuffer2d(gSystem, 16, 12, 8, 0x34, &buffer);
  for (int step = 0; step < 64 && !in.done(); ++step) {
    const int32_t d = pickDigitizer(in);
    int32_t result[32] = {};
    switch (in.byte() % 12) {
      case 0: {
        int32_t id = -1;
        if (IMdigAlloc(gSystem, d, 0, 0, &id) == 0) {
          // Keep every wait short so that a run stays fast.
          (void)IMdigControl(id, VT_CTL_GRAB_TIMEOUT, 20);
        }
        break;
      }
      case 1: IMdigFree(d); break;
      case 2: (void)IMdigGrab(d, buffer); break;
      case 3: (void)IMdigGrabWait(d, in.byte() % 4); break;
      case 4: (void)IMdigGrabContinuous(d, buffer); break;
      case 5: (void)IMdigHalt(d); break;
      case 6: {
        const int32_t type = pickType(in);
        double value = pickValue(in);
        if (type == VT_CTL_GRAB_TIMEOUT) value = static_cast<double>(in.byte() % 30);
        (void)IMdigControl(d, type, value);
        break;
      }
      case 7: (void)IMdigInquire(d, pickType(in), in.byte() < 8 ? nullptr : result); break;
      case 8: (void)IMdigHookFunction(d, static_cast<int32_t>(in.byte() % 16) | (in.byte() < 64 ? VT_HOOK_REMOVE : 0),
                                      in.byte() < 128 ? fuzzHook : haltingHook, nullptr);
        break;
      case 9: {
        int32_t a = 0, s = 0, disp = 0, g = -1, image = 0;
        if (IMappAllocDefault(0, &a, &s, &disp, in.byte() < 128 ? &g : nullptr, &image) != VT_STATUS_ALLOCATION_FAILED) {
          IMappFreeDefault(a, s, disp, g, image);
        }
        break;
      }
      case 10: TsimFailCall(in.byte() < 128 ? "RegSetData" : "EventGetData", TSIM_ANY_FEATURE, in.byte() % 4 + 1,
                            -1000 - in.byte());
        break;
      default: TsimFireLine(in.byte() % 3); break;
    }
  }
  TsimClearFaults();
  IMappFreeDefault(0, 0, 0, 0, 0);
  ImgFreeBuffer(buffer);
  ImgFreeSystem(gSystem);
  ImgFreeApplication(gApplication);
  // A leak of a handle or buffer is a finding like a crash.
  if (TsimLiveHandles(-1) != 0 || IsimLiveObjects(-1) != 0) std::abort();
  return 0;
}
