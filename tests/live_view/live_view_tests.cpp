// A display's window: it appears when a buffer is selected, shows the
// buffer's pixels (read back through the window's device context), follows
// later puts, names size, format and frame number in its title, and leaves
// no handle, thread or window behind whatever closes first.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "imaging_sim/control.h"
#include "platform/abi/imaging_abi.h"
#include "reliability/process_gauges.h"

namespace {

// The tests drive the imaging functions as an application would and compare what the window really
// shows with a prediction. makeFrame builds the samples, put stores them in a buffer,
// ImgSelectDisplay opens the window, and clientPixels and title read it back. Painting need not be
// finished when a put returns, so pixels and titles are polled through waitFor. The later tests
// end windows, displays and buffers in different orders while another thread keeps putting, and
// check that nothing remains. Where no window can open, a test skips itself.
constexpr DWORD kWaitMs = 10000;

// `color` picks the allocation call, while `bands` picks the put call and the expected pixels. The
// two are separate because Bayer8 is allocated as a colour buffer with a single band, then filled
// and shown like a grey one.
struct Shape {
  const char* name;
  bool color;
  int32_t bands;
  int32_t bits;
  int64_t attribute;
};

constexpr Shape kMono8{"Mono8", false, 1, 8, imaging_abi::kAttributeImage};
constexpr Shape kMono16{"Mono16", false, 1, 16, imaging_abi::kAttributeImage};
constexpr Shape kRgb24{"Rgb24", true, 3, 8, imaging_abi::kAttributeColorImage};
constexpr Shape kBayer8{"Bayer8", true, 1, 8, imaging_abi::kAttributeImage};
// The maximum setting VORTANE gives Mono10 buffers: 16-bit samples show
// as value * 255 / 1024.
constexpr double kMono10Maximum = 1024.0;

// Waits, polling, until `done` holds or kWaitMs have passed.
template <typename Done>
bool waitFor(Done done) {
  // Unsigned subtraction keeps the elapsed time right even if the tick count wraps to 0 during the
  // wait. `done` is called again on each poll, so a callable with side effects has to expect
  // repeated calls.
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > kWaitMs) return false;
    Sleep(5);
  }
  return true;
}

// The window's client area as 0xRRGGBB values, top row first.
std::vector<uint32_t> clientPixels(HWND window, int width, int height) {
  std::vector<uint32_t> pixels(size_t(width) * size_t(height));
  HDC source = GetDC(window);
  HDC memory = CreateCompatibleDC(source);
  BITMAPINFO info{};
  // The negative height makes the bitmap top-down, so index 0 is the top left pixel. Rows of
  // 32-bit pixels need no padding, which lets the copy below run straight through.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
  // GDI may batch its calls; the flush makes sure the blit has finished before the bitmap's memory
  // is read directly.
  GdiFlush();
  // The top byte of a 32-bit BI_RGB pixel carries no colour and may hold anything, so it is masked
  // off before comparing.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<const uint32_t*>(bits)[i] & 0xFFFFFF;
  // The bitmap has to be out of the memory context before it can be deleted. `bits` belongs to the
  // bitmap, so the pixels are copied out before this point.
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, source);
  return pixels;
}

std::string title(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// A frame of `shape` in the packed layout: samples varying along the row
// and with `seed`, the first 16 samples the camera's bar code of `frame`.
std::vector<uint8_t> makeFrame(const Shape& shape, int32_t width, int32_t height, uint32_t seed, uint32_t frame) {
  const size_t samples = size_t(width) * size_t(height) * size_t(shape.bands);
  // 16-bit samples stay within ten bits, the range that kMono10Maximum scales.
  const uint32_t maxValue = shape.bits == 16 ? 1023 : 255;
  const uint32_t step = (maxValue + 1) / 16;
  // The low half is the frame number and the high half its complement, 64 bits in all: one group
  // of four bits for each of the first 16 samples.
  const uint64_t code = frame | (uint64_t{~frame} << 32);
  std::vector<uint8_t> bytes(samples * (shape.bits / 8));
  for (size_t i = 0; i < samples; ++i) {
    // A code sample sits in the middle of one of 16 equal levels. In 8-bit frame 41 (0x29) the
    // first sample carries 9 and becomes 9 × 16 + 8 = 152, the second carries 2 and becomes 40.
    // The other samples climb by 7 and wrap, shifted by the seed.
    uint32_t value = i < 16 ? uint32_t((code >> (4 * i)) & 0xF) * step + step / 2 : uint32_t((i * 7 + seed) % (maxValue + 1));
    if (shape.bits == 16) {
      std::memcpy(&bytes[i * 2], &value, 2);
    } else {
      bytes[i] = uint8_t(value);
    }
  }
  return bytes;
}

// What the window shows of that frame, as 0xRRGGBB.
std::vector<uint32_t> expectedPixels(const Shape& shape, const std::vector<uint8_t>& frame, size_t pixels) {
  std::vector<uint32_t> expected(pixels);
  for (size_t i = 0; i < pixels; ++i) {
    if (shape.bands == 3) {
      expected[i] = uint32_t(frame[i * 3]) << 16 | uint32_t(frame[i * 3 + 1]) << 8 | frame[i * 3 + 2];
      continue;
    }
    uint32_t grey = frame[i];
    if (shape.bits == 16) {
      uint16_t value = 0;
      std::memcpy(&value, &frame[i * 2], 2);
      // A sample of 512 gives 127.5 and rounds up to 128; 1023 gives 254.75 and shows as 255. The
      // cap keeps larger samples white instead of spilling into the next colour byte.
      grey = std::min(255u, uint32_t(std::lround(value * 255.0 / kMono10Maximum)));
    }
    expected[i] = grey << 16 | grey << 8 | grey;
  }
  return expected;
}

// Gives each test an application, a system and live view switched on, starting from a reset
// library. The reset in TearDown also ends displays and buffers that a test left behind, for
// example when it skipped halfway.
class LiveViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IsimReset();
    IsimSetLiveView(1);
    // A failed assertion here keeps the test body from running with a system that was not
    // allocated.
    ASSERT_NE(ImgAllocApplication(imaging_abi::kDefault, &application_), 0);
    ASSERT_NE(ImgAllocSystem("M_DEFAULT", imaging_abi::kDefault, imaging_abi::kDefault, &system_), 0);
  }
  void TearDown() override { IsimReset(); }

  int32_t allocate(const Shape& shape, int32_t width, int32_t height) {
    int32_t id = 0;
    if (shape.color) {
      ImgAllocBufferColor(system_, shape.bands, width, height, shape.bits, shape.attribute, &id);
    } else {
      ImgAllocBuffer2d(system_, width, height, shape.bits, shape.attribute, &id);
    }
    // Without this setting the window would not be bound to the value * 255 / 1024 scaling that
    // expectedPixels assumes.
    if (shape.bits == 16) ImgSetBufferSetting(id, imaging_abi::kSettingMaximum, kMono10Maximum);
    return id;
  }

  int32_t allocateDisplay() {
    int32_t id = 0;
    ImgAllocDisplay(system_, imaging_abi::kDefault, "M_DEFAULT", imaging_abi::kDefault, &id);
    return id;
  }

  static void put(const Shape& shape, int32_t buffer, int32_t width, int32_t height, const std::vector<uint8_t>& frame) {
    // The choice goes by bands, so Bayer8 takes the single-band put although its buffer was
    // allocated as colour.
    if (shape.bands == 3) {
      ImgPutColor2d(buffer, imaging_abi::kFormatPackedRgb, imaging_abi::kAllBands, 0, 0, width, height, frame.data());
    } else {
      ImgPut2d(buffer, 0, 0, width, height, frame.data());
    }
  }

  // The window of a display showing a fresh buffer; skips the test where no
  // window can open (no X server).
  HWND showBuffer(int32_t display, int32_t buffer) {
    ImgSelectDisplay(display, buffer);
    // The handle is read straight after the selection, without polling, so the window has to exist
    // by the time ImgSelectDisplay returns.
    return reinterpret_cast<HWND>(IsimDisplayWindow(display));
  }

  int32_t application_ = 0;
  int32_t system_ = 0;
};

// GTEST_SKIP returns from the function it stands in, so this has to be a macro used directly in a
// test body. The do-while makes it a single statement.
#define SKIP_WITHOUT_WINDOW(window)                                               \
  do {                                                                            \
    if ((window) == nullptr) GTEST_SKIP() << "no window opens here (no display server)"; \
  } while (false)

TEST_F(LiveViewTest, WindowShowsEachFormatAndFollowsPuts) {
  // Wider than the narrowest window a title bar allows.
  constexpr int32_t kWidth = 240;
  constexpr int32_t kHeight = 40;
  for (const Shape& shape : {kMono8, kMono16, kRgb24, kBayer8}) {
    SCOPED_TRACE(shape.name);
    const int32_t display = allocateDisplay();
    const int32_t buffer = allocate(shape, kWidth, kHeight);
    const std::vector<uint8_t> first = makeFrame(shape, kWidth, kHeight, 1, 41);
    // The put comes before the selection, so the first image has to come from what the buffer
    // already holds.
    put(shape, buffer, kWidth, kHeight, first);
    HWND window = showBuffer(display, buffer);
    SKIP_WITHOUT_WINDOW(window);
    EXPECT_TRUE(IsWindowVisible(window));
    RECT client{};
    GetClientRect(window, &client);
    // An assertion, because the pixel comparisons below mean nothing if the client area has
    // another size.
    ASSERT_EQ(client.right, kWidth);
    ASSERT_EQ(client.bottom, kHeight);

    const size_t pixels = size_t(kWidth) * kHeight;
    const std::vector<uint32_t> firstShown = expectedPixels(shape, first, pixels);
    EXPECT_TRUE(waitFor([&] { return clientPixels(window, kWidth, kHeight) == firstShown; }));
    // The number 41 was passed only inside the samples, so the title has to get it from the code
    // in the first 16.
    EXPECT_TRUE(waitFor([&] { return title(window).find("frame 41") != std::string::npos; })) << title(window);
    EXPECT_NE(title(window).find("240 x 40 " + std::string(shape.name)), std::string::npos) << title(window);

    for (uint32_t frame = 42; frame < 45; ++frame) {
      // The seed changes with the frame number, so an image left over from an earlier put cannot
      // match.
      const std::vector<uint8_t> later = makeFrame(shape, kWidth, kHeight, frame * 13, frame);
      put(shape, buffer, kWidth, kHeight, later);
      const std::vector<uint32_t> shown = expectedPixels(shape, later, pixels);
      EXPECT_TRUE(waitFor([&] { return clientPixels(window, kWidth, kHeight) == shown; })) << "frame " << frame;
    }
    ImgFreeDisplay(display);
    ImgFreeBuffer(buffer);
    // Checked without polling: the window must be gone once the free calls have returned.
    EXPECT_FALSE(IsWindow(window));
  }
}

TEST_F(LiveViewTest, CopyAndFillRepaint) {
  const int32_t display = allocateDisplay();
  const int32_t shown = allocate(kMono8, 240, 16);
  const int32_t source = allocate(kMono8, 240, 16);
  HWND window = showBuffer(display, shown);
  SKIP_WITHOUT_WINDOW(window);
  const std::vector<uint8_t> frame = makeFrame(kMono8, 240, 16, 5, 7);
  // The frame goes into a buffer that is not on display, so only ImgCopyBuffer can bring it to the
  // window.
  put(kMono8, source, 240, 16, frame);
  ImgCopyBuffer(source, shown);
  const std::vector<uint32_t> copied = expectedPixels(kMono8, frame, 240 * 16);
  EXPECT_TRUE(waitFor([&] { return clientPixels(window, 240, 16) == copied; }));
  ImgFillBuffer(shown, 200.0);
  // 200 is 0xC8, repeated in all three colour bytes.
  const std::vector<uint32_t> filled(240 * 16, 0xC8C8C8);
  EXPECT_TRUE(waitFor([&] { return clientPixels(window, 240, 16) == filled; }));
}

TEST_F(LiveViewTest, SwitchedOffOrUnselectedOpensNoWindow) {
  const int32_t display = allocateDisplay();
  const int32_t buffer = allocate(kMono8, 240, 16);
  IsimSetLiveView(0);
  ImgSelectDisplay(display, buffer);
  EXPECT_EQ(IsimDisplayWindow(display), 0u);

  // With -1 in place of 0 or 1, the environment variable set next is what has to keep the window
  // closed.
  IsimSetLiveView(-1);
  ASSERT_EQ(_putenv("MIL_SIM_LIVE_VIEW=0"), 0);
  ImgSelectDisplay(display, buffer);
  EXPECT_EQ(IsimDisplayWindow(display), 0u);
  // An empty value removes the variable from the environment, so later tests do not inherit it.
  ASSERT_EQ(_putenv("MIL_SIM_LIVE_VIEW="), 0);

  IsimSetLiveView(1);
  HWND window = showBuffer(display, buffer);
  SKIP_WITHOUT_WINDOW(window);
  // Selecting buffer 0 takes the buffer off the display and destroys the window, while the display
  // itself stays allocated.
  ImgSelectDisplay(display, 0);
  EXPECT_EQ(IsimDisplayWindow(display), 0u);
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(LiveViewTest, KeysAndNoteReachTheApplication) {
  const int32_t display = allocateDisplay();
  const int32_t buffer = allocate(kMono8, 240, 16);
  HWND window = showBuffer(display, buffer);
  SKIP_WITHOUT_WINDOW(window);
  EXPECT_EQ(IsimSetDisplayNote(display, "3 time-outs"), 0);
  EXPECT_TRUE(waitFor([&] { return title(window).find("| 3 time-outs") != std::string::npos; })) << title(window);
  // Posted messages keep their order in the window's queue, which is why "mn" can be expected
  // exactly.
  PostMessageA(window, WM_CHAR, 'm', 0);
  PostMessageA(window, WM_CHAR, 'n', 0);
  std::string keys;
  EXPECT_TRUE(waitFor([&] {
    // Each call takes at most one key, and 0 means none is waiting. The string collects them
    // across polls, so the two keys may arrive at different times.
    if (const int32_t key = IsimDisplayKey(display)) keys += char(key);
    return keys.size() == 2;
  }));
  EXPECT_EQ(keys, "mn");
  EXPECT_EQ(IsimDisplayKey(display), 0);
}

// The ways a window's life can end, each step one of these.
enum class Step { kCloseWindow, kFreeDisplay, kFreeBuffer, kReset };

TEST_F(LiveViewTest, ClosingAndFreeingInAnyOrderLeaveNothing) {
  // Closing is tried before and after each kind of free. Where the display goes first, the later
  // close is posted to a window that no longer exists and must change nothing.
  const std::vector<std::vector<Step>> orders = {
      {Step::kCloseWindow, Step::kFreeDisplay, Step::kFreeBuffer},
      {Step::kCloseWindow, Step::kFreeBuffer, Step::kFreeDisplay},
      {Step::kFreeDisplay, Step::kCloseWindow, Step::kFreeBuffer},
      {Step::kFreeDisplay, Step::kFreeBuffer},
      {Step::kFreeBuffer, Step::kFreeDisplay},
      {Step::kFreeBuffer, Step::kCloseWindow, Step::kFreeDisplay},
      {Step::kReset},
  };
  {
    // A trial window decides whether to skip before the passes begin, since inside them a missing
    // window is a failure. The reset at the start of the first order clears it away.
    const int32_t display = allocateDisplay();
    const int32_t buffer = allocate(kMono8, 240, 48);
    SKIP_WITHOUT_WINDOW(showBuffer(display, buffer));
  }
  // The first pass lets the window class, Wine's and the thread library's
  // own first-use allocations happen; the second must leave the gauges
  // where the first did.
  vortane::testing::ProcessGauges afterPass[2];
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t row = 0; row < orders.size(); ++row) {
      SCOPED_TRACE("pass " + std::to_string(pass) + ", order " + std::to_string(row));
      IsimReset();
      IsimSetLiveView(1);
      ASSERT_NE(ImgAllocApplication(imaging_abi::kDefault, &application_), 0);
      ASSERT_NE(ImgAllocSystem("M_DEFAULT", imaging_abi::kDefault, imaging_abi::kDefault, &system_), 0);
      const int32_t display = allocateDisplay();
      const int32_t buffer = allocate(kMono8, 240, 48);
      HWND window = showBuffer(display, buffer);
      // This assertion stands before the thread starts: returning with a running std::thread that
      // was never joined would terminate the process. The steps below use EXPECT for the same
      // reason.
      ASSERT_NE(window, nullptr);
      // A grab thread keeps putting throughout.
      std::atomic<bool> stop{false};
      // The thread does not stop when a step frees the buffer, so puts with a freed id have to be
      // harmless as well. It captures locals by reference and must be joined within this turn of
      // the loop.
      std::thread grab([&] {
        const std::vector<uint8_t> frame = makeFrame(kMono8, 240, 48, 3, 1);
        while (!stop.load()) ImgPut2d(buffer, 0, 0, 240, 48, frame.data());
      });
      for (const Step step : orders[row]) {
        switch (step) {
          case Step::kCloseWindow:
            PostMessageA(window, WM_CLOSE, 0, 0);
            // WM_CLOSE is only posted, so the test waits until the display reports no window. If
            // the window is already gone, the first poll succeeds.
            EXPECT_TRUE(waitFor([&] { return IsimDisplayWindow(display) == 0; }));
            break;
          case Step::kFreeDisplay:
            ImgFreeDisplay(display);
            break;
          case Step::kFreeBuffer:
            ImgFreeBuffer(buffer);
            break;
          case Step::kReset:
            IsimReset();
            break;
        }
      }
      // The grab thread ends before the checks, so no put is still running while windows and
      // objects are counted.
      stop.store(true);
      grab.join();
      EXPECT_FALSE(IsWindow(window));
      EXPECT_EQ(IsimLiveObjects(ISIM_OBJECT_DISPLAY), 0);
      EXPECT_EQ(IsimLiveObjects(ISIM_OBJECT_BUFFER), 0);
    }
    afterPass[pass] = vortane::testing::readProcessGauges();
  }
  // A pass runs every order once: an order that leaked a thread or a handle
  // would leave the second pass at least that many above the first. Wine's
  // own worker threads and handles come and go by one or two, so the counts
  // are allowed less than one per order, within a bounded wait.
  const int allowance = static_cast<int>(orders.size()) - 1;
  EXPECT_TRUE(waitFor([&] {
    // The gauges are read afresh on each poll, which gives threads that are still ending time to
    // disappear.
    const auto now = vortane::testing::readProcessGauges();
    return now.threads <= afterPass[0].threads + allowance && now.handles <= afterPass[0].handles + allowance;
  })) << "threads " << vortane::testing::readProcessGauges().threads << " against " << afterPass[0].threads
      << ", handles " << vortane::testing::readProcessGauges().handles << " against " << afterPass[0].handles;
}

TEST_F(LiveViewTest, FreeingFromAnotherThreadWhilePutting) {
  for (int round = 0; round < 5; ++round) {
    const int32_t display = allocateDisplay();
    const int32_t buffer = allocate(kMono8, 240, 48);
    HWND window = showBuffer(display, buffer);
    SKIP_WITHOUT_WINDOW(window);
    std::thread grab([&] {
      const std::vector<uint8_t> frame = makeFrame(kMono8, 240, 48, 3, 1);
      // The count is fixed and there is no stop flag, so the puts may overlap the frees at any
      // point or go on after them.
      for (int i = 0; i < 2000; ++i) ImgPut2d(buffer, 0, 0, 240, 48, frame.data());
    });
    std::thread release([&] {
      // Even rounds free the buffer while the display still shows it; odd rounds free the display
      // first.
      if (round % 2 == 0) ImgFreeBuffer(buffer);
      ImgFreeDisplay(display);
      if (round % 2 != 0) ImgFreeBuffer(buffer);
    });
    release.join();
    // Both threads use this round's locals by reference, so both are joined before the round ends.
    grab.join();
    EXPECT_FALSE(IsWindow(window));
  }
}

}  // namespace
