// Binary interface of the transport layer (BRASKEL.dll), as VORTANE calls it
// and as our stand-in implements it. Exported by name, stdcall on i386.
// Every function returns an int32 status: 0 success, negative failure, -8 a
// time-out. Handles are 32-bit opaque values in every build; 0 means none.
#pragma once

#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
// On 32-bit Windows the called function pops its own arguments, so a declaration whose parameters
// differ in number or width from the library's leaves the stack pointer wrong after the call.
#define TRANSPORT_CALL __stdcall
#else
#define TRANSPORT_CALL
#endif

#if defined(TRANSPORT_BUILDING_LIBRARY) && defined(__GNUC__) && !defined(_WIN32)
#define TRANSPORT_EXPORT __attribute__((visibility("default")))
#else
#define TRANSPORT_EXPORT
#endif

extern "C" {

// The handle comes back through the pointer because the return value is the status. Being 32 bits
// in every build, a handle cannot carry a pointer in a 64-bit build; an implementation there has
// to look its objects up by number.
TRANSPORT_EXPORT int32_t TRANSPORT_CALL TLOpen(uint32_t* transport);
TRANSPORT_EXPORT int32_t TRANSPORT_CALL TLClose(uint32_t transport);
TRANSPORT_EXPORT int32_t TRANSPORT_CALL TLUpdateInterfaceList(uint32_t transport, uint32_t reserved);
TRANSPORT_EXPORT int32_t TRANSPORT_CALL TLGetNumInterfaces(uint32_t transport, uint32_t* count);
// There is no separate capacity parameter, so the value behind size is the only place where the
// caller can state how much room id has.
TRANSPORT_EXPORT int32_t TRANSPORT_CALL TLGetInterfaceID(uint32_t transport, uint32_t index, char* id, uint32_t* size);
TRANSPORT_EXPORT int32_t TRANSPORT_CALL TLOpenInterface(uint32_t transport, const char* id, uint32_t* interfaceHandle);
TRANSPORT_EXPORT int32_t TRANSPORT_CALL IFClose(uint32_t interfaceHandle);
TRANSPORT_EXPORT int32_t TRANSPORT_CALL IFUpdateDeviceList(uint32_t interfaceHandle, uint32_t timeoutMs);
TRANSPORT_EXPORT int32_t TRANSPORT_CALL IFGetNumDevices(uint32_t interfaceHandle, uint32_t* count);
TRANSPORT_EXPORT int32_t TRANSPORT_CALL IFGetDeviceID(uint32_t interfaceHandle, uint32_t index, char* id,
                                                      uint32_t* size);
TRANSPORT_EXPORT int32_t TRANSPORT_CALL IFOpenDevice(uint32_t interfaceHandle, const char* id, int32_t access,
                                                     uint32_t* device);
TRANSPORT_EXPORT int32_t TRANSPORT_CALL DevClose(uint32_t device);
TRANSPORT_EXPORT int32_t TRANSPORT_CALL DevGetPort(uint32_t device, uint32_t* port);
TRANSPORT_EXPORT int32_t TRANSPORT_CALL DevGetNumDataStreams(uint32_t device, uint32_t* count);
TRANSPORT_EXPORT int32_t TRANSPORT_CALL DevGetDataStreamID(uint32_t device, uint32_t index, char* id, uint32_t* size);
TRANSPORT_EXPORT int32_t TRANSPORT_CALL DevOpenDataStream(uint32_t device, const char* id, uint32_t* stream);
TRANSPORT_EXPORT int32_t TRANSPORT_CALL DSClose(uint32_t stream);
// userValue is 32 bits wide, like the field in NewBufferEvent, so an index fits but a 64-bit
// pointer would be cut short.
TRANSPORT_EXPORT int32_t TRANSPORT_CALL DSAllocAndAnnounceBuffer(uint32_t stream, uint32_t size, uint32_t userValue,
                                                                 uint32_t* buffer);
TRANSPORT_EXPORT int32_t TRANSPORT_CALL DSQueueBuffer(uint32_t stream, uint32_t buffer);
TRANSPORT_EXPORT int32_t TRANSPORT_CALL DSGetBufferInfo(uint32_t stream, uint32_t buffer, int32_t info, int32_t* type,
                                                        void* value, uint32_t* size);
TRANSPORT_EXPORT int32_t TRANSPORT_CALL DSStartAcquisition(uint32_t stream, int32_t flags, uint64_t frameCount);
TRANSPORT_EXPORT int32_t TRANSPORT_CALL DSStopAcquisition(uint32_t stream, int32_t flags);
TRANSPORT_EXPORT int32_t TRANSPORT_CALL DSFlushQueue(uint32_t stream, int32_t mode);
TRANSPORT_EXPORT int32_t TRANSPORT_CALL GCRegisterEvent(uint32_t stream, int32_t eventType, uint32_t* event);
// Takes the stream and event type given at registration, not the event handle that GCRegisterEvent
// wrote.
TRANSPORT_EXPORT int32_t TRANSPORT_CALL GCUnregisterEvent(uint32_t stream, int32_t eventType);
// The time is 64-bit here but 32-bit in IFUpdateDeviceList. On i386 the arguments take 4 + 4 + 4 +
// 8 = 20 bytes. A 32-bit 0xFFFFFFFF widens to 4294967295 ms, about 49.7 days, not to the 64-bit
// maximum.
TRANSPORT_EXPORT int32_t TRANSPORT_CALL EventGetData(uint32_t event, void* data, uint32_t* size, uint64_t timeoutMs);
TRANSPORT_EXPORT int32_t TRANSPORT_CALL RegOpen(uint32_t port, uint32_t* features);
TRANSPORT_EXPORT int32_t TRANSPORT_CALL RegClose(uint32_t features);
TRANSPORT_EXPORT int32_t TRANSPORT_CALL RegGetData(uint32_t features, uint32_t featureId, int32_t kind,
                                                   int32_t* dataType, void* value, uint32_t* size);
// Type and size are read through pointers, so a caller needs objects with addresses, not bare
// literals.
TRANSPORT_EXPORT int32_t TRANSPORT_CALL RegSetData(uint32_t features, uint32_t featureId, int32_t kind,
                                                   const int32_t* dataType, const void* value, const uint32_t* size);

}  // extern "C"

namespace transport_abi {
// Negative like every failure, so a caller that treats an expired wait as normal must compare with
// this before testing for status below 0.
inline constexpr int32_t kTimeout = -8;
inline constexpr int32_t kEventNewBuffer = 1;
inline constexpr int32_t kBufferInfoBase = 0;
inline constexpr int32_t kAccessControl = 1;
inline constexpr int32_t kFlushInputToOutput = 0;
inline constexpr int32_t kFlushDiscardOutput = 1;
// Feature kinds of RegGetData and RegSetData.
inline constexpr int32_t kKindInteger = 0;
// Kinds and data types are separate numberings that agree only for strings: an integer is kind 0
// but type 6, a command kind 7 but type 5. Both are int32_t, so the compiler accepts a mix-up.
inline constexpr int32_t kKindString = 1;
inline constexpr int32_t kKindAccess = 2;
inline constexpr int32_t kKindCommand = 7;
// Data-type codes of RegSetData.
inline constexpr int32_t kTypeString = 1;
inline constexpr int32_t kTypeCommand = 5;  // also the trigger mode
inline constexpr int32_t kTypeInteger = 6;
// Access answers that mean writable.
inline constexpr int32_t kAccessReadWrite = 3;
// A test for writability has to accept both 2 and 3.
inline constexpr int32_t kAccessWriteOnly = 2;
// The new-buffer event record EventGetData fills.
struct NewBufferEvent {
  // Filled through a void pointer, so the compiler cannot check the layout: buffer at offset 0,
  // userValue at 4, 8 bytes in all.
  uint32_t buffer;
  uint32_t userValue;
};
}  // namespace transport_abi
