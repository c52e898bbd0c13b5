// The transport-layer functions of BRASKEL.dll. Each runs on its caller's
// thread, first answers an armed fault if one is due, otherwise asks the
// simulator, and logs the call with what it answered. Nothing is thrown out
// of them: any exception becomes kError. Status codes: sim_status.h.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/abi/transport_abi.h"
#include "sim_status.h"
#include "simulator.h"

namespace transport_sim {
namespace {

uint64_t monotonicMicroseconds() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

TsimCall callOf(const char* function, uint32_t handle) {
  TsimCall call{};
  std::strncpy(call.function, function, sizeof call.function - 1);
  call.handle = handle;
  call.dataType = -1;
  return call;
}

void recordBytes(TsimCall& call, const void* bytes, size_t length) {
  call.valueLength = static_cast<uint32_t>(std::min(length, sizeof call.value));
  if (call.valueLength > 0) std::memcpy(call.value, bytes, call.valueLength);
}

// An identifier argument's bytes, up to its terminator (at most 128).
void recordId(TsimCall& call, const char* id) {
  if (id != nullptr) recordBytes(call, id, strnlen(id, sizeof call.value));
}

void recordCount(TsimCall& call, uint64_t count) { recordBytes(call, &count, sizeof count); }

// Runs one transport call: the fault, else `body(simulator)`, then the log.
template <typename Body>
int32_t logged(TsimCall call, Body&& body) {
  Simulator& simulator = Simulator::instance();
  call.timeUs = monotonicMicroseconds();
  int32_t status = kError;
  try {
    call.camera = simulator.cameraOfHandle(call.handle);
    const FaultActions fault = simulator.faults().consume(call.function, call.featureId);
    if (fault.delayMs != 0) simulator.faults().delay(fault);
    if (fault.refusal) {
      status = *fault.refusal;
    } else {
      status = body(simulator, call);
      if (fault.answer) status = *fault.answer;
    }
    call.status = status;
    simulator.log().append(call);
  } catch (...) {
    status = kError;
  }
  return status;
}

uint32_t sizeOf(const uint32_t* size) { return size ? *size : 0; }

}  // namespace
}  // namespace transport_sim

using transport_sim::logged;
using transport_sim::Simulator;

extern "C" {

// Opens the transport layer. Any thread.
int32_t TRANSPORT_CALL TLOpen(uint32_t* transport) {
  return logged(transport_sim::callOf("TLOpen", 0),
                [&](Simulator& simulator, TsimCall&) { return simulator.tlOpen(transport); });
}

// Closes a transport-layer handle.
int32_t TRANSPORT_CALL TLClose(uint32_t transport) {
  return logged(transport_sim::callOf("TLClose", transport),
                [&](Simulator& simulator, TsimCall&) { return simulator.tlClose(transport); });
}

// Accepts the update; the interface count is the configuration's.
int32_t TRANSPORT_CALL TLUpdateInterfaceList(uint32_t transport, uint32_t reserved) {
  TsimCall call = transport_sim::callOf("TLUpdateInterfaceList", transport);
  call.kind = static_cast<int32_t>(reserved);
  return logged(call, [&](Simulator& simulator, TsimCall&) { return simulator.tlUpdateInterfaceList(transport); });
}

// The number of interfaces (0 allowed).
int32_t TRANSPORT_CALL TLGetNumInterfaces(uint32_t transport, uint32_t* count) {
  return logged(transport_sim::callOf("TLGetNumInterfaces", transport),
                [&](Simulator& simulator, TsimCall&) { return simulator.tlGetNumInterfaces(transport, count); });
}

// Interface `index`'s identifier; one too long fills the buffer unterminated.
int32_t TRANSPORT_CALL TLGetInterfaceID(uint32_t transport, uint32_t index, char* id, uint32_t* size) {
  TsimCall call = transport_sim::callOf("TLGetInterfaceID", transport);
  call.kind = static_cast<int32_t>(index);
  call.size = transport_sim::sizeOf(size);
  return logged(
      call, [&](Simulator& simulator, TsimCall&) { return simulator.tlGetInterfaceId(transport, index, id, size); });
}

// Opens the interface of that identifier, with the device list as it is now.
int32_t TRANSPORT_CALL TLOpenInterface(uint32_t transport, const char* id, uint32_t* interfaceHandle) {
  TsimCall call = transport_sim::callOf("TLOpenInterface", transport);
  transport_sim::recordId(call, id);
  return logged(
      call, [&](Simulator& simulator, TsimCall&) { return simulator.tlOpenInterface(transport, id, interfaceHandle); });
}

// Closes an interface handle.
int32_t TRANSPORT_CALL IFClose(uint32_t interfaceHandle) {
  return logged(transport_sim::callOf("IFClose", interfaceHandle),
                [&](Simulator& simulator, TsimCall&) { return simulator.ifClose(interfaceHandle); });
}

// Takes the current cameras as the interface's device list (the time-out
// is unused).
int32_t TRANSPORT_CALL IFUpdateDeviceList(uint32_t interfaceHandle, uint32_t timeoutMs) {
  TsimCall call = transport_sim::callOf("IFUpdateDeviceList", interfaceHandle);
  call.kind = static_cast<int32_t>(timeoutMs);
  return logged(call, [&](Simulator& simulator, TsimCall&) { return simulator.ifUpdateDeviceList(interfaceHandle); });
}

// The number of devices in the list as of the last update.
int32_t TRANSPORT_CALL IFGetNumDevices(uint32_t interfaceHandle, uint32_t* count) {
  return logged(transport_sim::callOf("IFGetNumDevices", interfaceHandle),
                [&](Simulator& simulator, TsimCall&) { return simulator.ifGetNumDevices(interfaceHandle, count); });
}

// Device `index`'s identifier, as raw bytes; one too long fills the buffer
// unterminated.
int32_t TRANSPORT_CALL IFGetDeviceID(uint32_t interfaceHandle, uint32_t index, char* id, uint32_t* size) {
  TsimCall call = transport_sim::callOf("IFGetDeviceID", interfaceHandle);
  call.kind = static_cast<int32_t>(index);
  call.size = transport_sim::sizeOf(size);
  return logged(call, [&](Simulator& simulator, TsimCall& logging) {
    return simulator.ifGetDeviceId(interfaceHandle, index, id, size, logging.camera);
  });
}

// Opens the device of that identifier with access 1 to 4 (4 exclusive).
int32_t TRANSPORT_CALL IFOpenDevice(uint32_t interfaceHandle, const char* id, int32_t access, uint32_t* device) {
  TsimCall call = transport_sim::callOf("IFOpenDevice", interfaceHandle);
  call.kind = access;
  transport_sim::recordId(call, id);
  return logged(call, [&](Simulator& simulator, TsimCall& logging) {
    return simulator.ifOpenDevice(interfaceHandle, id, access, device, logging.camera);
  });
}

// Closes a device handle; its stream and feature handles stay open.
int32_t TRANSPORT_CALL DevClose(uint32_t device) {
  return logged(transport_sim::callOf("DevClose", device),
                [&](Simulator& simulator, TsimCall&) { return simulator.devClose(device); });
}

// The device's port, for RegOpen; valid while the device is open.
int32_t TRANSPORT_CALL DevGetPort(uint32_t device, uint32_t* port) {
  return logged(transport_sim::callOf("DevGetPort", device),
                [&](Simulator& simulator, TsimCall&) { return simulator.devGetPort(device, port); });
}

// Always one stream.
int32_t TRANSPORT_CALL DevGetNumDataStreams(uint32_t device, uint32_t* count) {
  return logged(transport_sim::callOf("DevGetNumDataStreams", device),
                [&](Simulator& simulator, TsimCall&) { return simulator.devGetNumDataStreams(device, count); });
}

// Stream 0's identifier, "Stream0".
int32_t TRANSPORT_CALL DevGetDataStreamID(uint32_t device, uint32_t index, char* id, uint32_t* size) {
  TsimCall call = transport_sim::callOf("DevGetDataStreamID", device);
  call.kind = static_cast<int32_t>(index);
  call.size = transport_sim::sizeOf(size);
  return logged(call,
                [&](Simulator& simulator, TsimCall&) { return simulator.devGetDataStreamId(device, index, id, size); });
}

// Opens the device's one stream; refused while it is open.
int32_t TRANSPORT_CALL DevOpenDataStream(uint32_t device, const char* id, uint32_t* stream) {
  TsimCall call = transport_sim::callOf("DevOpenDataStream", device);
  transport_sim::recordId(call, id);
  return logged(call, [&](Simulator& simulator, TsimCall&) { return simulator.devOpenDataStream(device, id, stream); });
}

// Closes a stream: stops its run, joins its thread, releases its buffers and
// its event. Any thread but a streaming thread (none runs user code).
int32_t TRANSPORT_CALL DSClose(uint32_t stream) {
  return logged(transport_sim::callOf("DSClose", stream),
                [&](Simulator& simulator, TsimCall&) { return simulator.dsClose(stream); });
}

// Allocates and announces a buffer of `size` bytes, held by the caller.
int32_t TRANSPORT_CALL DSAllocAndAnnounceBuffer(uint32_t stream, uint32_t size, uint32_t userValue, uint32_t* buffer) {
  TsimCall call = transport_sim::callOf("DSAllocAndAnnounceBuffer", stream);
  call.size = size;
  call.kind = static_cast<int32_t>(userValue);
  return logged(call, [&](Simulator& simulator, TsimCall&) {
    return simulator.dsAllocAndAnnounceBuffer(stream, size, userValue, buffer);
  });
}

// Puts a buffer into the input queue; refused when it is queued or being filled.
int32_t TRANSPORT_CALL DSQueueBuffer(uint32_t stream, uint32_t buffer) {
  TsimCall call = transport_sim::callOf("DSQueueBuffer", stream);
  call.featureId = buffer;
  return logged(call, [&](Simulator& simulator, TsimCall&) { return simulator.dsQueueBuffer(stream, buffer); });
}

// Information 0 the frame's address (a native pointer), 1 the size, 2 the
// user value, 3 the number of the frame last written (64 bits).
int32_t TRANSPORT_CALL DSGetBufferInfo(uint32_t stream, uint32_t buffer, int32_t info, int32_t* type, void* value,
                                       uint32_t* size) {
  TsimCall call = transport_sim::callOf("DSGetBufferInfo", stream);
  call.featureId = buffer;
  call.kind = info;
  call.size = transport_sim::sizeOf(size);
  return logged(call, [&](Simulator& simulator, TsimCall&) {
    return simulator.dsGetBufferInfo(stream, buffer, info, type, value, size);
  });
}

// Starts a stream's run and its streaming thread; frames flow once the
// camera's acquisition command has run with 1.
int32_t TRANSPORT_CALL DSStartAcquisition(uint32_t stream, int32_t flags, uint64_t frameCount) {
  TsimCall call = transport_sim::callOf("DSStartAcquisition", stream);
  call.kind = flags;
  transport_sim::recordCount(call, frameCount);
  return logged(call,
                [&](Simulator& simulator, TsimCall&) { return simulator.dsStartAcquisition(stream, frameCount); });
}

// Stops the run and joins its thread; 0 on a stream that is not started.
int32_t TRANSPORT_CALL DSStopAcquisition(uint32_t stream, int32_t flags) {
  TsimCall call = transport_sim::callOf("DSStopAcquisition", stream);
  call.kind = flags;
  return logged(call, [&](Simulator& simulator, TsimCall&) { return simulator.dsStopAcquisition(stream); });
}

// Mode 0 moves the input queue to the output queue, mode 1 empties the output queue.
int32_t TRANSPORT_CALL DSFlushQueue(uint32_t stream, int32_t mode) {
  TsimCall call = transport_sim::callOf("DSFlushQueue", stream);
  call.kind = mode;
  return logged(call, [&](Simulator& simulator, TsimCall&) { return simulator.dsFlushQueue(stream, mode); });
}

// Registers the stream's new-buffer event (type 1 only, once).
int32_t TRANSPORT_CALL GCRegisterEvent(uint32_t stream, int32_t eventType, uint32_t* event) {
  TsimCall call = transport_sim::callOf("GCRegisterEvent", stream);
  call.kind = eventType;
  return logged(call,
                [&](Simulator& simulator, TsimCall&) { return simulator.gcRegisterEvent(stream, eventType, event); });
}

// Releases the new-buffer event; a wait on it ends with a failure.
int32_t TRANSPORT_CALL GCUnregisterEvent(uint32_t stream, int32_t eventType) {
  TsimCall call = transport_sim::callOf("GCUnregisterEvent", stream);
  call.kind = eventType;
  return logged(call, [&](Simulator& simulator, TsimCall&) { return simulator.gcUnregisterEvent(stream, eventType); });
}

// Waits on the caller's thread up to `timeoutMs` for the next filled buffer;
// -8 when none came.
int32_t TRANSPORT_CALL EventGetData(uint32_t event, void* data, uint32_t* size, uint64_t timeoutMs) {
  TsimCall call = transport_sim::callOf("EventGetData", event);
  call.size = transport_sim::sizeOf(size);
  transport_sim::recordCount(call, timeoutMs);
  return logged(call,
                [&](Simulator& simulator, TsimCall&) { return simulator.eventGetData(event, data, size, timeoutMs); });
}

// Opens feature access on a device's port.
int32_t TRANSPORT_CALL RegOpen(uint32_t port, uint32_t* features) {
  return logged(transport_sim::callOf("RegOpen", port),
                [&](Simulator& simulator, TsimCall&) { return simulator.regOpen(port, features); });
}

// Closes a feature handle.
int32_t TRANSPORT_CALL RegClose(uint32_t features) {
  return logged(transport_sim::callOf("RegClose", features),
                [&](Simulator& simulator, TsimCall&) { return simulator.regClose(features); });
}

// Reads a feature. Safe from several threads on one handle.
int32_t TRANSPORT_CALL RegGetData(uint32_t features, uint32_t featureId, int32_t kind, int32_t* dataType, void* value,
                                  uint32_t* size) {
  TsimCall call = transport_sim::callOf("RegGetData", features);
  call.featureId = featureId;
  call.kind = kind;
  call.size = transport_sim::sizeOf(size);
  return logged(call, [&](Simulator& simulator, TsimCall&) {
    return simulator.regGetData(features, featureId, kind, dataType, value, size);
  });
}

// Writes a feature or executes a command. Safe from several threads on one
// handle.
int32_t TRANSPORT_CALL RegSetData(uint32_t features, uint32_t featureId, int32_t kind, const int32_t* dataType,
                                  const void* value, const uint32_t* size) {
  TsimCall call = transport_sim::callOf("RegSetData", features);
  call.featureId = featureId;
  call.kind = kind;
  call.dataType = dataType ? *dataType : -1;
  call.size = transport_sim::sizeOf(size);
  if (value != nullptr) transport_sim::recordBytes(call, value, call.size);
  return logged(call, [&](Simulator& simulator, TsimCall&) {
    return simulator.regSetData(features, featureId, kind, value, size);
  });
}

}  // extern "C"
