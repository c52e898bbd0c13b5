// Drives random sequences of the exported calls with random arguments
// against the stand-ins, while the cameras report random values, the
// transport layer, the imaging library and the kernel layer fail at random,
// and cameras stop or disconnect. Each input is a program of one-byte
// opcodes and their argument bytes. Findings, besides crashes and sanitizer
// reports: a status no part of the system gives, and, after everything is
// released, a transport handle or imaging-library object left alive.
//
// Hook callbacks only inquire and halt: a callback that frees or restarts
// its digitizer while the program calls on it from the main thread breaks
// the calling rules, which no sequence of calls may be blamed for.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "imaging_sim/control.h"
#include "platform/abi/imaging_abi.h"
#include "platform/kernel.h"
#include "transport_sim/control.h"
#include "support/transport_functions.h"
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
  // Up to `limit` raw bytes, as many as the next byte says.
  std::string bytes(size_t limit) {
    std::string text;
    for (size_t length = byte() % (limit + 1); length > 0 && !done(); --length) text += static_cast<char>(byte());
    return text;
  }
  template <typename T, size_t N>
  const T& pick(const T (&table)[N]) {
    return table[byte() % N];
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// Types worth hitting often; any other value is tried too.
constexpr int32_t kTypes[] = {
    VT_CTL_GRAB_MODE,         VT_CTL_TRIGGER_SOURCE, VT_CTL_TRIGGER_MODE,     VT_CTL_GRAB_TIMEOUT,
    VT_CTL_MIRROR_X,          VT_CTL_MIRROR_Y,       VT_CTL_SHARPEN,          VT_CTL_BALANCE_AUTO,
    VT_CTL_TRIGGER_CONDITION, VT_CTL_HALT,           VT_CTL_MIN_FRAME_DELAY,  VT_CTL_IGNORE_FRAME_DELAY,
    VT_CTL_TEST_IMAGE,        VT_CTL_EXPOSURE_MODE,  VT_CTL_RED_BALANCE,      VT_CTL_USER_SET_SELECTOR,
    VT_CTL_LEVEL_COMMAND,     VT_CTL_TRIGGER_PACING, VT_CTL_TRIGGER_RATE,     VT_CTL_INVERT,
    VT_INQ_MODEL_NAME,        VT_INQ_TEXT_004,       VT_INQ_IMAGE_KIND,       VT_INQ_WIDTH,
    VT_INQ_SETTING_128,       VT_CTL_COLOR_INTERPOLATION, VT_INQ_FLAG_11C,    VT_CTL_LINE_SELECTOR};
constexpr double kValues[] = {VT_ON, VT_OFF, VT_DEFAULT, 0, 1, 2, 4, 12, 15, 17, 20, 21, 50, 250, 2000009};

// The camera features the system uses, for planted values and faults.
constexpr uint32_t kFeatures[] = {0x000, 0x004, 0x024, 0x084, 0x0a4, 0x0c4, 0x108, 0x10c, 0x110, 0x114,
                                  0x118, 0x11c, 0x120, 0x124, 0x128, 0x154, 0x164, 0x204, 0x208, 0x20c,
                                  0x210, 0x254, 0x258, 0x25c, 0x260, 0x264, 0x268, 0x300, 0x304, 0x30c,
                                  0x318, 0x31c, 0x320, 0x338, 0x33c, 0x400, 0x404, 0x408, 0x40c, 0x410,
                                  0x418, 0x41c, 0x420, 0x424, 0x428, 0x42c, 0x430, 0x434};
constexpr uint32_t kIntegerFeatures[] = {0x000, 0x108, 0x10c, 0x110, 0x114, 0x118, 0x11c, 0x128,
                                         0x204, 0x210, 0x260, 0x264, 0x300, 0x304, 0x30c, 0x320};
constexpr uint32_t kTextFeatures[] = {0x004, 0x024, 0x084, 0x0a4, 0x0c4, 0x120, 0x124, 0x208,
                                      0x20c, 0x254, 0x258, 0x318, 0x33c, 0x400, 0x40c, 0x418};
// Texts the system knows, and their near misses; random bytes are tried too.
constexpr const char* kTexts[] = {"Mono8",  "Mono10",   "RGB8Packed",  "BayerBG8",   "Mono12",
                                  "Mono14", "Software", "Line1",       "TransferEnd", "RisingEdge",
                                  "Timed",  "UserSet1", "SIM-K7-0001", "SIM-N6",     "software",
                                  ""};
// Values that make sizes unusable, and small ones that open quickly.
constexpr int32_t kIntegers[] = {0, 1, 2, 3, 4, 5, 7, 8, 16, 33, -1, -16, 70000, INT32_MIN, INT32_MAX};

// Injected statuses: negative and recognisable.
constexpr int32_t kInjectedBase = -1300;
constexpr int32_t kInjectedCount = 8;

// Whether a status is one that some part of the system may answer.
bool isKnownStatus(int32_t status) {
  if (status >= 0) return true;
  switch (status) {
    case VT_STATUS_WRONG_STATE:
    case VT_STATUS_SLOT_NOT_OPEN:
    case VT_STATUS_BUSY:
    case VT_STATUS_NOT_INITIALISED:
    case VT_STATUS_ALLOCATION_FAILED:
    case VT_STATUS_TIMEOUT:
    case VT_STATUS_INVALID_ARGUMENT:
    case VT_STATUS_UNSUPPORTED: return true;
    default: break;
  }
  const bool transport = status <= -1001 && status >= -1017;
  const bool injected = status <= kInjectedBase && status > kInjectedBase - kInjectedCount;
  return transport || injected;
}

void checked(const char* call, int32_t status) {
  if (isKnownStatus(status)) return;
  std::fprintf(stderr, "%s answered %d, a status no part of the system gives\n", call, status);
  std::abort();
}

int32_t pickType(Reader& in) {
  const uint8_t choice = in.byte();
  if (choice < 200) return kTypes[choice % std::size(kTypes)];
  return in.int32();
}

double pickValue(Reader& in) {
  const uint8_t choice = in.byte();
  if (choice < 200) return kValues[choice % std::size(kValues)];
  return in.real();
}

int32_t pickDigitizer(Reader& in) {
  const uint8_t choice = in.byte();
  return choice < 250 ? choice % 4 : in.int32();
}

int32_t VT_CALL inquiringHook(int32_t, int32_t digitizerId, void*) {
  int32_t value = 0;
  checked("IMdigInquire from a callback", IMdigInquire(digitizerId, VT_INQ_WIDTH, &value));
  return 0;
}

int32_t VT_CALL haltingHook(int32_t, int32_t digitizerId, void*) {
  checked("IMdigHalt from a callback", IMdigHalt(digitizerId));
  return 0;
}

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

void disarmAll() {
  TsimClearFaults();
  IsimFailAllocations(0, 0);
  for (auto kind : {vortane::platform::ResourceKind::Event, vortane::platform::ResourceKind::Thread,
                    vortane::platform::ResourceKind::CriticalSection}) {
    vortane::platform::failNextCreationsForTesting(kind, 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUpStandIns();
  Reader in(data, size);
  int32_t buffer = 0;
  ImgAllocBuffer2d(gSystem, 16, 12, 8, 0x34, &buffer);
  for (int step = 0; step < 64 && !in.done(); ++step) {
    const int32_t d = pickDigitizer(in);
    switch (in.byte() % 16) {
      case 0: {
        int32_t id = -1;
        const int32_t status = IMdigAlloc(gSystem, d, 0, 0, &id);
        checked("IMdigAlloc", status);
        // Keep every wait short so that a run stays fast.
        if (status >= 0) checked("IMdigControl", IMdigControl(id, VT_CTL_GRAB_TIMEOUT, 20));
        break;
      }
      case 1: IMdigFree(d); break;
      case 2: checked("IMdigGrab", IMdigGrab(d, buffer)); break;
      case 3: checked("IMdigGrabWait", IMdigGrabWait(d, in.byte() % 4)); break;
      case 4: checked("IMdigGrabContinuous", IMdigGrabContinuous(d, buffer)); break;
      case 5: checked("IMdigHalt", IMdigHalt(d)); break;
      case 6: {
        const int32_t type = pickType(in);
        double value = pickValue(in);
        if (type == VT_CTL_GRAB_TIMEOUT) value = static_cast<double>(in.byte() % 30);
        checked("IMdigControl", IMdigControl(d, type, value));
        break;
      }
      case 7: {
        // Exactly as much room as an inquire may fill: a text of 100 bytes.
        const auto result = std::make_unique<char[]>(100);
        const int32_t type = pickType(in);
        checked("IMdigInquire", IMdigInquire(d, type, in.byte() < 8 ? nullptr : result.get()));
        break;
      }
      case 8: {
        const int32_t type = static_cast<int32_t>(in.byte() % 16) | (in.byte() < 64 ? VT_HOOK_REMOVE : 0);
        const VtHookFunction callback = in.byte() < 128 ? inquiringHook : haltingHook;
        checked("IMdigHookFunction", IMdigHookFunction(d, type, callback, nullptr));
        break;
      }
      case 9: {
        int32_t a = 0, s = 0, disp = 0, g = -1, image = 0;
        const int32_t status = IMappAllocDefault(0, &a, &s, &disp, in.byte() < 128 ? &g : nullptr, &image);
        checked("IMappAllocDefault", status);
        // -10004 also answers a call made while a context exists, which
        // writes nothing; a failed buffer leaves the application to free.
        if (status != VT_STATUS_ALLOCATION_FAILED || a != 0) IMappFreeDefault(a, s, disp, g, image);
        break;
      }
      case 10: {
        const char* function = in.pick(vortane::testing::kFaultableTransportFunctions);
        const uint32_t feature = in.byte() < 128 ? TSIM_ANY_FEATURE : in.pick(kFeatures);
        TsimFailCall(function, feature, in.byte() % 4 + 1, kInjectedBase - in.byte() % kInjectedCount);
        break;
      }
      case 11: TsimFireLine(in.byte() % 3); break;
      case 12: {
        const int32_t camera = in.byte() % 3;
        const uint32_t feature = in.pick(kTextFeatures);
        const std::string text = in.byte() < 128 ? std::string(in.pick(kTexts)) : in.bytes(200);
        TsimSetText(camera, feature, text.data(), static_cast<uint32_t>(text.size()));
        break;
      }
      case 13: TsimSetInteger(in.byte() % 3, in.pick(kIntegerFeatures), in.pick(kIntegers)); break;
      case 14: {
        const int32_t camera = in.byte() % 3;
        switch (in.byte() % 4) {
          case 0: TsimStopFrames(camera); break;
          case 1: TsimResumeFrames(camera); break;
          case 2: TsimDisconnect(camera); break;
          default: TsimReconnect(camera); break;
        }
        break;
      }
      default: {
        if (in.byte() < 128) {
          IsimFailAllocations(in.byte() % 4, 1);
        } else {
          const auto kind = static_cast<vortane::platform::ResourceKind>(in.byte() % 3);
          vortane::platform::failNextCreationsForTesting(kind, 1, in.byte() % 8);
        }
        break;
      }
    }
  }
  disarmAll();
  for (int32_t camera = 0; camera < 3; ++camera) {
    TsimReconnect(camera);
    TsimResumeFrames(camera);
  }
  IMappFreeDefault(0, 0, 0, 0, 0);
  ImgFreeBuffer(buffer);
  ImgFreeSystem(gSystem);
  ImgFreeApplication(gApplication);
  // A leak of a handle or buffer is a finding like a crash.
  if (TsimLiveHandles(-1) != 0 || IsimLiveObjects(-1) != 0) {
    std::fprintf(stderr, "left alive: %d transport handles, %d imaging-library objects\n", TsimLiveHandles(-1),
                 IsimLiveObjects(-1));
    std::abort();
  }
  return 0;
}
