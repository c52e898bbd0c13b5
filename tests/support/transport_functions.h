// The transport functions that the randomised tests make fail or wait.
#pragma once

#include <iterator>

namespace vortane::testing {

// Not the close functions: a refused close leaves its handle with the
// transport layer, which the leak checks would blame on the system (the
// fault matrix covers them).
inline constexpr const char* kFaultableTransportFunctions[] = {
    "TLOpen",           "TLUpdateInterfaceList", "TLGetNumInterfaces",   "TLGetInterfaceID",
    "TLOpenInterface",  "IFUpdateDeviceList",    "IFGetNumDevices",      "IFGetDeviceID",
    "IFOpenDevice",     "DevGetPort",            "DevGetNumDataStreams", "DevGetDataStreamID",
    "DevOpenDataStream", "DSAllocAndAnnounceBuffer", "DSQueueBuffer",    "DSGetBufferInfo",
    "DSStartAcquisition", "DSStopAcquisition",   "DSFlushQueue",         "GCRegisterEvent",
    "GCUnregisterEvent", "EventGetData",         "RegOpen",              "RegGetData",
    "RegSetData"};
inline constexpr int kFaultableTransportFunctionCount = static_cast<int>(std::size(kFaultableTransportFunctions));

}  // namespace vortane::testing
