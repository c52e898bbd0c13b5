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
 *
 * The comments are the library's reference; the HTML reference is made from
 * them. Each control and inquire type says the same five things: Direction,
 * Values, Default, Lifetime and Restarts.
 */
/**
 * \file vortane.h
 * \brief The exported functions of VORTANE.dll and every code they take and
 * answer.
 *
 * VORTANE.dll runs the cameras of the transport layer BRASKEL.dll as
 * digitizers of the imaging library MIL.dll. A digitizer number n is camera n
 * of the transport layer's first interface, and also the digitizer id that
 * every call takes. Identifiers of imaging-library objects (application,
 * system, display, buffer) are 32-bit integers.
 *
 * **Statuses.** Every function that answers returns a signed 32-bit
 * status: 0 or positive is success. A negative status is one of the
 * library's own codes (\ref vt_status, their meanings in words in
 * #VT_STATUS_TABLE) or a status of the transport layer, passed on
 * unchanged. Nothing is logged and no call throws: the status is all the
 * application learns.
 *
 * **Threads.** Besides the application's threads, the library runs an
 * acquisition thread per open camera, a hook dispatch thread per allocated
 * digitizer, which runs the application's callbacks, and a continuous-grab
 * thread per digitizer between IMdigGrabContinuous() and IMdigHalt(). Any
 * application thread may call any function. Calls on different digitizers
 * run side by side. On one digitizer, a single grab and a continuous grab
 * exclude each other (#VT_STATUS_BUSY); IMdigFree() waits for the calls in
 * flight on it, and every call made after it began answers
 * #VT_STATUS_WRONG_STATE; IMappFreeDefault() waits for every call in flight,
 * and every call made after it began answers #VT_STATUS_NOT_INITIALISED
 * until a new context is made. Two single grabs of one digitizer at once are
 * not supported: make them from one thread.
 *
 * **Callbacks.** A callback (#VtHookFunction) runs on its digitizer's hook
 * dispatch thread, one at a time per digitizer, with no lock of the library
 * held. It may call every function, on its own digitizer and on others, and
 * no call it makes waits for another thread of the library: from a callback
 * IMdigHalt() only asks the grab to stop, IMdigFree() hands the release to
 * the digitizer's own hook thread, and IMappFreeDefault() hands it to a
 * thread of its own. What each call answers from a callback of digitizer D:
 *
 * | The application thread is in | The callback calls | On | From grab start, frame start, frame end | From grab end |
 * |---|---|---|---|---|
 * | nothing, or IMdigHalt() | IMdigHalt() | D or another | 0; the grab is asked to stop | 0 |
 * | nothing, or IMdigHalt() | IMdigGrabContinuous() | D | #VT_STATUS_BUSY | 0: a new grab starts |
 * | nothing, or IMdigHalt() | IMdigGrabContinuous(), IMdigGrab() | another, grabbing | #VT_STATUS_BUSY | #VT_STATUS_BUSY |
 * | nothing, or IMdigHalt() | IMdigGrab() | D | #VT_STATUS_BUSY | 0: the frame |
 * | nothing, or IMdigHalt() | IMdigFree() | D or another | released for every caller at once; the digitizer's own hook thread finishes it after its callback | the same |
 * | nothing, or IMdigHalt() | IMappFreeDefault() | | released for every caller at once; a thread of its own finishes it | the same |
 * | nothing, or IMdigHalt() | IMdigControl() of a restarting type | D or another | 0 or positive | 0 or positive |
 * | IMdigFree() of D | any call but the frees | D | #VT_STATUS_WRONG_STATE | #VT_STATUS_WRONG_STATE |
 * | IMdigFree() of D | IMdigFree() | D | nothing: the application's free finishes it | the same |
 * | IMdigFree() of D | IMdigHalt(), IMdigGrabContinuous(), IMdigGrab(), IMdigControl() | another, grabbing | 0, #VT_STATUS_BUSY, #VT_STATUS_BUSY, 0 or positive | the same |
 * | IMdigFree() of D | IMdigFree(), IMappFreeDefault() | another | released for every caller at once, as above | the same |
 * | IMappFreeDefault() | every call | any | #VT_STATUS_NOT_INITIALISED (the frees: nothing) | the same |
 *
 * From a callback, IMappAllocDefault() answers #VT_STATUS_ALLOCATION_FAILED
 * while a context exists or is being released, and IMdigAlloc()
 * #VT_STATUS_NOT_INITIALISED while a released context is being destroyed and
 * #VT_STATUS_WRONG_STATE for a digitizer whose release runs; neither waits.
 * A call that blocks (IMdigGrab(), IMdigGrabWait(), a camera that does not
 * answer) blocks the callback, and the digitizer's frame hooks that come
 * meanwhile are dropped. A grab end still pending when the application's own
 * release stops the hook thread is not run. A callback that never returns
 * keeps its digitizer's release waiting for ever.
 *
 * **Camera features and digitizer settings.** A control type is either a
 * camera feature or a digitizer setting. A camera feature is written to the
 * camera and stays there after IMdigFree(), until the camera itself changes
 * it (the library restores nothing); its inquire reads the camera, so it may
 * show what another program set. A digitizer setting lives in the library
 * and ends with IMdigFree(): the next IMdigAlloc() starts again from its
 * default.
 */
#ifndef VORTANE_VORTANE_H
#define VORTANE_VORTANE_H

#include <stdint.h>

/**
 * \defgroup vt_build Version and calling convention
 * The library's version, and how its functions are called and imported.
 * @{
 */

/* The library's version; the DLL's version resource and the CMake package
 * carry the same. */
#define VT_VERSION_MAJOR 1 /**< Major version: a new one may break programs built for the last. */
#define VT_VERSION_MINOR 0 /**< Minor version: additions that keep programs working. */
#define VT_VERSION_PATCH 0 /**< Patch version: fixes only. */

/**
 * \def VT_CALL
 * The calling convention of every function and of the hook callback: the
 * Windows API convention (`__stdcall`, the called function removes its
 * arguments) in 32-bit Windows builds, the platform's own elsewhere.
 */
#if defined(_WIN32) && !defined(_WIN64)
#define VT_CALL __stdcall
#else
#define VT_CALL
#endif

/**
 * \def VT_EXPORT
 * How the functions are declared: imported from VORTANE.dll in an
 * application (through the import library libvortane.dll.a or vortane.lib).
 * The library defines VORTANE_BUILDING_LIBRARY and exports them through its
 * export definitions, or by visibility in native builds.
 */
#if defined(_WIN32) && !defined(VORTANE_BUILDING_LIBRARY)
#define VT_EXPORT __declspec(dllimport)
#elif defined(VORTANE_BUILDING_LIBRARY) && defined(__GNUC__) && !defined(_WIN32)
#define VT_EXPORT __attribute__((visibility("default")))
#else
#define VT_EXPORT
#endif

/** @} */

#ifdef __cplusplus
extern "C" {
#endif

/**
 * \defgroup vt_status Status codes
 * The statuses of the library's own making. 0 or positive is success; any
 * negative status not listed here is the transport layer's own, passed on
 * unchanged (the stand-in transport layer's codes are listed in its README).
 * Their meanings in words are #VT_STATUS_TABLE, the one table from which the
 * reference and vortane-grab take them.
 * @{
 */

/** Success. Some calls pass on a positive success status of the transport
 * layer; test for `>= 0`, not `== 0`. */
#define VT_STATUS_OK 0
/** Wrong digitizer state. IMdigAlloc(): the digitizer number is in use, not
 * below the number of cameras on the interface, or its release still runs
 * (from a callback); no free camera slot. Every other digitizer call: the
 * digitizer is not allocated, or its release has begun. */
#define VT_STATUS_WRONG_STATE (-10000)
/** Camera slot not open: the camera's acquisition could not be started
 * again after a control that restarts it, or the transport layer's
 * interface reports no camera. */
#define VT_STATUS_SLOT_NOT_OPEN (-10001)
/** Busy: IMdigGrabContinuous() or IMdigGrab() while a continuous grab runs
 * on the digitizer; the camera's acquisition thread of an earlier opening
 * still runs. */
#define VT_STATUS_BUSY (-10002)
/** Not initialised: no context (before the first allocation, after
 * IMappFreeDefault(), and while one is being released), or the transport
 * layer did not open at the first allocation (it is not tried again until
 * IMappFreeDefault()). */
#define VT_STATUS_NOT_INITIALISED (-10003)
/** Allocation failed: memory, an imaging-library buffer, an event or a thread
 * for the digitizer or its continuous grab could not be had;
 * IMappAllocDefault() while a context exists, also one that IMdigAlloc() or
 * a failed IMappAllocDefault() made. */
#define VT_STATUS_ALLOCATION_FAILED (-10004)
/** Time-out: no frame within the grab time-out (#VT_CTL_GRAB_TIMEOUT). The
 * transport layer answers a timed-out wait with the same value. */
#define VT_STATUS_TIMEOUT (-8)
/** Invalid argument: a digitizer number outside 0 to 63; an unknown control,
 * inquire, hook or wait type, or one used in the wrong direction; a control
 * value its type does not take; a hook removal that matches nothing; a null
 * inquire result; a digitizer asked of IMappAllocDefault() without all the
 * other out-arguments; a pixel format the camera does not take. */
#define VT_STATUS_INVALID_ARGUMENT (-7)
/** Unsupported value: a camera pixel format other than Mono8, Mono10,
 * RGB8Packed and BayerBG8 (Mono12 and Mono14 included); a camera text (trigger
 * source, an enumerated setting) outside the library's list; an image size
 * of 0, a negative one or a frame past 2^31 - 1 bytes; a transport layer
 * without an interface; no memory for the context. */
#define VT_STATUS_UNSUPPORTED (-6)

/**
 * The meaning of each status of the library's own making, in words: one
 * `X(code, words)` for each failure code. The library itself holds none of
 * these texts; a program that puts statuses into words expands the table
 * with a macro of its own:
 * \code
 * #define WORDS_ROW(code, words) {code, words},
 * static const struct { int32_t code; const char* words; } kWords[] = {VT_STATUS_TABLE(WORDS_ROW)};
 * \endcode
 * Any other negative status is the transport layer's, passed on unchanged.
 */
#define VT_STATUS_TABLE(X)                                                                                            \
  X(VT_STATUS_WRONG_STATE,                                                                                          \
    "wrong digitizer state: no such camera, the digitizer is not allocated or already in use, or no camera slot "   \
    "is free")                                                                                                      \
  X(VT_STATUS_SLOT_NOT_OPEN, "camera slot not open, or the transport layer reports no camera")                      \
  X(VT_STATUS_BUSY, "busy: a continuous grab or the camera's acquisition still runs")                               \
  X(VT_STATUS_NOT_INITIALISED, "not initialised: the library has no context or no open transport layer")            \
  X(VT_STATUS_ALLOCATION_FAILED, "allocation failed: no memory or image buffer for the digitizer")                  \
  X(VT_STATUS_TIMEOUT, "time-out: no frame within the grab time-out")                                               \
  X(VT_STATUS_INVALID_ARGUMENT, "invalid argument: a number or value the digitizer does not take")                  \
  X(VT_STATUS_UNSUPPORTED, "unsupported value: a pixel format, camera model or setting the library does not support")

/** @} */

/**
 * \defgroup vt_values Values
 * The imaging library's on, off and default values, which control values and
 * inquire answers use.
 * @{
 */
#define VT_ON (-9997)        /**< The on value. */
#define VT_OFF (-9999)       /**< The off value. */
#define VT_DEFAULT 0x10000000 /**< The imaging library's default value (268435456). */
#define VT_MIRROR_ON 4       /**< The value of #VT_CTL_MIRROR_X and #VT_CTL_MIRROR_Y that turns mirroring on. */
/** @} */

/**
 * \defgroup vt_hooks Hooks
 * The four moments of a continuous grab that IMdigHookFunction() attaches a
 * callback to. Single grabs call no hook. Each type holds one callback and
 * its user data; registering a type again replaces them.
 * @{
 */
/** Once, when the continuous-grab thread starts, before its first frame. */
#define VT_HOOK_GRAB_START 4
/** Once, when the continuous grab has ended (halted, or ended by a failed
 * fetch), after the last frame end and after any running callback has
 * returned. Never lost, but not run when the digitizer is released before the
 * hook thread takes it up. */
#define VT_HOOK_GRAB_END 3
/** Before each frame is fetched; dropped, not queued, while a callback of the
 * digitizer runs. */
#define VT_HOOK_FRAME_START 13
/** After each frame is in the destination buffer and copied into one of the
 * digitizer's two hook buffers; dropped, not queued, while a callback of the
 * digitizer runs (the frame is then not copied either). A pass whose fetch
 * timed out calls no frame end. */
#define VT_HOOK_FRAME_END 5
/** Or-ed into a hook type, asks IMdigHookFunction() to remove the callback
 * registered with exactly that callback and user data. */
#define VT_HOOK_REMOVE 0x4000000
/** @} */

/**
 * \defgroup vt_wait Wait type
 * @{
 */
/** The one wait type of IMdigGrabWait(): until the last requested frame has
 * been delivered. */
#define VT_GRAB_END 3
/** @} */

/**
 * \defgroup vt_image_kinds Image kinds
 * The digitizer's image kind, fixed at allocation by the camera's pixel
 * format, as #VT_INQ_IMAGE_KIND reports it. It fixes the pixel size of the
 * frames and the buffers a grab's destination must match.
 * @{
 */
#define VT_IMAGE_MONO8 2000001  /**< "Mono8": one byte per pixel; a 2-D 8-bit buffer. */
#define VT_IMAGE_MONO16 2000002 /**< "Mono10": one 16-bit sample per pixel; a 2-D 16-bit buffer. */
#define VT_IMAGE_RGB24 2000003  /**< "RGB8Packed": three bytes per pixel; a 3-band 8-bit colour buffer. */
#define VT_IMAGE_BAYER8 2000004 /**< "BayerBG8": one byte per pixel; a 1-band 8-bit colour buffer. Never mirrored or sharpened; the negative applies. */
/** @} */

/**
 * \defgroup vt_settings Control and inquire types
 * The types of IMdigControl() and IMdigInquire(). Most types serve both;
 * Direction says which. Each type says:
 * - **Direction:** control, inquire, or both.
 * - **Values:** what a control takes (the control value truncated toward
 *   zero to a 32-bit integer; any other value answers
 *   #VT_STATUS_INVALID_ARGUMENT and changes nothing) and what an inquire
 *   writes (an int32 unless said otherwise).
 * - **Default:** the value right after IMdigAlloc().
 * - **Lifetime:** camera feature (stays in the camera after IMdigFree()) or
 *   digitizer setting (ends with IMdigFree()); see the file's description.
 * - **Restarts:** whether a control stops and restarts the camera's
 *   acquisition, and when a running continuous grab sees the change.
 *
 * Types that read an enumerated camera feature answer
 * #VT_STATUS_UNSUPPORTED, writing nothing, when the camera holds a text the
 * library does not know. A failed camera read answers the transport layer's
 * status; a mapped answer then writes nothing, an integer answer leaves
 * whatever the transport layer left in the result.
 * @{
 */

/** Grab mode: whether each fetch re-arms the next frame request.
 * - **Direction:** control and inquire.
 * - **Values:** 2: each grab re-arms the next request as it returns, so the
 *   next grab takes the frame delivered for it, however old; 1: each grab
 *   makes its own request and takes the next frame after it. Inquire answers
 *   the value stored.
 * - **Default:** 2.
 * - **Lifetime:** digitizer setting.
 * - **Restarts:** nothing; a running continuous grab keeps the mode it
 *   started with. */
#define VT_CTL_GRAB_MODE 4016
/** Trigger source of the camera (feature 0x208).
 * - **Direction:** control and inquire.
 * - **Values:** #VT_VALUE_TRIGGER_LINE1, #VT_VALUE_TRIGGER_TRANSFER_END,
 *   #VT_VALUE_TRIGGER_SOFTWARE. With #VT_VALUE_TRIGGER_SOFTWARE and
 *   #VT_CTL_TRIGGER_MODE on, the grabs fire the camera's software trigger
 *   themselves. The control returns the camera's status and keeps the value
 *   for the grabs even when the camera refused it; inquire reads the camera.
 * - **Default:** what the camera holds at allocation.
 * - **Lifetime:** camera feature; the digitizer's copy, which the grabs use,
 *   ends with IMdigFree().
 * - **Restarts:** the camera's acquisition: stopped, written, started again,
 *   and an outstanding frame request is made anew. A failed write leaves the
 *   acquisition stopped until the digitizer is freed and allocated again. A
 *   running continuous grab keeps the source it started with. */
#define VT_CTL_TRIGGER_SOURCE 4053
/** Trigger mode of the camera (feature 0x204).
 * - **Direction:** control and inquire.
 * - **Values:** #VT_ON, #VT_OFF. The control returns the camera's status and
 *   keeps the value for the grabs even when the camera refused it; inquire
 *   answers the value kept, not the camera's.
 * - **Default:** #VT_OFF: every allocation writes the camera's trigger mode
 *   off.
 * - **Lifetime:** camera feature; the digitizer's copy ends with IMdigFree().
 * - **Restarts:** the camera's acquisition, as #VT_CTL_TRIGGER_SOURCE. A
 *   running continuous grab keeps the mode it started with. */
#define VT_CTL_TRIGGER_MODE 4054
/** Grab time-out in milliseconds: how long a grab waits for its frame, in two
 * waits of half of it each, and how long IMdigGrabWait() waits.
 * - **Direction:** control and inquire.
 * - **Values:** any, taken as an unsigned number of milliseconds; inquire
 *   answers it as an int32, and IMdigGrabWait() compares signed, so 2^31 or
 *   more ends its wait at once.
 * - **Default:** 5000.
 * - **Lifetime:** digitizer setting.
 * - **Restarts:** nothing; the next fetch uses the new time-out. */
#define VT_CTL_GRAB_TIMEOUT 4127
/** Horizontal mirroring of every frame.
 * - **Direction:** control and inquire.
 * - **Values:** any; #VT_MIRROR_ON mirrors, every other value does not.
 *   Inquire answers the value stored. Bayer frames are never mirrored.
 * - **Default:** #VT_DEFAULT (off).
 * - **Lifetime:** digitizer setting.
 * - **Restarts:** nothing; a running continuous grab keeps the mirroring it
 *   started with. */
#define VT_CTL_MIRROR_X 4230
/** Vertical mirroring of every frame; with #VT_CTL_MIRROR_X as well, the
 * frame turns by 180 degrees.
 * - **Direction:** control and inquire.
 * - **Values:** any; #VT_MIRROR_ON mirrors, every other value does not.
 *   Inquire answers the value stored. Bayer frames are never mirrored.
 * - **Default:** #VT_DEFAULT (off).
 * - **Lifetime:** digitizer setting.
 * - **Restarts:** nothing; a running continuous grab keeps the mirroring it
 *   started with. */
#define VT_CTL_MIRROR_Y 4231
/** Sharpening strength, applied after mirroring.
 * - **Direction:** control and inquire.
 * - **Values:** any; 0 and below do not sharpen, above 100 sharpens as 100.
 *   Inquire answers the value stored, not clamped. Bayer frames are never
 *   sharpened.
 * - **Default:** 0.
 * - **Lifetime:** digitizer setting.
 * - **Restarts:** nothing; a running continuous grab uses it from its next
 *   frame. */
#define VT_CTL_SHARPEN 5108
/** Automatic white balance of the camera (feature 0x318).
 * - **Direction:** control and inquire.
 * - **Values:** 0 "Off", #VT_VALUE_BALANCE_ONCE, #VT_VALUE_BALANCE_CONTINUOUS.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_CTL_BALANCE_AUTO 5112
/** Integer setting 0x300 of the camera, in the camera's own units.
 * - **Direction:** control and inquire.
 * - **Values:** any int32, passed on unchanged.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_CTL_SETTING_300 5124
/** Trigger condition of the camera (feature 0x20C).
 * - **Direction:** control and inquire.
 * - **Values:** #VT_VALUE_RISING_EDGE, #VT_VALUE_FALLING_EDGE,
 *   #VT_VALUE_LEVEL_LOW, #VT_VALUE_LEVEL_HIGH.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** the camera's acquisition, as #VT_CTL_TRIGGER_SOURCE. */
#define VT_CTL_TRIGGER_CONDITION 5354
/** Integer setting 0x30C of the camera, in the camera's own units.
 * - **Direction:** control and inquire.
 * - **Values:** any int32, passed on unchanged.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_CTL_SETTING_30C 6610
/** Halts the continuous grab, exactly as IMdigHalt() (and from a callback,
 * only asks it to stop).
 * - **Direction:** control only.
 * - **Values:** any; not used. Returns 0.
 * - **Default:** none.
 * - **Lifetime:** an action; nothing is kept.
 * - **Restarts:** nothing. */
#define VT_CTL_HALT 6643
/** Frame delay in milliseconds: while #VT_CTL_IGNORE_FRAME_DELAY is off, a
 * frame that completes within this time after its request is not delivered.
 * - **Direction:** control and inquire.
 * - **Values:** any, taken as unsigned; more than 1000 (a negative value
 *   too) is stored as 1000.
 * - **Default:** the camera model's frame delay, 0 for a model the library
 *   does not know.
 * - **Lifetime:** digitizer setting.
 * - **Restarts:** nothing; the next frame request uses it. */
#define VT_CTL_MIN_FRAME_DELAY 1000001
/** Whether the frame delay test is off.
 * - **Direction:** control and inquire.
 * - **Values:** #VT_ON (every frame after the request is delivered), #VT_OFF
 *   (the test of #VT_CTL_MIN_FRAME_DELAY applies).
 * - **Default:** #VT_ON: allocation switches the test off.
 * - **Lifetime:** digitizer setting.
 * - **Restarts:** nothing; the next frame request uses it. */
#define VT_CTL_IGNORE_FRAME_DELAY 1000002
/** Integer setting 0x110 of the camera, in the camera's own units.
 * - **Direction:** control and inquire.
 * - **Values:** any int32, passed on unchanged.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_CTL_SETTING_110 1000003
/** Integer setting 0x114 of the camera, in the camera's own units.
 * - **Direction:** control and inquire.
 * - **Values:** any int32, passed on unchanged.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_CTL_SETTING_114 1000004
/** Flag 0x11C of the camera.
 * - **Direction:** inquire only.
 * - **Values:** #VT_ON when the camera holds a value other than 0, #VT_OFF
 *   for 0.
 * - **Default:** #VT_OFF: every allocation writes 0 where the camera lets it.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_INQ_FLAG_11C 1000005
/** Integer setting 0x128 of the camera.
 * - **Direction:** inquire only.
 * - **Values:** #VT_VALUE_SETTING_128_0 to #VT_VALUE_SETTING_128_3 for 0 to
 *   3; for any other value nothing is written and the read's status is
 *   returned.
 * - **Default:** #VT_VALUE_SETTING_128_0: every allocation writes 0 where the
 *   camera lets it.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_INQ_SETTING_128 1000006
/** Test image of the camera (feature 0x124).
 * - **Direction:** control and inquire.
 * - **Values:** 0 "Off", #VT_ON "GreyHorizontalRamp". #VT_OFF is not taken:
 *   switch the test image off with 0.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_CTL_TEST_IMAGE 1000007
/** Integer setting 0x210 of the camera, in the camera's own units.
 * - **Direction:** control and inquire.
 * - **Values:** any int32, passed on unchanged.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_CTL_SETTING_210 1000008
/** Exposure mode of the camera (feature 0x254).
 * - **Direction:** control and inquire.
 * - **Values:** 0 "Off", #VT_VALUE_EXPOSURE_TIMED, #VT_VALUE_EXPOSURE_WIDTH.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_CTL_EXPOSURE_MODE 1000009
/** Strobe source of the camera (feature 0x258).
 * - **Direction:** control and inquire.
 * - **Values:** #VT_VALUE_STROBE_OUT, #VT_VALUE_STROBE_SOFTWARE.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_CTL_STROBE_SOURCE 1000010
/** Strobe polarity of the camera (feature 0x25C).
 * - **Direction:** control and inquire.
 * - **Values:** #VT_VALUE_LEVEL_LOW, #VT_VALUE_LEVEL_HIGH.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_CTL_STROBE_POLARITY 1000011
/** Integer setting 0x260 of the camera, in the camera's own units.
 * - **Direction:** control and inquire.
 * - **Values:** any int32, passed on unchanged.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_CTL_SETTING_260 1000012
/** Integer setting 0x264 of the camera, in the camera's own units.
 * - **Direction:** control and inquire.
 * - **Values:** any int32, passed on unchanged.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_CTL_SETTING_264 1000013
/** White balance of red (feature 0x320 with the balance selector 0x31C on
 * "Red"; a failed selection returns its status and touches nothing else).
 * - **Direction:** control and inquire.
 * - **Values:** any int32, passed on unchanged.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_CTL_RED_BALANCE 1000014
/** White balance of blue (feature 0x320 with the balance selector 0x31C on
 * "Blue"; a failed selection returns its status and touches nothing else).
 * - **Direction:** control and inquire.
 * - **Values:** any int32, passed on unchanged.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_CTL_BLUE_BALANCE 1000015
/** Integer setting 0x304 of the camera, in the camera's own units.
 * - **Direction:** control and inquire.
 * - **Values:** any int32, passed on unchanged.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_CTL_SETTING_304 1000016
/** User set selector of the camera (feature 0x400).
 * - **Direction:** control and inquire.
 * - **Values:** #VT_VALUE_USER_SET1 only.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_CTL_USER_SET_SELECTOR 1000017
/** Default user set of the camera (feature 0x40C).
 * - **Direction:** control and inquire.
 * - **Values:** #VT_DEFAULT "Default", #VT_VALUE_USER_SET1.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_CTL_DEFAULT_USER_SET 1000018
/** Integer setting 0x000 of the camera, in the camera's own units.
 * - **Direction:** control and inquire.
 * - **Values:** any int32, passed on unchanged.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_CTL_SETTING_000 1000019
/** Device text 0x004 of the camera.
 * - **Direction:** inquire only.
 * - **Values:** text: the result is a character buffer of at least 100
 *   bytes; the text, cut to 99 characters, and its terminator are written,
 *   nothing past them.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_INQ_TEXT_004 1000020
/** Model name of the camera (feature 0x024).
 * - **Direction:** inquire only.
 * - **Values:** text, as #VT_INQ_TEXT_004.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_INQ_MODEL_NAME 1000021
/** Device text 0x0C4 of the camera.
 * - **Direction:** inquire only.
 * - **Values:** text, as #VT_INQ_TEXT_004.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_INQ_TEXT_0C4 1000022
/** Device text 0x084 of the camera.
 * - **Direction:** inquire only.
 * - **Values:** text, as #VT_INQ_TEXT_004.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_INQ_TEXT_084 1000023
/** Device text 0x0A4 of the camera.
 * - **Direction:** inquire only.
 * - **Values:** text, as #VT_INQ_TEXT_004.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_INQ_TEXT_0A4 1000024
/** Executes the camera's level command (feature 0x268).
 * - **Direction:** control only.
 * - **Values:** #VT_VALUE_LEVEL_LOW (argument 0), #VT_VALUE_LEVEL_HIGH
 *   (argument 1).
 * - **Default:** none.
 * - **Lifetime:** an action on the camera.
 * - **Restarts:** nothing. */
#define VT_CTL_LEVEL_COMMAND 1000025
/** Executes the camera's user set command 0x404.
 * - **Direction:** control only.
 * - **Values:** any; not used.
 * - **Default:** none.
 * - **Lifetime:** an action on the camera.
 * - **Restarts:** nothing. */
#define VT_CTL_USER_SET_COMMAND_404 1000026
/** Executes the camera's user set command 0x408.
 * - **Direction:** control only.
 * - **Values:** any; not used.
 * - **Default:** none.
 * - **Lifetime:** an action on the camera.
 * - **Restarts:** nothing. */
#define VT_CTL_USER_SET_COMMAND_408 1000027
/** Integer setting 0x338 of the camera, in the camera's own units.
 * - **Direction:** control and inquire.
 * - **Values:** any int32, passed on unchanged.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_CTL_SETTING_338 1000028
/** Integer setting 0x410 of the camera, in the camera's own units.
 * - **Direction:** control and inquire.
 * - **Values:** any int32, passed on unchanged.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_CTL_SETTING_410 1000040
/** I/O line selector of the camera (feature 0x418).
 * - **Direction:** control and inquire.
 * - **Values:** #VT_VALUE_LINE2, #VT_VALUE_LINE3.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_CTL_LINE_SELECTOR 1000041
/** Direction of the selected I/O line (feature 0x41C).
 * - **Direction:** control and inquire.
 * - **Values:** #VT_VALUE_INPUT, #VT_VALUE_OUTPUT.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_CTL_LINE_DIRECTION 1000042
/** Reading 0x420 of the camera.
 * - **Direction:** inquire only.
 * - **Values:** the int32 the camera reports.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_INQ_READING_420 1000043
/** Reading 0x424 of the camera.
 * - **Direction:** inquire only.
 * - **Values:** the int32 the camera reports.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_INQ_READING_424 1000044
/** User output 0x428 of the camera.
 * - **Direction:** control and inquire.
 * - **Values:** #VT_VALUE_OUTPUT_428_0 "UserOutput0",
 *   #VT_VALUE_OUTPUT_428_1 "UserOutput1".
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_CTL_USER_OUTPUT_428 1000045
/** User output 0x42C of the camera.
 * - **Direction:** control and inquire.
 * - **Values:** #VT_VALUE_OUTPUT_42C_0 "UserOutput0",
 *   #VT_VALUE_OUTPUT_42C_1 "UserOutput1".
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_CTL_USER_OUTPUT_42C 1000046
/** Integer setting 0x430 of the camera, in the camera's own units.
 * - **Direction:** control and inquire.
 * - **Values:** any int32, passed on unchanged.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_CTL_SETTING_430 1000047
/** Integer setting 0x434 of the camera, in the camera's own units.
 * - **Direction:** control and inquire.
 * - **Values:** any int32, passed on unchanged.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_CTL_SETTING_434 1000048
/** Paced software triggers: a continuous grab that fires the software
 * trigger (#VT_CTL_TRIGGER_MODE on, #VT_CTL_TRIGGER_SOURCE
 * #VT_VALUE_TRIGGER_SOFTWARE) fires at most #VT_CTL_TRIGGER_RATE triggers per
 * second; unpaced, it fires one per frame as fast as frames come.
 * - **Direction:** control and inquire.
 * - **Values:** #VT_ON, #VT_OFF.
 * - **Default:** #VT_OFF.
 * - **Lifetime:** digitizer setting.
 * - **Restarts:** nothing; a running continuous grab uses it from its next
 *   frame. */
#define VT_CTL_TRIGGER_PACING 1000049
/** Software triggers per second when paced: each pass of the continuous
 * grab lasts at least 1000 / rate milliseconds (integer division), counted
 * from its trigger.
 * - **Direction:** control and inquire.
 * - **Values:** any; 0 or below switches pacing off, 1001 or more paces
 *   nothing (an interval of 0). Inquire answers the value stored.
 * - **Default:** 0.
 * - **Lifetime:** digitizer setting.
 * - **Restarts:** nothing; a running continuous grab uses it from its next
 *   frame. */
#define VT_CTL_TRIGGER_RATE 1000050
/** Colour interpolation of the camera (feature 0x33C).
 * - **Direction:** control and inquire.
 * - **Values:** #VT_VALUE_INTERPOLATION_3X3, #VT_VALUE_INTERPOLATION_4X4,
 *   #VT_VALUE_INTERPOLATION_5X5.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_CTL_COLOR_INTERPOLATION 1000051
/** The negative of every frame, applied after mirroring and sharpening, to
 * every image kind.
 * - **Direction:** control and inquire.
 * - **Values:** any; #VT_ON turns the negative on, every other value off.
 *   Inquire answers the value stored.
 * - **Default:** #VT_OFF.
 * - **Lifetime:** digitizer setting.
 * - **Restarts:** nothing; a running continuous grab uses it from its next
 *   frame. */
#define VT_CTL_INVERT 1000052
/** The digitizer's image kind.
 * - **Direction:** inquire only.
 * - **Values:** #VT_IMAGE_MONO8, #VT_IMAGE_MONO16, #VT_IMAGE_RGB24,
 *   #VT_IMAGE_BAYER8.
 * - **Default:** from the camera's pixel format at allocation.
 * - **Lifetime:** digitizer setting, fixed for the digitizer's life.
 * - **Restarts:** nothing. */
#define VT_INQ_IMAGE_KIND 1018
/** Image width in pixels, as the camera reports it now (feature 0x108).
 * - **Direction:** inquire only.
 * - **Values:** the int32 the camera reports; the digitizer's frames keep the
 *   width read at allocation.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_INQ_WIDTH 1536
/** Image height in pixels, as the camera reports it now (feature 0x10C).
 * - **Direction:** inquire only.
 * - **Values:** the int32 the camera reports; the digitizer's frames keep the
 *   height read at allocation.
 * - **Default:** the camera's.
 * - **Lifetime:** camera feature.
 * - **Restarts:** nothing. */
#define VT_INQ_HEIGHT 1537
/** @} */

/**
 * \defgroup vt_value_codes Value codes of enumerated settings
 * The codes that stand for the texts of enumerated camera features, in
 * controls and inquire answers alike. 0 stands for "Off" of exposure mode,
 * automatic balance and test image.
 * @{
 */
#define VT_VALUE_TRIGGER_LINE1 17         /**< #VT_CTL_TRIGGER_SOURCE "Line1". */
#define VT_VALUE_TRIGGER_SOFTWARE 20      /**< #VT_CTL_TRIGGER_SOURCE "Software". */
#define VT_VALUE_TRIGGER_TRANSFER_END 21  /**< #VT_CTL_TRIGGER_SOURCE "TransferEnd". */
#define VT_VALUE_RISING_EDGE 12           /**< #VT_CTL_TRIGGER_CONDITION "RisingEdge". */
#define VT_VALUE_FALLING_EDGE 13          /**< #VT_CTL_TRIGGER_CONDITION "FallingEdge". */
#define VT_VALUE_LEVEL_LOW 14             /**< "LevelLow": #VT_CTL_TRIGGER_CONDITION, #VT_CTL_STROBE_POLARITY; #VT_CTL_LEVEL_COMMAND low. */
#define VT_VALUE_LEVEL_HIGH 15            /**< "LevelHigh": #VT_CTL_TRIGGER_CONDITION, #VT_CTL_STROBE_POLARITY; #VT_CTL_LEVEL_COMMAND high. */
#define VT_VALUE_STROBE_SOFTWARE 20       /**< #VT_CTL_STROBE_SOURCE "StrobeSoftware". */
#define VT_VALUE_LINE2 24                 /**< #VT_CTL_LINE_SELECTOR "Line2". */
#define VT_VALUE_LINE3 25                 /**< #VT_CTL_LINE_SELECTOR "Line3". */
#define VT_VALUE_INPUT 2                  /**< #VT_CTL_LINE_DIRECTION "Input". */
#define VT_VALUE_OUTPUT 3                 /**< #VT_CTL_LINE_DIRECTION "Output". */
#define VT_VALUE_EXPOSURE_TIMED 2000005   /**< #VT_CTL_EXPOSURE_MODE "Timed". */
#define VT_VALUE_EXPOSURE_WIDTH 2000006   /**< #VT_CTL_EXPOSURE_MODE "ExposureWidth". */
#define VT_VALUE_STROBE_OUT 2000007       /**< #VT_CTL_STROBE_SOURCE "StrobeOut". */
#define VT_VALUE_USER_SET1 2000008        /**< "UserSet1": #VT_CTL_USER_SET_SELECTOR, #VT_CTL_DEFAULT_USER_SET. */
#define VT_VALUE_BALANCE_ONCE 2000009     /**< #VT_CTL_BALANCE_AUTO "Once". */
#define VT_VALUE_BALANCE_CONTINUOUS 2000010 /**< #VT_CTL_BALANCE_AUTO "Continuous". */
#define VT_VALUE_SETTING_128_0 2000011    /**< #VT_INQ_SETTING_128 value 0. */
#define VT_VALUE_SETTING_128_1 2000012    /**< #VT_INQ_SETTING_128 value 1. */
#define VT_VALUE_SETTING_128_2 2000013    /**< #VT_INQ_SETTING_128 value 2. */
#define VT_VALUE_SETTING_128_3 2000014    /**< #VT_INQ_SETTING_128 value 3. */
#define VT_VALUE_OUTPUT_428_0 2000015     /**< #VT_CTL_USER_OUTPUT_428 "UserOutput0". */
#define VT_VALUE_OUTPUT_428_1 2000016     /**< #VT_CTL_USER_OUTPUT_428 "UserOutput1". */
#define VT_VALUE_OUTPUT_42C_0 2000017     /**< #VT_CTL_USER_OUTPUT_42C "UserOutput0". */
#define VT_VALUE_OUTPUT_42C_1 2000018     /**< #VT_CTL_USER_OUTPUT_42C "UserOutput1". */
#define VT_VALUE_INTERPOLATION_3X3 2000019 /**< #VT_CTL_COLOR_INTERPOLATION "Interpolation3x3". */
#define VT_VALUE_INTERPOLATION_4X4 2000020 /**< #VT_CTL_COLOR_INTERPOLATION "Interpolation4x4". */
#define VT_VALUE_INTERPOLATION_5X5 2000021 /**< #VT_CTL_COLOR_INTERPOLATION "Interpolation5x5". */
/** @} */

/**
 * \defgroup vt_functions Functions
 * The exported functions. Every one is safe to call with any argument:
 * numbers outside their range answer a status, and no call throws or ends
 * the process.
 * @{
 */

/** Hook callback, registered with IMdigHookFunction(). Runs on the
 * digitizer's hook dispatch thread, one callback at a time per digitizer,
 * with no library lock held; it may call any function of this header (what
 * each answers there: the file's description). The result is ignored.
 * \param hookType the hook type it was registered for (#VT_HOOK_GRAB_START,
 *        #VT_HOOK_GRAB_END, #VT_HOOK_FRAME_START or #VT_HOOK_FRAME_END).
 * \param digitizerId the digitizer id.
 * \param userData the user data it was registered with. */
typedef int32_t(VT_CALL* VtHookFunction)(int32_t hookType, int32_t digitizerId, void* userData);

/** Allocates the imaging library's application, system and display, and
 * digitizer 0 on camera 0 with an image buffer of its size shown on the
 * display. Each out-argument may be null; a null one is never written.
 *
 * In order: opens the transport layer; allocates the application (when
 * `applicationId` is given), the system (when the application was), the
 * display (when the system was); then, only when `digitizerId` is given,
 * allocates digitizer 0 as IMdigAlloc() does, with the image buffer. Blocks
 * while the camera opens and its acquisition starts: as long as the
 * transport layer takes (refreshing the device list waits up to 500 ms,
 * twice). Any application thread; from a callback it answers
 * #VT_STATUS_ALLOCATION_FAILED. Waits while a released context is still
 * being destroyed.
 *
 * \param initFlag passed to the imaging library's application and system
 *        allocation.
 * \param[out] applicationId the application, or 0.
 * \param[out] systemId the system, or 0.
 * \param[out] displayId the display, or 0.
 * \param[out] digitizerId 0, the digitizer id, when the digitizer was
 *        allocated; not written otherwise. Needs all the other out-arguments.
 * \param[out] imageId the image buffer, when the digitizer was allocated.
 * \return 0, or the transport layer's positive status of reading the trigger
 *         source. With no camera on the interface, 0 with application,
 *         system and display allocated and the digitizer and image not
 *         written. #VT_STATUS_ALLOCATION_FAILED while a context exists (also
 *         one that IMdigAlloc() made), or when memory or a buffer for the
 *         digitizer is missing; #VT_STATUS_UNSUPPORTED when the context
 *         cannot be allocated or the camera's pixel format, trigger source or
 *         image size is not supported; #VT_STATUS_INVALID_ARGUMENT for a
 *         digitizer asked without all other out-arguments (nothing is
 *         allocated); a transport layer's status when it does not open (the
 *         context stays, and IMdigAlloc() then answers
 *         #VT_STATUS_NOT_INITIALISED until IMappFreeDefault()) or the camera
 *         cannot be opened. After a failure past the display, the
 *         application, system and display stay allocated: release them with
 *         IMappFreeDefault(). */
VT_EXPORT int32_t VT_CALL IMappAllocDefault(int32_t initFlag, int32_t* applicationId, int32_t* systemId,
                                            int32_t* displayId, int32_t* digitizerId, int32_t* imageId);
/** Releases what IMappAllocDefault() made, then the context with every
 * digitizer still allocated and the transport layer. Every call made once it
 * has begun answers #VT_STATUS_NOT_INITIALISED (the frees do nothing); it
 * waits for the calls in flight, halts the continuous grabs into the image
 * buffer before it frees that buffer, frees the image buffer, the
 * digitizer, the display, the system and the application (an image,
 * display, system or application given as 0 is skipped), and destroys the
 * context. Does nothing without a context.
 *
 * From an application thread it returns once all of it is released, which
 * includes waiting for each digitizer's running callback and grab pass. From
 * a callback it returns at once, and a thread of its own carries the release
 * out once the callbacks running have returned. Afterwards the next
 * IMappAllocDefault() or IMdigAlloc() makes a new context.
 * \param applicationId the application, or 0.
 * \param systemId the system, or 0.
 * \param displayId the display, or 0.
 * \param digitizerId the digitizer to free (any allocated one is freed
 *        with the context in any case).
 * \param imageId the image buffer, or 0. */
VT_EXPORT void VT_CALL IMappFreeDefault(int32_t applicationId, int32_t systemId, int32_t displayId,
                                        int32_t digitizerId, int32_t imageId);
/** Allocates digitizer `digitizerNumber` on camera `digitizerNumber` of the
 * transport layer's first interface: makes the context when none exists,
 * opens the transport layer on the first allocation, opens the camera and
 * starts its acquisition, switches the frame delay test off
 * (#VT_CTL_IGNORE_FRAME_DELAY), writes the camera's trigger mode off, reads
 * the image size and trigger source, allocates two imaging-library buffers
 * (the hook buffers) and the frame memory, and starts the hook dispatch
 * thread. Every failure undoes what the call made and leaves the digitizer
 * free; the context and an opened transport layer stay.
 *
 * Blocks while the camera opens: as long as the transport layer takes
 * (refreshing the device list waits up to 500 ms, twice). Any application
 * thread or a callback (which never waits for another release: see the
 * file's description). Allocations and releases run one at a time.
 * \param systemId the imaging-library system of the digitizer's buffers.
 * \param digitizerNumber 0 to 63, the camera's position on the interface.
 * \param unused1 not used.
 * \param unused2 not used.
 * \param[out] digitizerId the digitizer id, equal to `digitizerNumber`;
 *        written on success only, never when null.
 * \return 0, or the transport layer's positive status of reading the trigger
 *         source. #VT_STATUS_INVALID_ARGUMENT for a number outside 0 to 63;
 *         #VT_STATUS_WRONG_STATE for a digitizer in use or a number not below
 *         the camera count; #VT_STATUS_NOT_INITIALISED when the transport
 *         layer did not open at the first allocation; #VT_STATUS_UNSUPPORTED
 *         for a pixel format, trigger source or image size the library does
 *         not support (the camera is closed again), or no memory for the
 *         context; #VT_STATUS_ALLOCATION_FAILED when a buffer, memory, an
 *         event or a thread cannot be had; a transport layer's status from
 *         opening the transport layer or the camera. */
VT_EXPORT int32_t VT_CALL IMdigAlloc(int32_t systemId, int32_t digitizerNumber, int32_t unused1, int32_t unused2,
                                     int32_t* digitizerId);
/** Releases a digitizer: halts its continuous grab and waits for it, lets a
 * running callback finish, stops the hook dispatch thread, closes the camera
 * (its camera features stay in the camera) and frees the hook buffers. The
 * last digitizer freed shuts the transport layer down; the next IMdigAlloc()
 * opens it again. Once it has begun, every call on the digitizer answers
 * #VT_STATUS_WRONG_STATE, and the release waits for the calls already in
 * flight on it. Does nothing for a digitizer that is not allocated, a number
 * outside 0 to 63, or without a context.
 *
 * From an application thread it returns once the digitizer is released: up
 * to a grab pass (about the grab time-out), the running callback and the
 * camera's close. From a callback it returns at once, and the digitizer's own
 * hook thread releases it after its callback has returned.
 * \param digitizerId the digitizer. */
VT_EXPORT void VT_CALL IMdigFree(int32_t digitizerId);
/** Grabs one frame into `bufferId`: fires the camera's software trigger when
 * #VT_CTL_TRIGGER_MODE is on with #VT_CTL_TRIGGER_SOURCE
 * #VT_VALUE_TRIGGER_SOFTWARE (the frame request made first), waits for the
 * next frame, mirrors, sharpens and turns it negative as the digitizer's
 * settings say, in that order, and puts it into the buffer. Calls no hook.
 * With #VT_CTL_GRAB_MODE 2 (the default) the frame is the one delivered for
 * the request the previous grab left, however old; with 1 it is the first
 * frame after this call.
 *
 * The put is the imaging library's, and its result is not examined:
 * **IMdigGrab() answers 0 when the put fails.** A buffer id the imaging
 * library does not know receives nothing; a buffer of another size or depth
 * than the digitizer's frames receives what the imaging library makes of the
 * frame (clipped, or its bytes read in the buffer's own depth). Nothing says
 * so: give a buffer of #VT_INQ_IMAGE_KIND's format and of the size the
 * camera had at allocation (a 2-D 8-bit or 16-bit buffer, or a 3-band or
 * 1-band 8-bit colour buffer; see \ref vt_image_kinds).
 *
 * Blocks until the frame is in the buffer or the grab time-out
 * (#VT_CTL_GRAB_TIMEOUT, 5000 ms by default) has passed. Any application
 * thread or a callback.
 * \param digitizerId the digitizer.
 * \param bufferId the destination imaging-library buffer.
 * \return 0 when the frame was put; #VT_STATUS_TIMEOUT when no frame came in
 *         time (the destination is unchanged); #VT_STATUS_BUSY while a
 *         continuous grab runs on the digitizer; #VT_STATUS_INVALID_ARGUMENT,
 *         #VT_STATUS_WRONG_STATE, #VT_STATUS_NOT_INITIALISED for the
 *         digitizer; the negative status of a failing software trigger or
 *         fetch (the destination is unchanged). */
VT_EXPORT int32_t VT_CALL IMdigGrab(int32_t digitizerId, int32_t bufferId);
/** Waits until the camera has delivered the frame last requested, by a grab
 * with #VT_CTL_GRAB_MODE 2 or by a continuous grab; it never requests a frame
 * itself. After a single grab in grab mode 1 no request is outstanding and it
 * answers 0 at once.
 *
 * Polls every millisecond, for at most the grab time-out
 * (#VT_CTL_GRAB_TIMEOUT). Any thread, also beside a continuous grab of the
 * same digitizer, and a callback.
 * \param digitizerId the digitizer.
 * \param waitType #VT_GRAB_END.
 * \return 0 when the frame is there; #VT_STATUS_TIMEOUT;
 *         #VT_STATUS_INVALID_ARGUMENT for another wait type;
 *         #VT_STATUS_INVALID_ARGUMENT, #VT_STATUS_WRONG_STATE,
 *         #VT_STATUS_NOT_INITIALISED for the digitizer. */
VT_EXPORT int32_t VT_CALL IMdigGrabWait(int32_t digitizerId, int32_t waitType);
/** Starts the digitizer's continuous grab into `bufferId` and returns at
 * once. The grab's thread calls #VT_HOOK_GRAB_START, then on every pass
 * fires the software trigger (as IMdigGrab(), paced by
 * #VT_CTL_TRIGGER_PACING), calls #VT_HOOK_FRAME_START, fetches, processes and
 * puts the frame, copies it into the other of the digitizer's two hook
 * buffers and calls #VT_HOOK_FRAME_END; the frame hooks and the copy are
 * skipped while a callback runs. A fetch that times out ends nothing (the
 * pass puts and announces nothing); any other failing fetch ends the grab,
 * and the application learns of it only through #VT_HOOK_GRAB_END, which
 * follows every end. As with IMdigGrab(), a put that fails (an unknown
 * buffer, one of another size or depth) goes unreported.
 *
 * The grab reads #VT_CTL_GRAB_MODE, #VT_CTL_TRIGGER_MODE,
 * #VT_CTL_TRIGGER_SOURCE, #VT_CTL_MIRROR_X and #VT_CTL_MIRROR_Y when it
 * starts, and #VT_CTL_SHARPEN, #VT_CTL_INVERT, #VT_CTL_TRIGGER_PACING and
 * #VT_CTL_TRIGGER_RATE on every pass. Any application thread or a callback.
 * \param digitizerId the digitizer.
 * \param bufferId the destination imaging-library buffer, as for
 *        IMdigGrab().
 * \return 0 when the grab has started; #VT_STATUS_BUSY while one still runs
 *         (a grab that ended by itself does not count);
 *         #VT_STATUS_ALLOCATION_FAILED when its thread cannot be created (the
 *         digitizer stays idle); #VT_STATUS_INVALID_ARGUMENT,
 *         #VT_STATUS_WRONG_STATE, #VT_STATUS_NOT_INITIALISED for the
 *         digitizer. */
VT_EXPORT int32_t VT_CALL IMdigGrabContinuous(int32_t digitizerId, int32_t bufferId);
/** Halts the digitizer's continuous grab: asks it to stop and waits until its
 * thread has ended. The grab finishes the pass it is in and ends with
 * #VT_HOOK_GRAB_END, after any running callback. The outstanding frame
 * request is withdrawn.
 *
 * From an application thread, blocks for the rest of the grab's pass: up to
 * the grab time-out, the processing and put, a pacing interval, and a
 * running callback. From a callback (of any digitizer) it only asks the
 * grab to stop and returns 0 at once; the next halt, start or free closes
 * the ended thread.
 * \param digitizerId the digitizer.
 * \return 0, also when no grab runs; #VT_STATUS_INVALID_ARGUMENT,
 *         #VT_STATUS_WRONG_STATE, #VT_STATUS_NOT_INITIALISED for the
 *         digitizer. */
VT_EXPORT int32_t VT_CALL IMdigHalt(int32_t digitizerId);
/** Changes a setting of the digitizer or its camera, or acts (halt, camera
 * commands); the \ref vt_settings "control types" say what each does.
 *
 * Blocks for the camera's write; a type that restarts the camera's
 * acquisition also for stopping and starting it, and #VT_CTL_HALT as
 * IMdigHalt(). Any application thread or a callback. Settings the running
 * continuous grab reads are safe to change while it runs.
 * \param digitizerId the digitizer.
 * \param controlType a control type.
 * \param value the value, truncated toward zero to a 64-bit integer of
 *        which the low 32 bits are taken (2^32 + 17 acts as 17); NaN and
 *        magnitudes of 2^63 or more give 0.
 * \return the camera's status for camera features and commands (0 or
 *         positive on success; the camera's own negative status), the frame
 *         time setters' and the halt's 0, and 0 for digitizer settings;
 *         #VT_STATUS_INVALID_ARGUMENT for a type that is not a control type
 *         or a value the type does not take (nothing changes);
 *         #VT_STATUS_WRONG_STATE, #VT_STATUS_NOT_INITIALISED for the
 *         digitizer. */
VT_EXPORT int32_t VT_CALL IMdigControl(int32_t digitizerId, int32_t controlType, double value);
/** Reads a setting of the digitizer or its camera into `result`; the
 * \ref vt_settings "inquire types" say what each answers. Changes nothing.
 *
 * Blocks for the camera's read. Any application thread or a callback.
 * \param digitizerId the digitizer.
 * \param inquireType an inquire type.
 * \param[out] result an int32 (it need not be aligned); for the text types,
 *        a character buffer of at least 100 bytes. Nothing is written on a
 *        failure, except that a failed camera read of an integer leaves
 *        whatever the transport layer wrote.
 * \return 0 or the camera read's status (0 or positive on success; its own
 *         negative status); #VT_STATUS_UNSUPPORTED for a camera text outside
 *         the library's list; #VT_STATUS_INVALID_ARGUMENT for a type that is
 *         not an inquire type or a null `result`; #VT_STATUS_WRONG_STATE,
 *         #VT_STATUS_NOT_INITIALISED for the digitizer. */
VT_EXPORT int32_t VT_CALL IMdigInquire(int32_t digitizerId, int32_t inquireType, void* result);
/** Registers, replaces or removes the callback of one hook type. A null
 * callback leaves the type without one. The hook thread reads the callback
 * when it takes an event up: one removed or replaced before then is not
 * called, even for an event signalled earlier; a call already under way
 * runs to its end.
 *
 * Never blocks for long. Any thread, also a callback.
 * \param digitizerId the digitizer.
 * \param hookType #VT_HOOK_GRAB_START, #VT_HOOK_GRAB_END,
 *        #VT_HOOK_FRAME_START or #VT_HOOK_FRAME_END; with #VT_HOOK_REMOVE
 *        or-ed in, removes the callback registered with exactly `callback`
 *        and `userData`.
 * \param callback the callback.
 * \param userData passed to the callback as it is.
 * \return 0; #VT_STATUS_INVALID_ARGUMENT for another type (also one with any
 *         other bit set) or a removal that matches nothing (the hook stays);
 *         #VT_STATUS_WRONG_STATE, #VT_STATUS_NOT_INITIALISED for the
 *         digitizer. */
VT_EXPORT int32_t VT_CALL IMdigHookFunction(int32_t digitizerId, int32_t hookType, VtHookFunction callback,
                                            void* userData);
/** The imaging library's own MdigGetHookInfo, reached through this library:
 * the call goes to the imaging library unchanged, with or without a context.
 * The library's own hooks give it no information.
 * \param eventId as the imaging library takes it.
 * \param infoType as the imaging library takes it.
 * \param userVariable as the imaging library takes it.
 * \return the imaging library's result. */
VT_EXPORT int32_t VT_CALL MdigGetHookInfo(int32_t eventId, int64_t infoType, void* userVariable);

/** @} */

/**
 * \defgroup vt_stream_statistics Extension: stream statistics
 * An extension of this library, not a type of the imaging library's
 * digitizer calls: every code from #VT_INQ_STAT_BASE to #VT_STAT_BLOCK_LAST
 * belongs to it, and no other control or inquire type lies in that block.
 * The statistics count, per digitizer, what its camera's stream and its
 * grabs did since the digitizer was allocated or #VT_CTL_STAT_RESET last
 * ran. Counting adds no call to the camera: the acquisition thread counts
 * each frame it receives under the lock it takes for that frame anyway.
 *
 * Every frame the camera delivered is either taken (handed to a grab) or
 * dropped for exactly one of three reasons, so that
 * `framesTaken + droppedNoRequest + droppedTooEarly + droppedUnreadable ==
 * framesDelivered` in every reading of #VT_INQ_STAT_ALL. Frames the camera
 * could not send at all (no queued buffer) never reach the library and are
 * not counted here.
 *
 * IMdigInquire() with one of the `VT_INQ_STAT_*` types writes an int64_t
 * (the frame counters), an int32_t (the other counters, which wrap at 2^32)
 * or a #VtStreamStatistics for #VT_INQ_STAT_ALL; the result may be
 * unaligned. Answers: 0; #VT_STATUS_INVALID_ARGUMENT for a null result, for
 * #VT_CTL_STAT_RESET and for any other code of the block that is not
 * listed; the digitizer check's codes as for every inquire. Any thread may
 * call both, also while a grab runs.
 * @{
 */
/** The first code of the block, and the count of filled buffers the stream
 * delivered.
 * - **Direction:** inquire only.
 * - **Values:** int64_t, from 0.
 * - **Default:** 0 at allocation and after #VT_CTL_STAT_RESET.
 * - **Lifetime:** digitizer setting: counted from allocation, ends with the free.
 * - **Restarts:** nothing. */
#define VT_INQ_STAT_BASE 0x56540000
/** Filled buffers the stream delivered; the same counter as #VT_INQ_STAT_BASE.
 * - **Direction:** inquire only.
 * - **Values:** int64_t, from 0.
 * - **Default:** 0 at allocation and after #VT_CTL_STAT_RESET.
 * - **Lifetime:** digitizer setting: counted from allocation, ends with the free.
 * - **Restarts:** nothing. */
#define VT_INQ_STAT_FRAMES_DELIVERED (VT_INQ_STAT_BASE + 0)
/** Frames handed to a grab's request.
 * - **Direction:** inquire only.
 * - **Values:** int64_t, from 0.
 * - **Default:** 0 at allocation and after #VT_CTL_STAT_RESET.
 * - **Lifetime:** digitizer setting: counted from allocation, ends with the free.
 * - **Restarts:** nothing. */
#define VT_INQ_STAT_FRAMES_TAKEN (VT_INQ_STAT_BASE + 1)
/** Frames dropped because no grab was waiting for one: the application
 * grabs more slowly than the camera sends.
 * - **Direction:** inquire only.
 * - **Values:** int64_t, from 0.
 * - **Default:** 0 at allocation and after #VT_CTL_STAT_RESET.
 * - **Lifetime:** digitizer setting: counted from allocation, ends with the free.
 * - **Restarts:** nothing. */
#define VT_INQ_STAT_DROPPED_NO_REQUEST (VT_INQ_STAT_BASE + 2)
/** Frames dropped as too early: they completed within the frame delay
 * (#VT_CTL_MIN_FRAME_DELAY) after the request.
 * - **Direction:** inquire only.
 * - **Values:** int64_t, from 0.
 * - **Default:** 0 at allocation and after #VT_CTL_STAT_RESET.
 * - **Lifetime:** digitizer setting: counted from allocation, ends with the free.
 * - **Restarts:** nothing. */
#define VT_INQ_STAT_DROPPED_TOO_EARLY (VT_INQ_STAT_BASE + 3)
/** Frames dropped because the transport layer gave no address for the
 * filled buffer.
 * - **Direction:** inquire only.
 * - **Values:** int64_t, from 0.
 * - **Default:** 0 at allocation and after #VT_CTL_STAT_RESET.
 * - **Lifetime:** digitizer setting: counted from allocation, ends with the free.
 * - **Restarts:** nothing. */
#define VT_INQ_STAT_DROPPED_UNREADABLE (VT_INQ_STAT_BASE + 4)
/** Grabs, single or continuous passes, that timed out.
 * - **Direction:** inquire only.
 * - **Values:** int32_t, from 0; wraps at 2^32.
 * - **Default:** 0 at allocation and after #VT_CTL_STAT_RESET.
 * - **Lifetime:** digitizer setting: counted from allocation, ends with the free.
 * - **Restarts:** nothing. */
#define VT_INQ_STAT_GRAB_TIMEOUTS (VT_INQ_STAT_BASE + 5)
/** Runs of the camera's stream that ended without a stop being asked: the
 * stream could not be set up, or the camera stopped answering; grabs then
 * time out until the stream is started again.
 * - **Direction:** inquire only.
 * - **Values:** int32_t, from 0; wraps at 2^32.
 * - **Default:** 0 at allocation and after #VT_CTL_STAT_RESET.
 * - **Lifetime:** digitizer setting: counted from allocation, ends with the free.
 * - **Restarts:** nothing. */
#define VT_INQ_STAT_STREAM_FAILURES (VT_INQ_STAT_BASE + 6)
/** Stops and starts of the stream around a trigger mode, source or
 * condition write; frames the camera sends meanwhile are not delivered.
 * - **Direction:** inquire only.
 * - **Values:** int32_t, from 0; wraps at 2^32.
 * - **Default:** 0 at allocation and after #VT_CTL_STAT_RESET.
 * - **Lifetime:** digitizer setting: counted from allocation, ends with the free.
 * - **Restarts:** nothing. */
#define VT_INQ_STAT_ACQUISITION_RESTARTS (VT_INQ_STAT_BASE + 7)
/** Every counter at once, as one consistent reading.
 * - **Direction:** inquire only.
 * - **Values:** a #VtStreamStatistics.
 * - **Default:** all 0 at allocation and after #VT_CTL_STAT_RESET.
 * - **Lifetime:** digitizer setting: counted from allocation, ends with the free.
 * - **Restarts:** nothing. */
#define VT_INQ_STAT_ALL (VT_INQ_STAT_BASE + 0x10)
/** Sets every counter of the digitizer to 0; answers 0.
 * - **Direction:** control only.
 * - **Values:** any; the value is not used.
 * - **Default:** none.
 * - **Lifetime:** digitizer setting.
 * - **Restarts:** nothing. */
#define VT_CTL_STAT_RESET (VT_INQ_STAT_BASE + 0x80)
/** The last code of the block; every code of the block not listed here
 * answers #VT_STATUS_INVALID_ARGUMENT to a control and to an inquire. */
#define VT_STAT_BLOCK_LAST (VT_INQ_STAT_BASE + 0xFFFF)

/** What #VT_INQ_STAT_ALL writes: 56 bytes, the same layout in every build. */
typedef struct VtStreamStatistics {
  uint64_t framesDelivered;   /**< as #VT_INQ_STAT_FRAMES_DELIVERED */
  uint64_t framesTaken;       /**< as #VT_INQ_STAT_FRAMES_TAKEN */
  uint64_t droppedNoRequest;  /**< as #VT_INQ_STAT_DROPPED_NO_REQUEST */
  uint64_t droppedTooEarly;   /**< as #VT_INQ_STAT_DROPPED_TOO_EARLY */
  uint64_t droppedUnreadable; /**< as #VT_INQ_STAT_DROPPED_UNREADABLE */
  uint32_t grabTimeouts;      /**< as #VT_INQ_STAT_GRAB_TIMEOUTS */
  uint32_t streamFailures;    /**< as #VT_INQ_STAT_STREAM_FAILURES */
  uint32_t acquisitionRestarts; /**< as #VT_INQ_STAT_ACQUISITION_RESTARTS */
  uint32_t reserved;          /**< 0 */
} VtStreamStatistics;
/** @} */

#ifdef __cplusplus
}
#endif

#endif /* VORTANE_VORTANE_H */
