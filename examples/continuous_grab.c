/*
 * Continuous grab: camera 0 streams into one image buffer while a frame-end
 * hook counts the frames; the main thread waits for 30 of them, then halts.
 * A halt does not cut the grab's pass short: the frame being grabbed when it
 * comes is still put into the buffer and its frame-end hook still runs, so
 * the count printed is usually 31 (more when the main thread wakes late).
 *
 * Build it with examples/CMakeLists.txt or pkg-config; run it beside VORTANE.dll
 * and the imaging library's DLLs.
 */
#include <windows.h>

#include <stdio.h>

#include "imaging_sim/imaging_library.h" /* the imaging library's functions */
#include "vortane/vortane.h"

#define FRAMES_WANTED 30

typedef struct FrameCount {
  volatile LONG frames; /* written by the hook thread, read by main */
  HANDLE enough;        /* set once FRAMES_WANTED frames have ended */
} FrameCount;

/* Runs on the digitizer's hook thread, once per frame that ends while no
 * earlier call of it runs. */
static int32_t VT_CALL onFrameEnd(int32_t hookType, int32_t digitizerId, void* userData) {
  FrameCount* count = (FrameCount*)userData;
  if (InterlockedIncrement(&count->frames) == FRAMES_WANTED) SetEvent(count->enough);
  return 0;
}

int main(void) {
  int32_t application = 0, system = 0, digitizer = -1, buffer = 0, width = 0, height = 0;
  ImgAllocApplication(0, &application);
  ImgAllocSystem("M_DEFAULT", IMG_DEFAULT, 0, &system);
  int32_t status = IMdigAlloc(system, 0, 0, 0, &digitizer); /* camera 0 */
  if (status < 0) {
    printf("IMdigAlloc failed: status %d\n", (int)status);
    return 1;
  }
  IMdigInquire(digitizer, VT_INQ_WIDTH, &width);
  IMdigInquire(digitizer, VT_INQ_HEIGHT, &height);
  ImgAllocBuffer2d(system, width, height, 8, IMG_IMAGE, &buffer); /* a Mono8 camera */

  FrameCount count = {0, CreateEventA(NULL, TRUE, FALSE, NULL)};
  IMdigControl(digitizer, VT_CTL_GRAB_TIMEOUT, 1000); /* ms */
  IMdigHookFunction(digitizer, VT_HOOK_FRAME_END, onFrameEnd, &count);
  status = IMdigGrabContinuous(digitizer, buffer); /* returns at once */
  if (status >= 0 && WaitForSingleObject(count.enough, 10000) != WAIT_OBJECT_0) status = VT_STATUS_TIMEOUT;
  IMdigHalt(digitizer); /* waits until the grab thread has ended */

  char model[100];
  IMdigInquire(digitizer, VT_INQ_MODEL_NAME, model);
  IMdigFree(digitizer); /* lets a running hook finish; the last free closes the transport layer */
  printf("%s: %ld frames of %d x %d, status %d\n", model, (long)count.frames, (int)width, (int)height,
         (int)status);
  CloseHandle(count.enough);
  ImgFreeBuffer(buffer);
  ImgFreeSystem(system);
  ImgFreeApplication(application);
  return status < 0;
}
