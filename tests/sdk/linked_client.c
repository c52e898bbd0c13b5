/*
 * A client of VORTANE.dll linked through an import library: the same source
 * is linked by GNU ld and by lld against libvortane.dll.a and libMIL.dll.a,
 * and by lld-link against vortane.lib and MIL.lib with no C runtime at all.
 * It references all twelve functions, so that the program starts only if
 * each decorated name the compiler emits was imported under the DLL's plain
 * export name, then calls a few against the stand-ins and prints the
 * camera's model name. Through the stand-in imaging library's import
 * library it calls an ordinal-only function and a control function by name,
 * and checks that nothing was left allocated.
 *
 * Without a C runtime there is no stdio: the output goes through kernel32,
 * declared here, and the program's exit code is main's result.
 */
#include <stdint.h>

#include "imaging_library.h"
#include "imaging_sim/control.h"
#include "vortane/vortane.h"

__declspec(dllimport) void* __stdcall GetStdHandle(uint32_t handleKind);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, uint32_t size, uint32_t* written,
                                              void* overlapped);
#define STD_OUTPUT (0xFFFFFFF5u) /* STD_OUTPUT_HANDLE, (DWORD)-11 */

static void print(const char* text) {
  uint32_t size = 0;
  uint32_t written = 0;
  while (text[size] != '\0') ++size;
  WriteFile(GetStdHandle(STD_OUTPUT), text, size, &written, 0);
}

typedef void (*AnyFunction)(void);

int main(void) {
  /* Every export, by the address the import library resolved. */
  AnyFunction all[12];
  all[0] = (AnyFunction)IMappAllocDefault;
  all[1] = (AnyFunction)IMappFreeDefault;
  all[2] = (AnyFunction)IMdigAlloc;
  all[3] = (AnyFunction)IMdigFree;
  all[4] = (AnyFunction)IMdigGrab;
  all[5] = (AnyFunction)IMdigGrabWait;
  all[6] = (AnyFunction)IMdigGrabContinuous;
  all[7] = (AnyFunction)IMdigHalt;
  all[8] = (AnyFunction)IMdigControl;
  all[9] = (AnyFunction)IMdigInquire;
  all[10] = (AnyFunction)IMdigHookFunction;
  all[11] = (AnyFunction)MdigGetHookInfo;
  for (int i = 0; i < 12; ++i) {
    if (all[i] == 0) {
      print("an export is missing\n");
      return 3;
    }
  }

  int32_t application = 0, system = 0, display = 0, digitizer = -1, image = 0;
  int32_t status = IMappAllocDefault(0, &application, &system, &display, &digitizer, &image);
  if (status < 0) {
    print("IMappAllocDefault failed\n");
    return 1;
  }
  char model[100]; /* not initialised as a whole: that would call memset */
  model[0] = '\0';
  int32_t width = 0;
  int ok = IMdigInquire(digitizer, VT_INQ_MODEL_NAME, model) >= 0 &&
           IMdigInquire(digitizer, VT_INQ_WIDTH, &width) >= 0 && width > 0 && IMdigGrab(digitizer, image) >= 0;
  IMappFreeDefault(application, system, display, digitizer, image);
  if (!ok) {
    print("inquire or grab failed\n");
    return 2;
  }
  ImgAllocApplication(0, &application);
  ok = application != 0 && IsimLiveObjects(-1) == 1;
  ImgFreeApplication(application);
  if (!ok || IsimLiveObjects(-1) != 0) {
    print("the imaging library's objects are not as allocated\n");
    return 4;
  }
  print("linked client: camera ");
  print(model);
  print(", one frame grabbed\n");
  return 0;
}
