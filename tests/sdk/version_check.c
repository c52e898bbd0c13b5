/*
 * version_check DLL: the version of the public header's VT_VERSION_* macros,
 * of the CMake project (PROJECT_MAJOR, PROJECT_MINOR, PROJECT_PATCH, defined
 * by the build) and of the DLL's version resource, fixed part and texts, are
 * one and the same. Prints it and exits 0, or names what differs and exits 1.
 */
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "vortane/vortane.h"

static int problems = 0;

static void expect(int same, const char* what) {
  if (!same) {
    printf("differs: %s\n", what);
    ++problems;
  }
}

/* A text value of the resource's first string table, or "". */
static const char* versionText(void* info, const char* name) {
  struct Translation {
    WORD language;
    WORD codePage;
  }* translation = NULL;
  UINT size = 0;
  if (!VerQueryValueA(info, "\\VarFileInfo\\Translation", (void**)&translation, &size) || size < 4) return "";
  char path[80];
  snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s", translation->language, translation->codePage, name);
  char* text = NULL;
  if (!VerQueryValueA(info, path, (void**)&text, &size) || text == NULL) return "";
  return text;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    printf("usage: version_check DLL\n");
    return 2;
  }
  expect(VT_VERSION_MAJOR == PROJECT_MAJOR && VT_VERSION_MINOR == PROJECT_MINOR && VT_VERSION_PATCH == PROJECT_PATCH,
         "header and project version");

  static char info[16384];
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(argv[1], &handle);
  if (size == 0 || size > sizeof info || !GetFileVersionInfoA(argv[1], 0, size, info)) {
    printf("no version resource in %s\n", argv[1]);
    return 1;
  }
  VS_FIXEDFILEINFO* fixed = NULL;
  UINT fixedSize = 0;
  if (!VerQueryValueA(info, "\\", (void**)&fixed, &fixedSize) || fixedSize < sizeof *fixed) {
    printf("no fixed version information in %s\n", argv[1]);
    return 1;
  }
  DWORD high = MAKELONG(VT_VERSION_MINOR, VT_VERSION_MAJOR);
  DWORD low = MAKELONG(0, VT_VERSION_PATCH);
  expect(fixed->dwFileVersionMS == high && fixed->dwFileVersionLS == low, "header and resource file version");
  expect(fixed->dwProductVersionMS == high && fixed->dwProductVersionLS == low,
         "header and resource product version");

  char text[32];
  snprintf(text, sizeof text, "%d.%d.%d.0", VT_VERSION_MAJOR, VT_VERSION_MINOR, VT_VERSION_PATCH);
  expect(strcmp(versionText(info, "FileVersion"), text) == 0, "header and resource FileVersion text");
  expect(strcmp(versionText(info, "ProductVersion"), text) == 0, "header and resource ProductVersion text");
  if (problems != 0) return 1;
  printf("VORTANE %d.%d.%d: header, project and version resource agree\n", VT_VERSION_MAJOR, VT_VERSION_MINOR,
         VT_VERSION_PATCH);
  return 0;
}
