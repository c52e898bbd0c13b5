/*
 * smoke: loads VORTANE.dll, calls IMdigGrab(0, 0) before any allocation and
 * prints the status, which must be VT_STATUS_NOT_INITIALISED. Exits 0 when it
 * is, 1 otherwise.
 */
#include <stdio.h>
#include <windows.h>

#include "vortane/vortane.h"

typedef int32_t(VT_CALL* GrabFunction)(int32_t digitizerId, int32_t bufferId);

int main(void) {
  HMODULE library = LoadLibraryA("VORTANE.dll");
  if (library == NULL) {
    printf("smoke: cannot load VORTANE.dll (error %lu)\n", (unsigned long)GetLastError());
    return 1;
  }
  GrabFunction grab = (GrabFunction)(void*)GetProcAddress(library, "IMdigGrab");
  if (grab == NULL) {
    printf("smoke: VORTANE.dll exports no IMdigGrab\n");
    return 1;
  }
  const int32_t status = grab(0, 0);
  printf("smoke: IMdigGrab(0, 0) = %ld, expected %d\n", (long)status, VT_STATUS_NOT_INITIALISED);
  return status == VT_STATUS_NOT_INITIALISED ? 0 : 1;
}
