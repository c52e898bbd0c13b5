// The Windows build's display window: plain Win32 and GDI, one thread per
// window. The thread owns the window and everything it paints; other threads
// only read the handle, queue nothing but their wishes (a note for the
// title, or the whole title) and take the keys typed into it.
#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "display_image.h"
#include "live_window.h"
#include "object_table.h"

namespace imaging_sim {
namespace {

constexpr char kClassName[] = "ImagingSimDisplay";
// How long opening waits for the window thread to have its window.
constexpr DWORD kOpenWaitMs = 10000;
// Refreshes a second where the screen does not tell its rate.
constexpr int kDefaultRefreshHz = 60;
// How often the title's frame rate is measured.
constexpr DWORD kRateWindowMs = 500;
// Pixels of the caption beside its icon, buttons and frame that no title
// text goes into.
constexpr int kCaptionMargin = 8;
// Share of the screen a window may cover at most.
constexpr double kMaxScreenShare = 0.9;

// Owns a kernel handle; closing is resetting.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) noexcept : handle_(handle) {}
  ~OwnedHandle() { reset(); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  HANDLE get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != nullptr; }
  void reset(HANDLE handle = nullptr) noexcept {
    if (handle_ != nullptr) CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = nullptr;
};

// The screen's device context, and a memory one, released on scope exit.
class ScreenCopy {
 public:
  ScreenCopy(int width, int height) noexcept : screen_(GetDC(nullptr)), width_(width), height_(height) {
    if (screen_ == nullptr) return;
    memory_ = CreateCompatibleDC(screen_);
    BITMAPINFO info = bitmapInfo(width, height);
    bitmap_ = CreateDIBSection(screen_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    if (memory_ != nullptr && bitmap_ != nullptr) previous_ = SelectObject(memory_, bitmap_);
  }
  ~ScreenCopy() {
    if (previous_ != nullptr) SelectObject(memory_, previous_);
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
    if (memory_ != nullptr) DeleteDC(memory_);
    if (screen_ != nullptr) ReleaseDC(nullptr, screen_);
  }
  ScreenCopy(const ScreenCopy&) = delete;
  ScreenCopy& operator=(const ScreenCopy&) = delete;

  // Copies the screen's rectangle at x, y; the BGRX pixels, top row first,
  // or null when it cannot.
  const uint8_t* copy(int x, int y) noexcept {
    if (previous_ == nullptr || !BitBlt(memory_, 0, 0, width_, height_, screen_, x, y, SRCCOPY)) return nullptr;
    GdiFlush();
    return static_cast<const uint8_t*>(bits_);
  }

  // A 32-bit top-down bitmap of width x height.
  static BITMAPINFO bitmapInfo(int width, int height) noexcept {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
  }

 private:
  HDC screen_ = nullptr;
  HDC memory_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  void* bits_ = nullptr;
  int width_;
  int height_;
};

// Whether the process's window station shows windows: a service's does not.
bool windowStationVisible() noexcept {
  HWINSTA station = GetProcessWindowStation();
  USEROBJECTFLAGS flags{};
  DWORD needed = 0;
  return station != nullptr && GetUserObjectInformationA(station, UOI_FLAGS, &flags, sizeof flags, &needed) &&
         (flags.dwFlags & WSF_VISIBLE) != 0;
}

HINSTANCE thisModule() noexcept {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&thisModule), &module);
  return module;
}

class Win32LiveWindow final : public LiveWindow {
 public:
  Win32LiveWindow(const ObjectTable& objects, int32_t displayId, int32_t bufferId) noexcept
      : objects_(objects), displayId_(displayId), bufferId_(bufferId) {}

  // Asks the window thread to close the window and waits for it to end.
  ~Win32LiveWindow() override {
    if (!thread_) return;
    SetEvent(stop_.get());
    WaitForSingleObject(thread_.get(), INFINITE);
  }

  // Starts the window thread and waits for its window; false when there is
  // none (the thread has then ended).
  bool start() noexcept {
    stop_.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    ready_.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!stop_ || !ready_) return false;
    thread_.reset(CreateThread(nullptr, 0, &Win32LiveWindow::threadEntry, this, 0, nullptr));
    if (!thread_) return false;
    const HANDLE either[] = {ready_.get(), thread_.get()};
    if (WaitForMultipleObjects(2, either, FALSE, kOpenWaitMs) == WAIT_OBJECT_0) return true;
    SetEvent(stop_.get());
    WaitForSingleObject(thread_.get(), INFINITE);
    thread_.reset();
    return false;
  }

  uintptr_t handle() const noexcept override { return reinterpret_cast<uintptr_t>(window_.load()); }

  int32_t takeKey() noexcept override {
    std::lock_guard guard(inputLock_);
    if (keyCount_ == 0) return 0;
    const int32_t key = keys_[keyFirst_];
    keyFirst_ = (keyFirst_ + 1) % keys_.size();
    --keyCount_;
    return key;
  }

  void setNote(const char* text) noexcept override {
    std::lock_guard guard(inputLock_);
    std::snprintf(note_.data(), note_.size(), "%s", text);
    titleDue_.store(true);
  }

  void setTitle(const char* text) noexcept override {
    std::lock_guard guard(inputLock_);
    std::snprintf(title_.data(), title_.size(), "%s", text);
    titleDue_.store(true);
  }

  bool saveScreenshot(const char* path) const noexcept override {
    RECT rect{};
    HWND window = window_.load();
    if (window == nullptr || !GetWindowRect(window, &rect)) return false;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return false;
    ScreenCopy screen(width, height);
    const uint8_t* pixels = screen.copy(rect.left, rect.top);
    if (pixels == nullptr) return false;
    PackedImage image;
    image.samples.reset(new (std::nothrow) uint8_t[size_t(width) * size_t(height) * 3]);
    if (!image.samples) return false;
    image.width = width;
    image.height = height;
    image.bits = 8;
    image.bands = 3;
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
      image.samples[i * 3] = pixels[i * 4 + 2];
      image.samples[i * 3 + 1] = pixels[i * 4 + 1];
      image.samples[i * 3 + 2] = pixels[i * 4];
    }
    return writePng(image, path);
  }

 private:
  // The window thread: makes the window, signals ready_, then until stop_
  // handles the window's messages and repaints when the buffer changed, at
  // most once a refresh interval. Ends with the window closed.
  static DWORD WINAPI threadEntry(void* self) {
    static_cast<Win32LiveWindow*>(self)->run();
    return 0;
  }

  void run() noexcept {
    if (!createWindow()) return;
    refresh(GetTickCount());
    SetEvent(ready_.get());
    const DWORD intervalMs = refreshIntervalMs();
    DWORD lastRefresh = GetTickCount();
    for (;;) {
      const DWORD sinceRefresh = GetTickCount() - lastRefresh;
      const DWORD waitMs = window_.load() == nullptr ? INFINITE : intervalMs - std::min(sinceRefresh, intervalMs);
      const HANDLE stop = stop_.get();
      if (MsgWaitForMultipleObjects(1, &stop, FALSE, waitMs, QS_ALLINPUT) == WAIT_OBJECT_0) break;
      MSG message;
      while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
      const DWORD now = GetTickCount();
      if (window_.load() != nullptr && now - lastRefresh >= intervalMs) {
        refresh(now);
        lastRefresh = now;
      }
    }
    if (HWND window = window_.load()) DestroyWindow(window);
  }

  static bool registerClass() noexcept {
    static const bool registered = [] {
      WNDCLASSEXA windowClass{};
      windowClass.cbSize = sizeof windowClass;
      windowClass.lpfnWndProc = &Win32LiveWindow::windowProc;
      windowClass.hInstance = thisModule();
      windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
      windowClass.lpszClassName = kClassName;
      return RegisterClassExA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
  }

  // A window whose client area is the buffer's size, shrunk to fit the
  // screen, shown without taking the focus.
  bool createWindow() noexcept {
    IsimBufferInfo info{};
    if (!windowStationVisible() || !registerClass() || !objects_.bufferInfo(bufferId_, info)) return false;
    const double share = std::min({1.0, kMaxScreenShare * GetSystemMetrics(SM_CXSCREEN) / info.width,
                                   kMaxScreenShare * GetSystemMetrics(SM_CYSCREEN) / info.height});
    RECT rect{0, 0, std::max(1, int(info.width * share)), std::max(1, int(info.height * share))};
    constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
    AdjustWindowRect(&rect, kStyle, FALSE);
    HWND window = CreateWindowExA(0, kClassName, "Display", kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                  rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, thisModule(),
                                  this);
    if (window == nullptr) return false;
    window_.store(window);
    rateStart_ = GetTickCount();
    rateWrites_ = info.writeCount;
    ShowWindow(window, SW_SHOWNOACTIVATE);
    return true;
  }

  static DWORD refreshIntervalMs() noexcept {
    int hertz = 0;
    if (HDC screen = GetDC(nullptr)) {
      hertz = GetDeviceCaps(screen, VREFRESH);
      ReleaseDC(nullptr, screen);
    }
    return DWORD(1000 / (hertz >= 24 ? hertz : kDefaultRefreshHz));
  }

  // Copies the buffer out when its writes or fills changed and repaints;
  // updates the title's frame rate every kRateWindowMs.
  void refresh(DWORD now) noexcept {
    IsimBufferInfo info{};
    if (!objects_.bufferInfo(bufferId_, info)) return;
    if (!shown_ || info.writeCount != shownWrites_ || info.fillCount != shownFills_) {
      shownWrites_ = info.writeCount;
      shownFills_ = info.fillCount;
      if (objects_.snapshot(bufferId_, image_) && resizeScreen()) {
        toScreenPixels(image_, screen_.data());
        frameNumber_ = stampedFrameNumber(image_);
        shown_ = true;
        HWND window = window_.load();
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
      }
    }
    if (now - rateStart_ >= kRateWindowMs) {
      framesPerSecond_ = (info.writeCount - rateWrites_) * 1000.0 / double(now - rateStart_);
      rateStart_ = now;
      rateWrites_ = info.writeCount;
      titleDue_.store(true);
    }
    if (titleDue_.exchange(false)) updateTitle(info);
  }

  bool resizeScreen() noexcept {
    try {
      screen_.resize(size_t(image_.width) * size_t(image_.height) * 4);
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  void updateTitle(const IsimBufferInfo& info) noexcept {
    std::array<char, 128> note{};
    std::array<char, 256> title{};
    {
      std::lock_guard guard(inputLock_);
      note = note_;
      title = title_;
    }
    if (title[0] != '\0') {
      fitToCaption(title.data());
      SetWindowTextA(window_.load(), title.data());
      return;
    }
    char frame[16] = "-";
    if (frameNumber_) std::snprintf(frame, sizeof frame, "%u", *frameNumber_);
    char own[256];
    std::snprintf(own, sizeof own, "Display %d: %d x %d %s, %.1f fps, frame %s%s%s", displayId_, info.width,
                  info.height, displayFormatName(info.bits, info.bands, info.colorAllocation != 0), framesPerSecond_,
                  frame, note[0] != '\0' ? " | " : "", note.data());
    SetWindowTextA(window_.load(), own);
  }

  // Leaves out the last " | " section of `title` while the caption font
  // draws it wider than the caption's room: the window less its icon and
  // three buttons.
  void fitToCaption(char* title) const noexcept {
    HWND window = window_.load();
    RECT rect{};
    if (!GetWindowRect(window, &rect)) return;
    const int room = rect.right - rect.left - GetSystemMetrics(SM_CXSMICON) - 3 * GetSystemMetrics(SM_CXSIZE) -
                     2 * GetSystemMetrics(SM_CXFRAME) - kCaptionMargin;
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return;
    HDC context = GetDC(window);
    if (context == nullptr) return;
    HFONT font = CreateFontIndirectA(&metrics.lfCaptionFont);
    HGDIOBJ previous = font != nullptr ? SelectObject(context, font) : nullptr;
    for (;;) {
      SIZE size{};
      if (!GetTextExtentPoint32A(context, title, static_cast<int>(std::strlen(title)), &size) || size.cx <= room) break;
      char* cut = nullptr;
      for (char* at = std::strstr(title, " | "); at != nullptr; at = std::strstr(at + 1, " | ")) cut = at;
      if (cut == nullptr) break;
      *cut = '\0';
    }
    if (previous != nullptr) SelectObject(context, previous);
    if (font != nullptr) DeleteObject(font);
    ReleaseDC(window, context);
  }

  void paint(HWND window) noexcept {
    PAINTSTRUCT paint;
    HDC context = BeginPaint(window, &paint);
    RECT client{};
    GetClientRect(window, &client);
    if (shown_) {
      const BITMAPINFO info = ScreenCopy::bitmapInfo(image_.width, image_.height);
      SetStretchBltMode(context, COLORONCOLOR);
      StretchDIBits(context, 0, 0, client.right, client.bottom, 0, 0, image_.width, image_.height, screen_.data(),
                    &info, DIB_RGB_COLORS, SRCCOPY);
    } else {
      FillRect(context, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    EndPaint(window, &paint);
  }

  void keyTyped(int32_t key) noexcept {
    std::lock_guard guard(inputLock_);
    if (keyCount_ == keys_.size()) return;  // full: the key is dropped
    keys_[(keyFirst_ + keyCount_) % keys_.size()] = key;
    ++keyCount_;
  }

  // Runs on the window thread, inside its message handling.
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32LiveWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
      case WM_PAINT:
        self->paint(window);
        return 0;
      case WM_ERASEBKGND:
        return 1;
      case WM_CHAR:
        self->keyTyped(int32_t(wParam));
        return 0;
      case WM_DESTROY:
        self->window_.store(nullptr);
        return 0;
      default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
  }

  const ObjectTable& objects_;
  const int32_t displayId_;
  const int32_t bufferId_;

  // The window thread's own.
  PackedImage image_;            // the pixels shown
  std::vector<uint8_t> screen_;  // image_ as BGRX
  bool shown_ = false;
  uint32_t shownWrites_ = 0;
  uint32_t shownFills_ = 0;
  std::optional<uint32_t> frameNumber_;
  DWORD rateStart_ = 0;
  uint32_t rateWrites_ = 0;
  double framesPerSecond_ = 0.0;

  std::atomic<HWND> window_{nullptr};  // the window thread writes, any thread reads
  std::atomic<bool> titleDue_{true};   // any thread sets, the window thread takes

  mutable std::mutex inputLock_;  // guards keys_, keyFirst_, keyCount_, note_, title_ (the window thread and callers)
  std::array<int32_t, 32> keys_{};
  size_t keyFirst_ = 0;
  size_t keyCount_ = 0;
  std::array<char, 128> note_{};
  std::array<char, 256> title_{};

  // Closed in reverse: the thread's handle first, once it has ended.
  OwnedHandle stop_;
  OwnedHandle ready_;
  OwnedHandle thread_;
};

}  // namespace

std::unique_ptr<LiveWindow> LiveWindow::open(const ObjectTable& objects, int32_t displayId, int32_t bufferId) noexcept {
  std::unique_ptr<Win32LiveWindow> window(new (std::nothrow) Win32LiveWindow(objects, displayId, bufferId));
  if (!window || !window->start()) return nullptr;
  return window;
}

}  // namespace imaging_sim
