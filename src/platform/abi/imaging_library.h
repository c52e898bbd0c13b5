/*
 * The imaging library's functions (MIL.dll), in C: as VORTANE calls them, as
 * our stand-in implements them, and as an application that works with the
 * stand-in's buffers declares them. The library exports them by ordinal
 * only; the names here are our own and exist only at link time (the import
 * library maps each name to its ordinal). In native builds the stand-in is a
 * shared library that exports these names.
 */
#ifndef IMAGING_LIBRARY_H
#define IMAGING_LIBRARY_H

#include <stdint.h>

/* Values an application passes. */
#define IMG_DEFAULT 0x10000000  /* system and display number, flags */
#define IMG_IMAGE 0x34          /* attribute of an image buffer */
#define IMG_COLOR_IMAGE 0x20034 /* attribute of a colour image buffer */

#if defined(_WIN32) && !defined(_WIN64)
#define IMAGING_CALL __stdcall
#else
#define IMAGING_CALL
#endif

#if defined(IMAGING_BUILDING_LIBRARY) && defined(__GNUC__) && !defined(_WIN32)
#define IMAGING_EXPORT __attribute__((visibility("default")))
#else
#define IMAGING_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Ordinal 1648: allocate the application. Writes the id (0 on failure). */
IMAGING_EXPORT int32_t IMAGING_CALL ImgAllocApplication(int32_t initFlag, int32_t* applicationId);
/* Ordinal 1641: allocate a system. */
IMAGING_EXPORT int32_t IMAGING_CALL ImgAllocSystem(const char* systemName, int32_t systemNumber, int32_t initFlag,
                                                   int32_t* systemId);
/* Ordinal 1642: allocate a display on a system. */
IMAGING_EXPORT int32_t IMAGING_CALL ImgAllocDisplay(int32_t systemId, int32_t displayNumber, const char* displayFormat,
                                                    int32_t initFlag, int32_t* displayId);
/* Ordinal 109: allocate a 2-D buffer. */
IMAGING_EXPORT int32_t IMAGING_CALL ImgAllocBuffer2d(int32_t systemId, int32_t width, int32_t height, int32_t bits,
                                                     int64_t attribute, int32_t* bufferId);
/* Ordinal 110: allocate a colour buffer of 1 or 3 bands. */
IMAGING_EXPORT int32_t IMAGING_CALL ImgAllocBufferColor(int32_t systemId, int32_t bands, int32_t width,
                                                        int32_t height, int32_t bits, int64_t attribute,
                                                        int32_t* bufferId);
/* Ordinal 800: change a buffer setting. */
IMAGING_EXPORT void IMAGING_CALL ImgSetBufferSetting(int32_t bufferId, int64_t setting, double value);
/* Ordinal 114: fill a buffer with one value. */
IMAGING_EXPORT void IMAGING_CALL ImgFillBuffer(int32_t bufferId, double value);
/* Ordinal 157: show a buffer on a display. */
IMAGING_EXPORT void IMAGING_CALL ImgSelectDisplay(int32_t displayId, int32_t bufferId);
/* Ordinal 132: write a 2-D pixel block from memory. */
IMAGING_EXPORT void IMAGING_CALL ImgPut2d(int32_t bufferId, int32_t x, int32_t y, int32_t width, int32_t height,
                                          const void* data);
/* Ordinal 927: write a colour pixel block from memory (format 0x21000:
 * packed 3-byte pixels into 3 bands; band -1 means all bands). */
IMAGING_EXPORT void IMAGING_CALL ImgPutColor2d(int32_t bufferId, int64_t dataFormat, int32_t band, int32_t x,
                                               int32_t y, int32_t width, int32_t height, const void* data);
/* Ordinal 116: copy one buffer into another. */
IMAGING_EXPORT void IMAGING_CALL ImgCopyBuffer(int32_t sourceBufferId, int32_t destinationBufferId);
/* Ordinals 123, 152, 275, 102: free a buffer, display, system, application. */
IMAGING_EXPORT void IMAGING_CALL ImgFreeBuffer(int32_t bufferId);
IMAGING_EXPORT void IMAGING_CALL ImgFreeDisplay(int32_t displayId);
IMAGING_EXPORT void IMAGING_CALL ImgFreeSystem(int32_t systemId);
IMAGING_EXPORT void IMAGING_CALL ImgFreeApplication(int32_t applicationId);
/* Ordinal 1507: the library's digitizer hook information call. */
IMAGING_EXPORT int32_t IMAGING_CALL ImgGetHookInfo(int32_t eventId, int64_t infoType, void* userVariable);

#ifdef __cplusplus
}
#endif

#endif /* IMAGING_LIBRARY_H */
