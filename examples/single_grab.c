/*
 * Single grab: one frame of camera 0, post-processed on the way (mirrored
 * left to right, sharpened), saved as frame.png by the stand-in imaging
 * library. The buffer is allocated to fit the camera's image kind.
 */
#include <stdio.h>

#include "imaging_sim/control.h"         /* IsimSavePng: the stand-in's PNG export */
#include "imaging_sim/imaging_library.h" /* the imaging library's functions */
#include "vortane/vortane.h"

/* An image buffer for the digitizer's image kind and size, or 0. */
static int32_t allocateBuffer(int32_t system, int32_t digitizer) {
  int32_t kind = 0, width = 0, height = 0, buffer = 0;
  IMdigInquire(digitizer, VT_INQ_IMAGE_KIND, &kind);
  IMdigInquire(digitizer, VT_INQ_WIDTH, &width);
  IMdigInquire(digitizer, VT_INQ_HEIGHT, &height);
  switch (kind) {
    case VT_IMAGE_MONO16: ImgAllocBuffer2d(system, width, height, 16, IMG_IMAGE, &buffer); break;
    case VT_IMAGE_RGB24: ImgAllocBufferColor(system, 3, width, height, 8, IMG_COLOR_IMAGE, &buffer); break;
    default: ImgAllocBuffer2d(system, width, height, 8, IMG_IMAGE, &buffer); break; /* Mono8, Bayer8 */
  }
  return buffer;
}

int main(void) {
  int32_t application = 0, system = 0, digitizer = -1;
  ImgAllocApplication(0, &application);
  ImgAllocSystem("M_DEFAULT", IMG_DEFAULT, 0, &system);
  int32_t status = IMdigAlloc(system, 0, 0, 0, &digitizer); /* camera 0 */
  if (status < 0) {
    printf("IMdigAlloc failed: status %d\n", (int)status);
    return 1;
  }
  int32_t buffer = allocateBuffer(system, digitizer);

  IMdigControl(digitizer, VT_CTL_GRAB_TIMEOUT, 2000); /* ms */
  IMdigControl(digitizer, VT_CTL_MIRROR_X, VT_MIRROR_ON);
  IMdigControl(digitizer, VT_CTL_SHARPEN, 30);
  status = IMdigGrab(digitizer, buffer); /* waits for the next frame */
  if (status >= 0 && IsimSavePng(buffer, "frame.png") == 0) {
    printf("saved frame.png\n");
  } else {
    printf("grab failed: status %d\n", (int)status);
  }

  IMdigFree(digitizer);
  ImgFreeBuffer(buffer);
  ImgFreeSystem(system);
  ImgFreeApplication(application);
  return status < 0;
}
