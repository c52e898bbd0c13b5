// The DLL entry point: success for every notification, nothing else. No
// object with a destructor belongs to it, so nothing runs at unload.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
