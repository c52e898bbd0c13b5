/*
 * Control interface of the stand-in transport layer (BRASKEL.dll): what tests
 * and tools use to configure the simulated cameras, inject faults, fire line
 * pulses and read what reached the cameras. Exported by name from the same
 * library as the transport functions, plain C calling convention.
 *
 * Cameras are numbered in device-list order from 0. Unless a function says
 * otherwise it returns 0 on success and -1 for a bad argument.
 */
#ifndef TRANSPORT_SIM_CONTROL_H
#define TRANSPORT_SIM_CONTROL_H

#include <stdint.h>

#if defined(TRANSPORT_BUILDING_LIBRARY) && defined(__GNUC__) && !defined(_WIN32)
#define TSIM_EXPORT __attribute__((visibility("default")))
#else
#define TSIM_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Environment variable naming a JSON camera configuration file. */
#define TSIM_CONFIG_ENV "BRASKEL_SIM_CONFIG"

/* ---- Configuration ---- */

/* Forgets every camera, fault, log entry and counter, and loads the default
 * configuration: the file named by TSIM_CONFIG_ENV if set, else one Mono8
 * camera of 640 x 480 at 60 frames per second. Handles still open stay
 * counted as live (a test that leaks them sees it). */
TSIM_EXPORT void TsimReset(void);
/* Removes every camera (the interface then lists none). */
TSIM_EXPORT void TsimClearCameras(void);
/* Loads a JSON configuration from a file or from text; replaces the cameras.
 * Returns the number of cameras, or -1 on a parse error. */
TSIM_EXPORT int32_t TsimLoadConfigFile(const char* path);
TSIM_EXPORT int32_t TsimLoadConfigText(const char* json);
/* TsimLoadConfigFile that, on -1, also writes why into `reason` (terminated,
 * cut to `capacity` bytes): "cannot read the file", or the parser's message
 * with the line and column of a syntax error. */
TSIM_EXPORT int32_t TsimLoadConfigFileWithReason(const char* path, char* reason, uint32_t capacity);
/* Appends a camera; returns its index. The model name defaults to
 * "SIM-K7-0001", the device identifier to "SIMCAM-<index>". */
TSIM_EXPORT int32_t TsimAddCamera(const char* pixelFormat, int32_t width, int32_t height, double framesPerSecond);
/* Number of interfaces the transport layer reports (default 1; 0 allowed). */
TSIM_EXPORT void TsimSetInterfaceCount(uint32_t count);
TSIM_EXPORT int32_t TsimCameraCount(void);
TSIM_EXPORT int32_t TsimSetFrameRate(int32_t camera, double framesPerSecond);
/* Plants raw bytes as the camera's device identifier (as IFGetDeviceID
 * reports it); any length, no terminator needed. */
TSIM_EXPORT int32_t TsimSetDeviceId(int32_t camera, const char* bytes, uint32_t length);

/* ---- Features as the camera holds them ---- */

/* Plants raw text bytes in a string feature (any length, stored without
 * terminator; a read copies min(length, buffer size) bytes and answers 0,
 * adding a terminator only when it fits). */
TSIM_EXPORT int32_t TsimSetText(int32_t camera, uint32_t featureId, const char* bytes, uint32_t length);
/* Copies the feature's text, terminated, into buffer; returns its length or
 * -1. */
TSIM_EXPORT int32_t TsimGetText(int32_t camera, uint32_t featureId, char* buffer, uint32_t capacity);
TSIM_EXPORT int32_t TsimSetInteger(int32_t camera, uint32_t featureId, int32_t value);
TSIM_EXPORT int32_t TsimGetInteger(int32_t camera, uint32_t featureId, int32_t* value);
/* The kind-2 access answer of a feature (default 3, read-write). */
TSIM_EXPORT int32_t TsimSetAccess(int32_t camera, uint32_t featureId, int32_t access);

/* ---- Streaming ---- */

/* One line pulse: with trigger mode 1 and source "Line1" or "TransferEnd" the
 * camera produces one frame. */
TSIM_EXPORT int32_t TsimFireLine(int32_t camera);
/* Stops and resumes frame production (the camera keeps answering calls). */
TSIM_EXPORT int32_t TsimStopFrames(int32_t camera);
TSIM_EXPORT int32_t TsimResumeFrames(int32_t camera);
/* Disconnects a camera: its stream's waits fail and every call on its
 * handles answers a negative status. Reconnect undoes it. */
TSIM_EXPORT int32_t TsimDisconnect(int32_t camera);
TSIM_EXPORT int32_t TsimReconnect(int32_t camera);

typedef struct TsimFrameStats {
  uint64_t produced;  /* frames the camera made while acquisition ran */
  uint64_t delivered; /* frames written into a queued buffer */
  uint64_t lost;      /* frames made while no buffer was queued */
} TsimFrameStats;
TSIM_EXPORT int32_t TsimGetFrameStats(int32_t camera, TsimFrameStats* stats);

/* Renders frame `frameNumber` of the test pattern exactly as the camera
 * would, into `out` (bytes = width * height * bytes per pixel of the
 * format). `ramp` non-zero renders the "GreyHorizontalRamp" test image.
 * Returns the bytes written or -1. */
TSIM_EXPORT int32_t TsimRenderFrame(const char* pixelFormat, int32_t width, int32_t height, uint32_t frameNumber,
                                    int32_t ramp, void* out, uint32_t size);
/* The frame number encoded in an unprocessed moving-pattern frame, or -1. */
TSIM_EXPORT int64_t TsimFrameNumber(const char* pixelFormat, int32_t width, int32_t height, const void* frame,
                                    uint32_t size);

/* ---- Faults ---- */

#define TSIM_ANY_FEATURE 0xFFFFFFFFu
/* The `nth` next call (1 = the very next) of the named transport function,
 * restricted to one feature identifier for RegGetData and RegSetData unless
 * TSIM_ANY_FEATURE, answers `status` without doing anything. Several faults
 * may be armed at once. */
TSIM_EXPORT int32_t TsimFailCall(const char* function, uint32_t featureId, uint32_t nth, int32_t status);
/* The same choice of call, which does its work and then answers `status`
 * (a positive status from a call that succeeded, say). */
TSIM_EXPORT int32_t TsimAnswerCall(const char* function, uint32_t featureId, uint32_t nth, int32_t status);
/* The same choice of call, which first blocks for `milliseconds` (at most
 * 60000), as a camera whose control channel stops answering for a while,
 * then does its work. TsimClearFaults ends the block early. Other calls,
 * and the cameras' streams, go on meanwhile. */
TSIM_EXPORT int32_t TsimDelayCall(const char* function, uint32_t featureId, uint32_t nth, uint32_t milliseconds);
/* How many calls TsimDelayCall's faults hold at this moment. */
TSIM_EXPORT uint32_t TsimDelayedCalls(void);
/* Disarms every fault and ends the blocks of delayed calls. */
TSIM_EXPORT void TsimClearFaults(void);

/* ---- Call log ---- */

typedef struct TsimCall {
  char function[32];  /* e.g. "RegSetData" */
  int32_t camera;     /* camera the handle belongs to, or -1 */
  uint32_t handle;    /* first handle argument */
  uint32_t featureId; /* RegGetData and RegSetData */
  int32_t kind;
  int32_t dataType; /* RegSetData's data-type code; -1 when none was passed */
  uint32_t size;    /* size argument as passed (in value for out sizes) */
  uint8_t value[128];  /* RegSetData's value bytes, the first min(size, 128) */
  uint32_t valueLength;
  int32_t status;   /* what the call answered */
  uint64_t timeUs;  /* monotonic microseconds when the call was made */
} TsimCall;
/* The log keeps the most recent 65536 calls. */
TSIM_EXPORT uint32_t TsimLogCount(void);
TSIM_EXPORT int32_t TsimLogEntry(uint32_t index, TsimCall* call);
TSIM_EXPORT void TsimLogClear(void);

/* ---- Live handles ---- */

#define TSIM_HANDLE_TRANSPORT 0
#define TSIM_HANDLE_INTERFACE 1
#define TSIM_HANDLE_DEVICE 2
#define TSIM_HANDLE_FEATURES 3
#define TSIM_HANDLE_STREAM 4
#define TSIM_HANDLE_BUFFER 5
#define TSIM_HANDLE_EVENT 6
/* Live handles of one kind, or of all kinds with -1. */
TSIM_EXPORT int32_t TsimLiveHandles(int32_t kind);

#ifdef __cplusplus
}
#endif

#endif /* TRANSPORT_SIM_CONTROL_H */
