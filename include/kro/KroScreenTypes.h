// Enumerations and records of screen sharing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kro/KroResult.h"

namespace kro {

/// The sharing module's three capture errors, which reach the observers as they are.
inline constexpr KroResult KRO_E_SCREEN_CAPTURE_FIRST = 0x46034101;
inline constexpr KroResult KRO_E_SCREEN_CAPTURE_LAST = 0x46034103;
/// The sharing module does not know the screen source.
inline constexpr KroResult KRO_E_SCREEN_SOURCE_NOT_FOUND = 0x46034104;
/// The sharing module has refused the request for a reason of its own.
inline constexpr KroResult KRO_E_SCREEN_REFUSED = 0x46034105;

/// What a capturer shares. One capturer serves one share type.
enum eKroShareType : uint32_t {
    KroShareTypeNull = 0,
    KroShareTypeUser = 1,
    KroShareTypeDesktop = 2,
    KroShareTypeApplication = 3,
    KroShareTypeWindow = 4,
};

/// What the shared pictures show, which decides between sharpness and frame rate.
enum eKroContentType : uint32_t {
    KroContentType_None = 0,  ///< No preference.
    KroContentType_Text = 1,
    KroContentType_Video = 2,
};

/// How the sharing module grabs the screen. Values above 1 go to the module as they are.
enum eKroScreenCaptureMode : uint32_t {
    KroScreenCaptureMode_Default = 0,  ///< Standard or Legacy, by the version of the operating system.
    KroScreenCaptureMode_Auto = 1,     ///< The same as Default.
    KroScreenCaptureMode_Standard = 2,
    KroScreenCaptureMode_Legacy = 6,  ///< For old operating systems.
};

/// The event types of IKroScreenCaptureEngineEventObserver::OnCaptureEvent that the library itself raises or acts on.
/// The sharing module may raise others, which are passed on as they are.
enum eKroScreenCaptureEvent : uint32_t {
    KroScreenCaptureEvent_FrameNotice = 2,        ///< The module's; frequent, delivered on the reporting thread.
    KroScreenCaptureEvent_CaptureSize = 3,        ///< Data: width << 16 | height.
    KroScreenCaptureEvent_ImmediateNotice = 4,    ///< The module's; delivered on the reporting thread.
    KroScreenCaptureEvent_CapturerCreated = 5,    ///< Data: the eKroShareType.
    KroScreenCaptureEvent_PeriodicNotice = 6,     ///< The module's; frequent.
    KroScreenCaptureEvent_ContentDetection = 10,  ///< Data: the state of the module's content detection.
    KroScreenCaptureEvent_ExternalStart = 100,    ///< The host may push pictures from now on.
    KroScreenCaptureEvent_ExternalStop = 101,     ///< Pushed pictures are refused from now on.
    KroScreenCaptureEvent_MaxFrameSize = 102,     ///< Data: width << 16 | height that pushed pictures should keep to.
    KroScreenCaptureEvent_MaxFps = 103,           ///< Data: the rate that pushed pictures should keep to.
    KroScreenCaptureEvent_ContentType = 104,      ///< Data: the eKroContentType in force.
    KroScreenCaptureEvent_Internal = 1001,        ///< Never reaches an observer.
    KroScreenCaptureEvent_StreamStopped = 1003,   ///< The system ended the capture. Data: a signed reason.
    KroScreenCaptureEvent_VideoPreferred = 1004,  ///< Data: not 0 while the content is best sent as video.
    KroScreenCaptureEvent_PickerChanged = 1005,   ///< The content-sharing picker's; handed back to the module too.
    KroScreenCaptureEvent_GhostFilter = 1006,     ///< The picked content is gone. Data: its eKroShareType.
};

/// The reason of KroScreenCaptureEvent_StreamStopped when the shared window is gone.
inline constexpr int32_t kKroStreamStoppedWindowGone = -3817;

/// The share options that have a meaning in the library. The sharing module takes further ones, by value size:
///  - 4 bytes: 1, 2, 3, 5, 8, 9, 12, 15, 203, 208, 212, 1009, 1010
///  - 1 byte: 4, 6, 7, 10, 14, 16, 201, 202, 204 to 207, 209 to 211, 213, 214, 216, 220, 221
///  - 8 bytes: 1001, 1003, 1005, 1007
///  - up to 1024 bytes: 1002, 1004, 1006, 1008, 0x40000001
enum eKroShareConfigOption : uint32_t {
    SHARE_CONFIG_SET_CAPTURE_MAX_FS = 11,                          ///< int32_t: the largest frame size to capture.
    SHARE_CONFIG_SET_NORMAL_SHARE_CAPTURE_MAX_FPS = 13,            ///< uint32_t: the frame-rate limit for text.
    SHARE_CONFIG_SET_MAX_SHARING_VIDEO_QUALITY = 17,               ///< int32_t: 0 (2880x1800) to 3 (8192x4320).
    SHARE_CONFIG_ENABLE_ADJUST_RESOLUTION_BY_UPLINK = 0x80000001,  ///< One byte, on or off.
    SHARE_CONFIG_ENABLEAUTOCONTENTMIDDLESTATE = 0x80000002,        ///< One byte, on or off.
    SHARE_CONFIG_SWITCH_LOCAL_TRACK_CAPTURER = 0x80000010,         ///< One byte: back from host-fed to the module.
    SHARE_CONFIG_SET_MAX_RESOLUTION = 0x80000020,                  ///< uint32_t: the encoder's resolution limit.
};

/// Set in a share option that only the screen-share track handles.
inline constexpr uint32_t kKroShareConfigTrackOnly = 0x80000000;
/// Set in a share option that reaches the present capturer only and is not kept for a later one.
inline constexpr uint32_t kKroShareConfigTransient = 0x40000000;

/// A rectangle in pixels; y grows downwards.
struct KroScreenRect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

/// One window, as IKroWindowCallback sees it.
struct KroWindowInfo {
    void* pWindow;  ///< The handle that AddSharedWindow and AddUnSharedWindow take.
    uint32_t uProcessId;
    KroScreenRect rect;
    const char* pszTitle;  ///< UTF-8; valid during the callback only.
};

/// What a capture engine has captured since it was started. An engine fed by the host fills the frame count and the
/// frame size only. The fields marked "track" are added by a screen-share track.
struct KroScreenCaptureStatistics {
    uint32_t uFrameCount;
    uint32_t uFrameIntervalMs;
    uint32_t uDisplayWidth;  ///< The size of what is shared, before scaling.
    uint32_t uDisplayHeight;
    uint32_t uFrameWidth;  ///< The size of the last picture.
    uint32_t uFrameHeight;
    float fFrameRate;  ///< Measured.
    uint8_t reserved28[8];
    uint32_t uKeyFramesSent;  ///< Track.
    /// Track: the longest time from a detected change of content to its effect in the encoder's last period, with the
    /// eKroContentType and the encoder's method of that detection.
    uint32_t uContentDetectionDelayMs;
    uint8_t uDetectedContentType;
    uint8_t uDetectionMethod;
    uint8_t reserved46[2];
    uint8_t contentDetection[24];  ///< Track: the video engine's figures, 16 bytes and then a double; or zeros.
    uint8_t reserved72[12];
    uint32_t eScreenCodecMode;  ///< Track: see KroTrackOption_ConfigSceenCodeCMode.
    uint8_t bCaptureBusy;       ///< Not 0 while capturing cannot keep up with the rate asked for.
    uint8_t bHardwareEncoding;  ///< Track.
    uint8_t reserved90[10];
};
static_assert(sizeof(KroScreenCaptureStatistics) == 100);
static_assert(offsetof(KroScreenCaptureStatistics, fFrameRate) == 24);
static_assert(offsetof(KroScreenCaptureStatistics, contentDetection) == 48);
static_assert(offsetof(KroScreenCaptureStatistics, bCaptureBusy) == 88);

}  // namespace kro
