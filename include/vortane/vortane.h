/*
 * VORTANE.dll: machine-vision cameras as imaging-library digitizers.
 *
 * The public interface of the library: the exported functions, their calling
 * convention, the status codes, the hook types and the callback type, and the
 * control, inquire and value codes an application passes. Compiles as C89/C99
 * and as C++.
 *
 * Every function returns a signed 32-bit status: 0 or positive is success.
 * Negative values are either one of the VT_STATUS_* codes below or a
 * transport-layer status passed on unchanged.
 */
#ifndef VORTANE_VORTANE_H
#define VORTANE_VORTANE_H

#include <stdint.h>

/* The library's version; the DLL's version resource and the CMake package
 * carry the same. */
#define VT_VERSION_MAJOR 1
#define VT_VERSION_MINOR 0
#define VT_VERSION_PATCH 0

#if defined(_WIN32) && !defined(_WIN64)
#define VT_CALL __stdcall
#else
#define VT_CALL
#endif

/* Applications import the functions from VORTANE.dll (through the import
 * library libvortane.dll.a or vortane.lib); the library itself exports them
 * through its export definitions, or by visibility in native builds. */
#if defined(_WIN32) && !defined(VORTANE_BUILDING_LIBRARY)
#define VT_EXPORT __declspec(dllimport)
#elif defined(VORTANE_BUILDING_LIBRARY) && defined(__GNUC__) && !defined(_WIN32)
#define VT_EXPORT __attribute__((visibility("default")))
#else
#define VT_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes of the library's own making. */
#define VT_STATUS_OK 0
#define VT_STATUS_WRONG_STATE (-10000)      /* digitizer not allocated, in use, or no camera slot */
#define VT_STATUS_SLOT_NOT_OPEN (-10001)    /* camera slot not open, or no camera on the interface */
#define VT_STATUS_BUSY (-10002)             /* a continuous grab or acquisition thread still runs */
#define VT_STATUS_NOT_INITIALISED (-10003)  /* no context, no camera manager, or manager not opened */
#define VT_STATUS_ALLOCATION_FAILED (-10004)
#define VT_STATUS_TIMEOUT (-8)
#define VT_STATUS_INVALID_ARGUMENT (-7)
#define VT_STATUS_UNSUPPORTED (-6)

/* Values the application passes and receives. */
#define VT_ON (-9997)
#define VT_OFF (-9999)
#define VT_DEFAULT 0x10000000
#define VT_MIRROR_ON 4

/* Hook types; VT_HOOK_REMOVE or-ed in asks for removal. */
#define VT_HOOK_GRAB_START 4
#define VT_HOOK_GRAB_END 3
#define VT_HOOK_FRAME_START 13
#define VT_HOOK_FRAME_END 5
#define VT_HOOK_REMOVE 0x4000000

/* Wait type of IMdigGrabWait. */
#define VT_GRAB_END 3

/* Image kinds, as inquire type VT_INQ_IMAGE_KIND reports them. */
#define VT_IMAGE_MONO8 2000001
#define VT_IMAGE_MONO16 2000002
#define VT_IMAGE_RGB24 2000003
#define VT_IMAGE_BAYER8 2000004

/* Control and inquire types. Most types are both; the comments name the
 * exceptions. */
#define VT_CTL_GRAB_MODE 4016
#define VT_CTL_TRIGGER_SOURCE 4053
#define VT_CTL_TRIGGER_MODE 4054
#define VT_CTL_GRAB_TIMEOUT 4127
#define VT_CTL_MIRROR_X 4230
#define VT_CTL_MIRROR_Y 4231
#define VT_CTL_SHARPEN 5108
#define VT_CTL_BALANCE_AUTO 5112
#define VT_CTL_SETTING_300 5124
#define VT_CTL_TRIGGER_CONDITION 5354
#define VT_CTL_SETTING_30C 6610
#define VT_CTL_HALT 6643 /* control only */
#define VT_CTL_MIN_FRAME_DELAY 1000001
#define VT_CTL_IGNORE_FRAME_DELAY 1000002
#define VT_CTL_SETTING_110 1000003
#define VT_CTL_SETTING_114 1000004
#define VT_INQ_FLAG_11C 1000005    /* inquire only */
#define VT_INQ_SETTING_128 1000006 /* inquire only */
#define VT_CTL_TEST_IMAGE 1000007
#define VT_CTL_SETTING_210 1000008
#define VT_CTL_EXPOSURE_MODE 1000009
#define VT_CTL_STROBE_SOURCE 1000010
#define VT_CTL_STROBE_POLARITY 1000011
#define VT_CTL_SETTING_260 1000012
#define VT_CTL_SETTING_264 1000013
#define VT_CTL_RED_BALANCE 1000014
#define VT_CTL_BLUE_BALANCE 1000015
#define VT_CTL_SETTING_304 1000016
#define VT_CTL_USER_SET_SELECTOR 1000017
#define VT_CTL_DEFAULT_USER_SET 1000018
#define VT_CTL_SETTING_000 1000019
#define VT_INQ_TEXT_004 1000020   /* inquire only: text, at most 100 bytes */
#define VT_INQ_MODEL_NAME 1000021 /* inquire only: text, at most 100 bytes */
#define VT_INQ_TEXT_0C4 1000022   /* inquire only: text, at most 100 bytes */
#define VT_INQ_TEXT_084 1000023   /* inquire only: text, at most 100 bytes */
#define VT_INQ_TEXT_0A4 1000024   /* inquire only: text, at most 100 bytes */
#define VT_CTL_LEVEL_COMMAND 1000025     /* control only */
#define VT_CTL_USER_SET_COMMAND_404 1000026 /* control only */
#define VT_CTL_USER_SET_COMMAND_408 1000027 /* control only */
#define VT_CTL_SETTING_338 1000028
#define VT_CTL_SETTING_410 1000040
#define VT_CTL_LINE_SELECTOR 1000041
#define VT_CTL_LINE_DIRECTION 1000042
#define VT_INQ_READING_420 1000043 /* inquire only */
#define VT_INQ_READING_424 1000044 /* inquire only */
#define VT_CTL_USER_OUTPUT_428 1000045
#define VT_CTL_USER_OUTPUT_42C 1000046
#define VT_CTL_SETTING_430 1000047
#define VT_CTL_SETTING_434 1000048
#define VT_CTL_TRIGGER_PACING 1000049
#define VT_CTL_TRIGGER_RATE 1000050
#define VT_CTL_COLOR_INTERPOLATION 1000051
#define VT_CTL_INVERT 1000052
#define VT_INQ_IMAGE_KIND 1018 /* inquire only */
#define VT_INQ_WIDTH 1536      /* inquire only */
#define VT_INQ_HEIGHT 1537     /* inquire only */

/* Value codes of enumerated settings. */
#define VT_VALUE_TRIGGER_LINE1 17
#define VT_VALUE_TRIGGER_SOFTWARE 20
#define VT_VALUE_TRIGGER_TRANSFER_END 21
#define VT_VALUE_RISING_EDGE 12
#define VT_VALUE_FALLING_EDGE 13
#define VT_VALUE_LEVEL_LOW 14
#define VT_VALUE_LEVEL_HIGH 15
#define VT_VALUE_STROBE_SOFTWARE 20
#define VT_VALUE_LINE2 24
#define VT_VALUE_LINE3 25
#define VT_VALUE_INPUT 2
#define VT_VALUE_OUTPUT 3
#define VT_VALUE_EXPOSURE_TIMED 2000005
#define VT_VALUE_EXPOSURE_WIDTH 2000006
#define VT_VALUE_STROBE_OUT 2000007
#define VT_VALUE_USER_SET1 2000008
#define VT_VALUE_BALANCE_ONCE 2000009
#define VT_VALUE_BALANCE_CONTINUOUS 2000010
#define VT_VALUE_SETTING_128_0 2000011
#define VT_VALUE_SETTING_128_1 2000012
#define VT_VALUE_SETTING_128_2 2000013
#define VT_VALUE_SETTING_128_3 2000014
#define VT_VALUE_OUTPUT_428_0 2000015
#define VT_VALUE_OUTPUT_428_1 2000016
#define VT_VALUE_OUTPUT_42C_0 2000017
#define VT_VALUE_OUTPUT_42C_1 2000018
#define VT_VALUE_INTERPOLATION_3X3 2000019
#define VT_VALUE_INTERPOLATION_4X4 2000020
#define VT_VALUE_INTERPOLATION_5X5 2000021

/* Hook callback. Runs on the digitizer's hook dispatch thread, one callback
 * at a time per digitizer, with no library lock held; it may call any
 * function of this header. The result is ignored. */
typedef int32_t(VT_CALL* VtHookFunction)(int32_t hookType, int32_t digitizerId, void* userData);

VT_EXPORT int32_t VT_CALL IMappAllocDefault(int32_t initFlag, int32_t* applicationId, int32_t* systemId,
                                            int32_t* displayId, int32_t* digitizerId, int32_t* imageId);
VT_EXPORT void VT_CALL IMappFreeDefault(int32_t applicationId, int32_t systemId, int32_t displayId,
                                        int32_t digitizerId, int32_t imageId);
VT_EXPORT int32_t VT_CALL IMdigAlloc(int32_t systemId, int32_t digitizerNumber, int32_t unused1, int32_t unused2,
                                     int32_t* digitizerId);
VT_EXPORT void VT_CALL IMdigFree(int32_t digitizerId);
VT_EXPORT int32_t VT_CALL IMdigGrab(int32_t digitizerId, int32_t bufferId);
VT_EXPORT int32_t VT_CALL IMdigGrabWait(int32_t digitizerId, int32_t waitType);
VT_EXPORT int32_t VT_CALL IMdigGrabContinuous(int32_t digitizerId, int32_t bufferId);
VT_EXPORT int32_t VT_CALL IMdigHalt(int32_t digitizerId);
VT_EXPORT int32_t VT_CALL IMdigControl(int32_t digitizerId, int32_t controlType, double value);
VT_EXPORT int32_t VT_CALL IMdigInquire(int32_t digitizerId, int32_t inquireType, void* result);
VT_EXPORT int32_t VT_CALL IMdigHookFunction(int32_t digitizerId, int32_t hookType, VtHookFunction callback,
                                            void* userData);
/* Forwarded unchanged to the imaging library's own MdigGetHookInfo. */
VT_EXPORT int32_t VT_CALL MdigGetHookInfo(int32_t eventId, int64_t infoType, void* userVariable);

/* ---- Extension: stream statistics ----
 *
 * An extension of this library, not a type of the imaging library's
 * digitizer calls: every code from VT_INQ_STAT_BASE to VT_STAT_BLOCK_LAST
 * belongs to it, and no other control or inquire type lies in that block.
 * The statistics count, per digitizer, what its camera's stream and its
 * grabs did since the digitizer was allocated or VT_CTL_STAT_RESET last ran.
 * Counting adds no call to the camera: the acquisition thread counts each
 * frame it receives under the lock it takes for that frame anyway.
 *
 * Every frame the camera delivered is either taken (handed to a grab) or
 * dropped for exactly one of three reasons, so that
 * TAKEN + DROPPED_NO_REQUEST + DROPPED_TOO_EARLY + DROPPED_UNREADABLE
 * == DELIVERED in every reading of VT_INQ_STAT_ALL. Frames the camera could
 * not send at all (no queued buffer) never reach the library and are not
 * counted here.
 *
 * IMdigInquire with one of the VT_INQ_STAT_* types writes an int64_t (types
 * marked 64) or an int32_t (marked 32), or a VtStreamStatistics for
 * VT_INQ_STAT_ALL; the result may be unaligned. Answers: 0; -7 for a null
 * result, for VT_CTL_STAT_RESET and for any other code of the block that is
 * not listed; the digitizer check's codes as for every inquire. The 32-bit
 * counters wrap at 2^32. IMdigControl with VT_CTL_STAT_RESET (the value is
 * not used) sets every counter of the digitizer to 0 and answers 0; every
 * other code of the block answers -7 to a control. Any thread may call
 * both, also while a grab runs. */
#define VT_INQ_STAT_BASE 0x56540000
#define VT_INQ_STAT_FRAMES_DELIVERED (VT_INQ_STAT_BASE + 0)     /* 64: filled buffers the stream delivered */
#define VT_INQ_STAT_FRAMES_TAKEN (VT_INQ_STAT_BASE + 1)         /* 64: frames handed to a grab's request */
#define VT_INQ_STAT_DROPPED_NO_REQUEST (VT_INQ_STAT_BASE + 2)   /* 64: no grab was waiting for a frame */
#define VT_INQ_STAT_DROPPED_TOO_EARLY (VT_INQ_STAT_BASE + 3)    /* 64: within the frame delay (VT_CTL_MIN_FRAME_DELAY) */
#define VT_INQ_STAT_DROPPED_UNREADABLE (VT_INQ_STAT_BASE + 4)   /* 64: the transport layer gave no frame address */
#define VT_INQ_STAT_GRAB_TIMEOUTS (VT_INQ_STAT_BASE + 5)        /* 32: grabs (single or continuous) that timed out */
#define VT_INQ_STAT_STREAM_FAILURES (VT_INQ_STAT_BASE + 6)      /* 32: stream ended without a stop being asked */
#define VT_INQ_STAT_ACQUISITION_RESTARTS (VT_INQ_STAT_BASE + 7) /* 32: stops of the stream for a trigger setting */
#define VT_INQ_STAT_ALL (VT_INQ_STAT_BASE + 0x10)               /* VtStreamStatistics, one consistent reading */
#define VT_CTL_STAT_RESET (VT_INQ_STAT_BASE + 0x80)             /* control only */
#define VT_STAT_BLOCK_LAST (VT_INQ_STAT_BASE + 0xFFFF)

/* What VT_INQ_STAT_ALL writes: 56 bytes, the same layout in every build. A
 * stream failure is a run of the camera's acquisition that ended by itself:
 * the stream could not be set up, or the camera stopped answering; grabs
 * then time out until the stream is started again. A restart is a stop
 * and start of the stream around a trigger mode, source or condition write;
 * frames the camera sends meanwhile are not delivered. */
typedef struct VtStreamStatistics {
  uint64_t framesDelivered;
  uint64_t framesTaken;
  uint64_t droppedNoRequest;
  uint64_t droppedTooEarly;
  uint64_t droppedUnreadable;
  uint32_t grabTimeouts;
  uint32_t streamFailures;
  uint32_t acquisitionRestarts;
  uint32_t reserved; /* 0 */
} VtStreamStatistics;

#ifdef __cplusplus
}
#endif

#endif /* VORTANE_VORTANE_H */
