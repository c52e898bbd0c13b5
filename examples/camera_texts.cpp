// Camera texts: every camera of the transport layer's first interface, opened
// as a digitizer in turn, with its model name, its four device texts, its
// image and its trigger source, all read with IMdigInquire.
#include <cstdint>
#include <cstdio>

#include "imaging_sim/imaging_library.h"  // the imaging library's functions
#include "vortane/vortane.h"

namespace {

// The text inquiries: each writes at most 100 bytes, terminator included.
struct TextInquiry {
  int32_t code;
  const char* label;
};
constexpr TextInquiry kTexts[] = {
    {VT_INQ_MODEL_NAME, "model"},      {VT_INQ_TEXT_004, "text 0x004"}, {VT_INQ_TEXT_0C4, "text 0x0c4"},
    {VT_INQ_TEXT_084, "text 0x084"}, {VT_INQ_TEXT_0A4, "text 0x0a4"},
};

const char* imageKindName(int32_t kind) {
  switch (kind) {
    case VT_IMAGE_MONO8: return "Mono8";
    case VT_IMAGE_MONO16: return "Mono16";
    case VT_IMAGE_RGB24: return "RGB24";
    case VT_IMAGE_BAYER8: return "Bayer8";
    default: return "unknown";
  }
}

const char* triggerSourceName(int32_t source) {
  switch (source) {
    case VT_VALUE_TRIGGER_SOFTWARE: return "Software";
    case VT_VALUE_TRIGGER_LINE1: return "Line1";
    case VT_VALUE_TRIGGER_TRANSFER_END: return "TransferEnd";
    default: return "unknown";
  }
}

void describe(int32_t digitizer) {
  for (const TextInquiry& text : kTexts) {
    char value[100] = "";
    int32_t status = IMdigInquire(digitizer, text.code, value);
    std::printf("  %-12s %s\n", text.label, status >= 0 ? value : "(not readable)");
  }
  int32_t kind = 0, width = 0, height = 0, source = 0;
  IMdigInquire(digitizer, VT_INQ_IMAGE_KIND, &kind);
  IMdigInquire(digitizer, VT_INQ_WIDTH, &width);
  IMdigInquire(digitizer, VT_INQ_HEIGHT, &height);
  IMdigInquire(digitizer, VT_CTL_TRIGGER_SOURCE, &source);
  std::printf("  %-12s %s, %d x %d\n", "image", imageKindName(kind), int(width), int(height));
  std::printf("  %-12s %s\n", "trigger", triggerSourceName(source));
}

}  // namespace

int main() {
  int32_t application = 0, system = 0;
  ImgAllocApplication(0, &application);
  ImgAllocSystem("M_DEFAULT", IMG_DEFAULT, 0, &system);

  // Digitizer n is camera n; the first number past the last camera answers
  // VT_STATUS_WRONG_STATE.
  int cameras = 0;
  for (int32_t number = 0; number < 64; ++number) {
    int32_t digitizer = -1;
    int32_t status = IMdigAlloc(system, number, 0, 0, &digitizer);
    if (status == VT_STATUS_WRONG_STATE) break;
    ++cameras;
    if (status < 0) {
      std::printf("camera %d: cannot open, status %d\n", int(number), int(status));
      continue;
    }
    std::printf("camera %d:\n", int(number));
    describe(digitizer);
    IMdigFree(digitizer);
  }
  std::printf("%d camera%s\n", cameras, cameras == 1 ? "" : "s");

  ImgFreeSystem(system);
  ImgFreeApplication(application);
  return cameras == 0;
}
