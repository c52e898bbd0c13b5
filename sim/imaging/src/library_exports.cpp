// The library's functions, as the application and VORTANE's threads call
// them: each does its work on the object table, logs the call with its
// arguments and result, and returns. Any thread.
#include <cstring>

#include "platform/abi/imaging_abi.h"
#include "simulator.h"

namespace {

using imaging_sim::CallExtras;
using imaging_sim::ObjectKind;
using imaging_sim::simulator;

void logCall(int32_t ordinal, std::initializer_list<int32_t> args, const CallExtras& extras = {},
             int32_t result = 0) noexcept {
  simulator().log.record(ordinal, args, extras, result);
}

// Writes an allocation's identifier (0 on failure) to its out-argument.
int32_t answerId(int32_t id, int32_t* out) noexcept {
  if (out != nullptr) *out = id;
  return id;
}

}  // namespace

// Allocates an application; answers its id, also written to applicationId.
int32_t IMAGING_CALL ImgAllocApplication(int32_t initFlag, int32_t* applicationId) {
  const int32_t id = answerId(simulator().objects.allocApplication(), applicationId);
  logCall(1648, {initFlag}, {.pointer = applicationId}, id);
  return id;
}

// Allocates a system while an application lives; answers its id.
int32_t IMAGING_CALL ImgAllocSystem(const char* systemName, int32_t systemNumber, int32_t initFlag, int32_t* systemId) {
  const int32_t id = answerId(simulator().objects.allocSystem(), systemId);
  logCall(1641, {systemNumber, initFlag}, {.text = systemName, .pointer = systemId}, id);
  return id;
}

// Allocates a display on a live system; answers its id.
int32_t IMAGING_CALL ImgAllocDisplay(int32_t systemId, int32_t displayNumber, const char* displayFormat,
                                     int32_t initFlag, int32_t* displayId) {
  const int32_t id = answerId(simulator().objects.allocDisplay(systemId), displayId);
  logCall(1642, {systemId, displayNumber, initFlag}, {.text = displayFormat, .pointer = displayId}, id);
  return id;
}

// Allocates a one-band buffer of 8 or 16 bits on a live system; answers its id.
int32_t IMAGING_CALL ImgAllocBuffer2d(int32_t systemId, int32_t width, int32_t height, int32_t bits, int64_t attribute,
                                      int32_t* bufferId) {
  const int32_t id =
      answerId(simulator().objects.allocBuffer(systemId, 1, width, height, bits, attribute, false), bufferId);
  logCall(109, {systemId, width, height, bits}, {.wide = attribute, .pointer = bufferId}, id);
  return id;
}

// Allocates a buffer of 1 or 3 bands on a live system; answers its id.
int32_t IMAGING_CALL ImgAllocBufferColor(int32_t systemId, int32_t bands, int32_t width, int32_t height, int32_t bits,
                                         int64_t attribute, int32_t* bufferId) {
  const int32_t id =
      answerId(simulator().objects.allocBuffer(systemId, bands, width, height, bits, attribute, true), bufferId);
  logCall(110, {systemId, bands, width, height, bits}, {.wide = attribute, .pointer = bufferId}, id);
  return id;
}

// Records a buffer setting (offset and maximum are kept by value).
void IMAGING_CALL ImgSetBufferSetting(int32_t bufferId, int64_t setting, double value) {
  simulator().objects.changeSetting(bufferId, setting, value);
  logCall(800, {bufferId}, {.wide = setting, .value = value});
}

// Sets every sample of the buffer to the value, clamped to the sample range.
void IMAGING_CALL ImgFillBuffer(int32_t bufferId, double value) {
  simulator().objects.fill(bufferId, value);
  logCall(114, {bufferId}, {.value = value});
}

// Shows the buffer on the display (0: none), in a window where windows can
// open; waits until the window is on screen.
void IMAGING_CALL ImgSelectDisplay(int32_t displayId, int32_t bufferId) {
  simulator().objects.select(displayId, bufferId);
  simulator().views.selected(simulator().objects, displayId, bufferId);
  logCall(157, {displayId, bufferId});
}

// Writes a block of samples (each band's block in turn) at x, y, clipped.
void IMAGING_CALL ImgPut2d(int32_t bufferId, int32_t x, int32_t y, int32_t width, int32_t height, const void* data) {
  simulator().objects.put2d(bufferId, x, y, width, height, data);
  logCall(132, {bufferId, x, y, width, height}, {.pointer = data});
}

// Writes packed 3-byte pixels into the 3 bands (format 0x21000, band -1).
void IMAGING_CALL ImgPutColor2d(int32_t bufferId, int64_t dataFormat, int32_t band, int32_t x, int32_t y, int32_t width,
                                int32_t height, const void* data) {
  simulator().objects.putColor(bufferId, dataFormat, band, x, y, width, height, data);
  logCall(927, {bufferId, band, x, y, width, height}, {.wide = dataFormat, .pointer = data});
}

// Copies the region both buffers cover, when their bits and bands agree.
void IMAGING_CALL ImgCopyBuffer(int32_t sourceBufferId, int32_t destinationBufferId) {
  simulator().objects.copy(sourceBufferId, destinationBufferId);
  logCall(116, {sourceBufferId, destinationBufferId});
}

// The frees: each releases an object of its own kind and nothing else. A
// display's window, and the window showing a buffer, close with it.
void IMAGING_CALL ImgFreeBuffer(int32_t bufferId) {
  simulator().views.bufferFreed(bufferId);
  simulator().objects.release(ObjectKind::kBuffer, bufferId);
  logCall(123, {bufferId});
}

void IMAGING_CALL ImgFreeDisplay(int32_t displayId) {
  simulator().views.displayFreed(displayId);
  simulator().objects.release(ObjectKind::kDisplay, displayId);
  logCall(152, {displayId});
}

void IMAGING_CALL ImgFreeSystem(int32_t systemId) {
  simulator().objects.release(ObjectKind::kSystem, systemId);
  logCall(275, {systemId});
}

void IMAGING_CALL ImgFreeApplication(int32_t applicationId) {
  simulator().objects.release(ObjectKind::kApplication, applicationId);
  logCall(102, {applicationId});
}

// Answers ISIM_HOOK_INFO_ANSWER and writes it as an int32 to a non-null user
// variable, whatever is asked.
int32_t IMAGING_CALL ImgGetHookInfo(int32_t eventId, int64_t infoType, void* userVariable) {
  constexpr int32_t answer = ISIM_HOOK_INFO_ANSWER;
  if (userVariable != nullptr) std::memcpy(userVariable, &answer, sizeof answer);
  logCall(1507, {eventId}, {.wide = infoType, .pointer = userVariable}, answer);
  return answer;
}
