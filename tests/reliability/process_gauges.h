// The process's own resource counts, for tests that must leave them where
// they found them: live heap bytes, operating-system handles (Windows) or
// open file descriptors (elsewhere), and threads.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#include <tlhelp32.h>
#else
#include <filesystem>
#include <fstream>
#include <string>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VORTANE_TEST_SANITIZER_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORTANE_TEST_SANITIZER_HEAP 1
#endif
#if defined(VORTANE_TEST_SANITIZER_HEAP)
#include <cstddef>
// The sanitizer runtimes' count of live heap bytes (their public interface;
// gcc installs no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#elif !defined(_WIN32)
#include <malloc.h>
#endif

namespace vortane::testing {

struct ProcessGauges {
  int64_t heapBytes = 0;
  int handles = 0;
  int threads = 0;
};

#if defined(VORTANE_TEST_SANITIZER_HEAP)
// The sanitizers count live allocations exactly.
inline int64_t heapBytes() { return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes()); }
#elif defined(_WIN32)
// The busy blocks of every heap of the process.
inline int64_t heapBytes() {
  HANDLE heaps[64];
  const DWORD count = GetProcessHeaps(64, heaps);
  int64_t bytes = 0;
  for (DWORD i = 0; i < count && i < 64; ++i) {
    PROCESS_HEAP_ENTRY entry{};
    HeapLock(heaps[i]);
    while (HeapWalk(heaps[i], &entry)) {
      if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) bytes += entry.cbData;
    }
    HeapUnlock(heaps[i]);
  }
  return bytes;
}
#else
inline int64_t heapBytes() { return static_cast<int64_t>(mallinfo2().uordblks); }
#endif
// Room for the test framework's own allocations.
inline constexpr int64_t kHeapNoise = 64 * 1024;

#if defined(_WIN32)
// Handles: the process's count, or where that is not kept (Wine answers 0)
// the slot of the next handle given out, which rises while handles leak.
inline int handleGauge() {
  DWORD count = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &count) && count != 0) return static_cast<int>(count);
  const HANDLE probe = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  CloseHandle(probe);
  return static_cast<int>(reinterpret_cast<uintptr_t>(probe) / 4);
}

inline ProcessGauges readProcessGauges() {
  ProcessGauges gauges;
  gauges.heapBytes = heapBytes();
  gauges.handles = handleGauge();
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++gauges.threads;
  }
  CloseHandle(snapshot);
  return gauges;
}
#else
inline ProcessGauges readProcessGauges() {
  ProcessGauges gauges;
  gauges.heapBytes = heapBytes();
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++gauges.handles;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Threads:", 0) == 0) gauges.threads = std::stoi(line.substr(8));
  }
  return gauges;
}
#endif

}  // namespace vortane::testing
