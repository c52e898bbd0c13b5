// The control functions that tests and tools call, from any thread.
#include "imaging_sim/control.h"
#include "simulator.h"

using imaging_sim::simulator;

// Closes every window, frees every object, restarts the identifiers at 1,
// clears the log and disarms the failures; the windows' switch goes back to
// the environment.
void IsimReset(void) {
  simulator().views.reset();
  simulator().objects.reset();
  simulator().log.clear();
}

// Live objects of one kind, or of all kinds with -1; 0 for an unknown kind.
int32_t IsimLiveObjects(int32_t kind) { return simulator().objects.liveObjects(kind); }

// Fills `info`; 0, or -1 for an unknown buffer or a null `info`.
int32_t IsimGetBufferInfo(int32_t bufferId, IsimBufferInfo* info) {
  return info != nullptr && simulator().objects.bufferInfo(bufferId, *info) ? 0 : -1;
}

// Bytes of the buffer's pixels, or -1 for an unknown buffer.
int32_t IsimBufferBytes(int32_t bufferId) { return simulator().objects.bufferBytes(bufferId); }

// Copies all pixels out, packed; bytes copied, or -1 for an unknown buffer,
// a null `out` or a `size` below IsimBufferBytes.
int32_t IsimReadPixels(int32_t bufferId, void* out, uint32_t size) {
  return simulator().objects.readPixels(bufferId, out, size);
}

// Writes the buffer to `path` as an 8-bit grey or RGB PNG (16-bit samples
// scaled by the maximum setting); 0, or -1 when it cannot.
int32_t IsimSavePng(int32_t bufferId, const char* path) {
  imaging_sim::PackedImage image;
  if (!simulator().objects.snapshot(bufferId, image)) return -1;
  return imaging_sim::writePng(image, path) ? 0 : -1;
}

// Lets `skip` more allocations succeed, then fails the next `count`.
void IsimFailAllocations(uint32_t skip, uint32_t count) { simulator().objects.failAllocations(skip, count); }

// Calls kept in the log (at most 65536).
uint32_t IsimLogCount(void) { return simulator().log.count(); }

// Copies entry `index`, oldest first; 0, or -1 beyond the count or for a
// null `call`.
int32_t IsimLogEntry(uint32_t index, IsimCall* call) {
  return call != nullptr && simulator().log.entry(index, *call) ? 0 : -1;
}

// Empties the log.
void IsimLogClear(void) { simulator().log.clear(); }

// Lets windows open (1), keeps them shut (0) or leaves it to MIL_SIM_LIVE_VIEW
// (-1) for the selections from now on.
void IsimSetLiveView(int32_t setting) { simulator().views.setSwitch(setting); }

// The window of the display, or 0.
uintptr_t IsimDisplayWindow(int32_t displayId) { return simulator().views.window(displayId); }

// The oldest key typed into the display's window and not yet taken, or 0.
int32_t IsimDisplayKey(int32_t displayId) { return simulator().views.takeKey(displayId); }

// 0, or -1 when the display has no window.
int32_t IsimSetDisplayNote(int32_t displayId, const char* text) {
  return simulator().views.setNote(displayId, text) ? 0 : -1;
}

// 0, or -1 when the display has no window.
int32_t IsimSetDisplayTitle(int32_t displayId, const char* text) {
  return simulator().views.setTitle(displayId, text) ? 0 : -1;
}

// 0, or -1 when the display has no window or the file cannot be written.
int32_t IsimSaveDisplayScreenshot(int32_t displayId, const char* path) {
  return simulator().views.saveScreenshot(displayId, path) ? 0 : -1;
}
