// The library exports every transport function by its plain name, and the
// control functions, so that programs can find them by name at run time.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "transport_sim/control.h"

namespace sim_test {
namespace {

constexpr const char* kExports[] = {
    "TLOpen",
    "TLClose",
    "TLUpdateInterfaceList",
    "TLGetNumInterfaces",
    "TLGetInterfaceID",
    "TLOpenInterface",
    "IFClose",
    "IFUpdateDeviceList",
    "IFGetNumDevices",
    "IFGetDeviceID",
    "IFOpenDevice",
    "DevClose",
    "DevGetPort",
    "DevGetNumDataStreams",
    "DevGetDataStreamID",
    "DevOpenDataStream",
    "DSClose",
    "DSAllocAndAnnounceBuffer",
    "DSQueueBuffer",
    "DSGetBufferInfo",
    "DSStartAcquisition",
    "DSStopAcquisition",
    "DSFlushQueue",
    "GCRegisterEvent",
    "GCUnregisterEvent",
    "EventGetData",
    "RegOpen",
    "RegClose",
    "RegGetData",
    "RegSetData",
    "TsimReset",
    "TsimLoadConfigText",
    "TsimFailCall",
    "TsimLogEntry",
    "TsimLiveHandles",
    "TsimRenderFrame",
    "TsimFrameNumber",
};

void* findExport(const char* name) {
#ifdef _WIN32
  HMODULE library = GetModuleHandleA("BRASKEL.dll");
  return library ? reinterpret_cast<void*>(GetProcAddress(library, name)) : nullptr;
#else
  return dlsym(RTLD_DEFAULT, name);
#endif
}

TEST(ExportsTest, EveryFunctionIsExportedByItsPlainName) {
  TsimLiveHandles(-1);  // the library is loaded
  for (const char* name : kExports) EXPECT_NE(findExport(name), nullptr) << name;
#ifdef _WIN32
  EXPECT_EQ(findExport("TLOpen@4"), nullptr) << "no decorated names";
#endif
}

}  // namespace
}  // namespace sim_test
