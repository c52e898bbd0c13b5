/*
 * Reports the version stored in the loaded library's file, or a text saying why there is none.
 */
#include "library_version.h"

#ifdef _WIN32
#include <windows.h>

#include <vector>
#endif

namespace vortane_grab {

#ifdef _WIN32

std::string libraryFileVersion() {
  // Finds the DLL only if the process has already loaded it, and takes no reference to it.
  const HMODULE module = GetModuleHandleA("VORTANE.dll");
  char path[MAX_PATH] = {};
  if (module == nullptr || GetModuleFileNameA(module, path, sizeof path) == 0) return "unknown: VORTANE.dll not found";
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
  std::vector<char> info(size);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  // Evaluated left to right, so each call relies on the one before; fixed points into info.
  if (size == 0 || !GetFileVersionInfoA(path, 0, size, info.data()) ||
      !VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedSize) || fixed == nullptr) {
    return std::string("none: ") + path + " has no version resource";
  }
  // Each 32-bit half packs two numbers: 0x00020005 reads as 2.5.
  return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
         std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionLS)) +
         " (" + path + ")";
}

#else

std::string libraryFileVersion() { return "none: the native shared library carries no version resource"; }

#endif

}  // namespace vortane_grab
