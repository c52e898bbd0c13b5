#include "stand_in_exports.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace vortane_grab {
namespace {

// An export of one of the libraries VORTANE has loaded, or nullptr.
void* findExport(const char* library, const char* name) {
#ifdef _WIN32
  const HMODULE module = GetModuleHandleA(library);
  return module == nullptr ? nullptr : reinterpret_cast<void*>(GetProcAddress(module, name));
#else
  (void)library;  // the shared libraries' names are in the global scope
  return dlsym(RTLD_DEFAULT, name);
#endif
}

template <typename Function>
void lookUp(Function*& function, const char* library, const char* name) {
  // The cast takes the field's own type, so a signature that differs from the export's goes
  // unnoticed here.
  function = reinterpret_cast<Function*>(findExport(library, name));
}

StandInExports lookUpAll() {
  StandInExports exports;
  lookUp(exports.readPixels, "MIL.dll", kReadPixelsName);
  lookUp(exports.loadConfigFile, "BRASKEL.dll", kLoadConfigFileName);
  lookUp(exports.cameraText, "BRASKEL.dll", "TsimGetText");
  lookUp(exports.cameraFrameCounts, "BRASKEL.dll", "TsimGetFrameStats");
  lookUp(exports.setLiveView, "MIL.dll", "IsimSetLiveView");
  lookUp(exports.displayWindow, "MIL.dll", "IsimDisplayWindow");
  lookUp(exports.displayKey, "MIL.dll", "IsimDisplayKey");
  lookUp(exports.setDisplayTitle, "MIL.dll", "IsimSetDisplayTitle");
  lookUp(exports.saveDisplayScreenshot, "MIL.dll", "IsimSaveDisplayScreenshot");
  return exports;
}

}  // namespace

const StandInExports& standInExports() {
  // Built once, even with several threads calling; a library loaded afterwards is not seen.
  static const StandInExports exports = lookUpAll();
  return exports;
}

}  // namespace vortane_grab
