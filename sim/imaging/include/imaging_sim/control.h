/*
 * Control interface of the stand-in imaging library (MIL.dll): what tests and
 * tools use to read buffers, count live objects, read the call log, make
 * allocations fail and save buffers as PNG images. Exported by name from the
 * same library as the ordinal-only library functions, plain C calling
 * convention.
 */
#ifndef IMAGING_SIM_CONTROL_H
#define IMAGING_SIM_CONTROL_H

#include <stdint.h>

#if defined(IMAGING_BUILDING_LIBRARY) && defined(__GNUC__) && !defined(_WIN32)
#define ISIM_EXPORT __attribute__((visibility("default")))
#else
#define ISIM_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Frees every object, clears the log and the armed failures. */
ISIM_EXPORT void IsimReset(void);

#define ISIM_OBJECT_APPLICATION 0
#define ISIM_OBJECT_SYSTEM 1
#define ISIM_OBJECT_DISPLAY 2
#define ISIM_OBJECT_BUFFER 3
/* Live objects of one kind, or of all kinds with -1. */
ISIM_EXPORT int32_t IsimLiveObjects(int32_t kind);

typedef struct IsimBufferInfo {
  int32_t systemId;
  int32_t width;
  int32_t height;
  int32_t bits;
  int32_t bands;
  int64_t attribute;
  int32_t colorAllocation; /* 1 when allocated as a colour buffer (ordinal 110) */
  int32_t settingsChanged; /* calls of ordinal 800 */
  double offsetSetting;    /* value of setting 0x2000000 (0 if never set) */
  double maximumSetting;   /* value of setting 0x4000000 (0 if never set) */
  uint32_t fillCount;      /* calls of ordinal 114 */
  double lastFill;
  uint32_t writeCount;     /* puts and copies into the buffer */
  int32_t displayId;       /* display it is shown on, 0 if none */
} IsimBufferInfo;
/* 0, or -1 for an unknown buffer. */
ISIM_EXPORT int32_t IsimGetBufferInfo(int32_t bufferId, IsimBufferInfo* info);
/* Bytes of the buffer's pixels: width * height * bands * bytes per sample. */
ISIM_EXPORT int32_t IsimBufferBytes(int32_t bufferId);
/* Copies the pixels out, in the packed layout of the frame memory (bands
 * interleaved per pixel for 3-band buffers). Returns bytes copied or -1. */
ISIM_EXPORT int32_t IsimReadPixels(int32_t bufferId, void* out, uint32_t size);
/* Saves the buffer as a PNG image (8-bit grey, 16-bit grey or RGB).
 * 0 on success, -1 on failure. */
ISIM_EXPORT int32_t IsimSavePng(int32_t bufferId, const char* path);

/* After `skip` more successful allocations (application, system, display or
 * buffer), the next `count` allocations fail (write 0). */
ISIM_EXPORT void IsimFailAllocations(uint32_t skip, uint32_t count);

typedef struct IsimCall {
  int32_t ordinal;
  int32_t args[8];   /* the 32-bit arguments in order (ids, sizes, band...) */
  int64_t wide;      /* the 64-bit argument (attribute, setting, format, info type) */
  double value;      /* the double argument */
  char text[32];     /* a text argument, cut */
  uintptr_t pointer; /* the pointer argument (data or user variable) */
  int32_t result;    /* returned or written id */
} IsimCall;
/* The log keeps the most recent 65536 calls of the ordinals. */
ISIM_EXPORT uint32_t IsimLogCount(void);
ISIM_EXPORT int32_t IsimLogEntry(uint32_t index, IsimCall* call);
ISIM_EXPORT void IsimLogClear(void);

/* Display windows (Windows build only; elsewhere a display never has one).
 * A display with a selected buffer shows it in a window of its own thread,
 * repainted after puts, copies and fills at most at the screen's rate; the
 * title gives the buffer's size and format, the frames a second written
 * into it and the frame number the simulated camera stamped. No window
 * opens where the window station is invisible or no display server answers.
 *
 * The switch for the selections from now on: 1 windows, 0 none, -1 (the
 * start, and after IsimReset) windows unless the environment variable
 * MIL_SIM_LIVE_VIEW is "0". */
ISIM_EXPORT void IsimSetLiveView(int32_t setting);
/* The display's window handle (an HWND), 0 when it has none or it was
 * closed. */
ISIM_EXPORT uintptr_t IsimDisplayWindow(int32_t displayId);
/* The oldest character typed into the display's window and not yet taken
 * (32 are kept), or 0. */
ISIM_EXPORT int32_t IsimDisplayKey(int32_t displayId);
/* Text the window's title shows after its own (cut to 127 bytes); 0, or -1
 * when the display has no window. */
ISIM_EXPORT int32_t IsimSetDisplayNote(int32_t displayId, const char* text);
/* The window's whole title in place of its own and the note (cut to 255
 * bytes; an empty text gives its own back). Sections of the text separated
 * by " | " are left out from the end while the title is wider than the
 * window's caption has room for. 0, or -1 when the display has no window. */
ISIM_EXPORT int32_t IsimSetDisplayTitle(int32_t displayId, const char* text);
/* Saves what the screen shows of the display's window, frame and title
 * included, as an RGB PNG; 0, or -1 when it has none or cannot. */
ISIM_EXPORT int32_t IsimSaveDisplayScreenshot(int32_t displayId, const char* path);

/* What ordinal 1507 answers, and writes as an int32 to a non-null user
 * variable: recognisable in tests. */
#define ISIM_HOOK_INFO_ANSWER 0x15070507

#ifdef __cplusplus
}
#endif

#endif /* IMAGING_SIM_CONTROL_H */
