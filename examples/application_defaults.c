/*
 * Application defaults: one call sets up the imaging library's application,
 * system and display, and digitizer 0 on the first camera with an image
 * buffer shown on the display; one call releases all of it.
 */
#include <stdio.h>

#include "imaging_sim/control.h" /* IsimGetBufferInfo: the stand-in's view of a buffer */
#include "vortane/vortane.h"

int main(void) {
  int32_t application = 0, system = 0, display = 0, digitizer = -1, image = 0;
  int32_t status = IMappAllocDefault(0, &application, &system, &display, &digitizer, &image);
  if (status < 0) {
    printf("IMappAllocDefault failed: status %d\n", (int)status);
    IMappFreeDefault(application, system, display, 0, 0); /* whatever was allocated */
    return 1;
  }
  /* Digitizer 0 is taken now: IMdigAlloc(system, 0, ...) would answer
   * VT_STATUS_WRONG_STATE. Further cameras are digitizers 1, 2, ... */
  status = IMdigGrab(digitizer, image);

  IsimBufferInfo info;
  IsimGetBufferInfo(image, &info);
  printf("digitizer %d grabbed into image %d: %d x %d, %d bits, on display %d, status %d\n", (int)digitizer,
         (int)image, (int)info.width, (int)info.height, (int)info.bits, (int)info.displayId, (int)status);

  IMappFreeDefault(application, system, display, digitizer, image); /* halt any continuous grab first */
  return status < 0;
}
