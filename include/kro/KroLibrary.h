// The library's exported functions. A host calls KroInit, creates a media engine for each call, releases everything
// and calls KroUninit. Any thread may call them, and none refuses to run before KroInit, the factories included. But
// until KroInit video works only in part: pictures pushed into a host-fed video track answer KRO_E_FAIL, a screen
// share sends nothing, and renderers get pictures in the layout in which they come. So call KroInit first.
#pragma once

#include <cstddef>

#include "kro/KroCameraTypes.h"
#include "kro/KroTypes.h"
#include "kro/KroUnknown.h"

namespace kro {

class IKroMediaEngine;
class IKroMediaPackageAllocator;
class IKroVideoEffect;
class IKroVideoRender;

/// Takes the library's log. Implemented by the host.
class KRO_INTERFACE IKroTraceSink {
public:
    /// Called once per line on the thread that writes it, so from several threads at once. `uLevel` is a
    /// KroTraceLevel; the text is terminated and lasts for the call.
    virtual void OnTrace(uint32_t uLevel, const char* pText) = 0;

protected:
    ~IKroTraceSink() = default;
};

/// The process-wide options. Each can only be set unless it says otherwise, and the size must be that of its value.
/// A path is a text without terminator, with its length as the size. What the RTP options mean is defined by the RTP
/// library in use; the number in their name is the one that it knows them by.
enum KroOption : uint32_t {
    KroOption_TraceSink = 0,          ///< The value pointer IS the IKroTraceSink*, or null; any size.
    KroOption_TraceMaxLevel = 1,      ///< int32_t, as for KroSetTraceMaxLevel.
    KroOption_Reserved2 = 2,          ///< Any value, not read; answers KRO_E_NOTIMPL.
    KroOption_DataDumpFlag = 3,       ///< uint32_t, the video engine's dump mask; see KroDataDump_ScreenShare.
    KroOption_DataDumpPath = 4,       ///< Path of the directory for those dumps.
    KroOption_ClientLogPath = 5,      ///< Path of the directory of the host's logs.
    KroOption_FenraLibPath = 6,       ///< Path of the machine-learning library.
    KroOption_Reserved7 = 7,          ///< Any value, not read; answers KRO_E_FAIL.
    KroOption_Reserved9 = 9,          ///< Any value, not read; answers KRO_E_FAIL.
    KroOption_BundleIdentifier = 10,  ///< A text of any size, which is only logged.
    /// One byte (set: any size; can be read): engines created from now on use the system's voice processing.
    KroOption_IOSCaptureVPIO = 11,
    /// One byte, any size: engines created from now on leave the system's audio session to the host.
    KroOption_IOSAudioSessionControlDisable = 12,
    /// One byte, any size: engines created from now on choose the other echo canceller, unless the system's runs.
    KroOption_QHAECMode = 13,
    KroOption_RtpOption0 = 500,            ///< 4 bytes; can be read.
    KroOption_RtpOption1 = 501,            ///< 4 bytes; can be read.
    KroOption_RtpOption2 = 502,            ///< At least 1 byte; can be read, which writes the length back.
    KroOption_RtpOption3 = 503,            ///< 4 bytes.
    KroOption_RtpOption4 = 504,            ///< 4 bytes; can be read.
    KroOption_VideoCapFramework = 505,     ///< Read only: VideoCapFrameworkRecord.
    KroOption_VideoFramework = 506,        ///< uint32_t, 0 to 3: the system interface that drives cameras.
    KroOption_UseSystemBufferPool = 507,   ///< One byte; can be read: cameras capture into the system's buffers.
    KroOption_RtpOption7 = 511,            ///< 4 bytes.
    KroOption_RtpOption9 = 512,            ///< Two uint16_t.
    KroOption_RtpOption8 = 513,            ///< Two floats.
    KroOption_SupportGestureFilter = 514,  ///< Read only, one byte: gestures can be recognised.
    KroOption_SupportRetouchFilter = 515,  ///< Read only, one byte: faces can be retouched.
    KroOption_SupportMP4VBG = 516,         ///< Read only, one byte: a video can serve as a background.
    /// uint32_t, 1 (the default) to 7; can be read. Set before KroInit, it succeeds and is not stored.
    KroOption_AudioTimerResolution = 518,
    KroOption_RtpOption11 = 519,  ///< 1 byte.
    KroOption_RtpOption12 = 520,  ///< 1 byte.
    KroOption_RtpOption13 = 521,  ///< 8 bytes.
    KroOption_RtpOption14 = 522,  ///< 16 bytes.
    KroOption_ZRKDirPath = 523,   ///< Path of the video engine's models; can be read, which leaves the size alone.
    /// ContentSharingPickerActivation. Answers the sharing module's own code, or KRO_E_NOTREADY without it.
    KroOption_ContentSharingPickerActivate = 524,
    KroOption_ContentSharingPickerConfig = 525,     ///< ContentSharingPickerRequest; answers as the one above.
    KroOption_RtpOption15 = 526,                    ///< 2 bytes.
    KroOption_EnableDefaultServer4PrimaryIp = 527,  ///< One byte: a server may be asked for the primary address.
};

/// With both of these bits in KroOption_DataDumpFlag, shared screens are dumped too.
inline constexpr uint32_t KroDataDump_ScreenShare = 0x10000001;

/// Shows or hides the system's picker of what to share.
struct ContentSharingPickerActivation {
    uint8_t bActivated;
    uint8_t reserved[3];
    uint32_t uMode;  ///< Defined by the sharing module.
};
static_assert(sizeof(ContentSharingPickerActivation) == 8);

/// Configures that picker, and then shows or hides it. The sharing module defines the settings.
struct ContentSharingPickerRequest {
    int32_t iConfigure;  ///< Above 0 switches the settings on, below 0 off; 0 leaves them as they are.
    uint8_t uPickerByte;
    uint8_t reserved0[3];
    uint32_t uRange;
    uint8_t firstBlock[200];
    uint8_t reserved1[4];
    uint8_t secondBlock[160];
    ContentSharingPickerActivation activation;
};
static_assert(sizeof(ContentSharingPickerRequest) == 384 && offsetof(ContentSharingPickerRequest, secondBlock) == 216);

/// The version of the library.
struct KroVersionRecord {
    uint32_t uMajor;
    uint32_t uMinor;
    uint32_t uPatch;
    uint32_t uBuild;
};

/// What the RTP library has measured over all sessions; it defines the values.
struct KroNetworkMetrics {
    static constexpr uint32_t kUnknownKind = 3;

    struct Entry {
        uint32_t uKind;  ///< 0 to 2, or kUnknownKind.
        uint32_t uValue;
        double values[3];
    };

    double blocks[6][24];
    float ratios[3];
    uint8_t uFlag;
    uint8_t reserved[3];  ///< Not written.
    Entry entries[10];    ///< The last one is not written.
};
static_assert(sizeof(KroNetworkMetrics) == 1488 && offsetof(KroNetworkMetrics, entries) == 1168);

}  // namespace kro

extern "C" {

/// Starts the library, or counts one more user of it. KRO_E_FAIL when the video engine does not start. Pass 0.
KRO_API kro::KroResult KroInit(uint32_t dwReserved);
/// Undoes one KroInit; the last one shuts the library down, so release every object before. Always succeeds.
KRO_API kro::KroResult KroUninit();

/// Sets a KroOption. KRO_E_INVALIDARG for an id that cannot be set, a null value or a wrong size.
KRO_API kro::KroResult KroSetMediaEngineOption(kro::KroOption eOption, void* pValue, uint32_t uSize);
/// Reads a KroOption into a buffer of `*pSize` bytes, with the same errors.
KRO_API kro::KroResult KroGetMediaEngineOption(kro::KroOption eOption, void* pValue, uint32_t* pSize);

/// Installs the sink of the log; null removes it. It outlasts KroUninit. A line that another thread is writing may
/// still reach the old sink, so destroy a sink only after KroUninit.
KRO_API kro::KroResult KroSetTraceSink(kro::IKroTraceSink* pSink);
/// Sets the highest KroTraceLevel that is written; below 0 nothing is.
KRO_API kro::KroResult KroSetTraceMaxLevel(int32_t iLevel);
/// Installs what is called when an engine is about to crash; null removes it.
KRO_API kro::KroResult KroSetCrashEventFunc(kro::KroCrashEventFunc pCallback);
/// Installs what is called when the machine-learning library fails for good; null removes it.
KRO_API kro::KroResult KroSetFenraSDKSetUnrecoverableErrorCallback(kro::KroUnrecoverableErrorCallback pCallback);

/// KRO_E_INVALIDARG for null.
KRO_API kro::KroResult KroGetVersion(kro::KroVersionRecord* pVersion);
/// Writes the build number and revision as terminated text. `*pLength` brings the buffer's size and takes the text's
/// length. A buffer that is too small is zeroed and gives KRO_E_OUTOFMEMORY.
KRO_API kro::KroResult KroGetBuildInfo(char* pBuffer, int32_t* pLength);
/// The same for the version of the machine-learning library, which is empty while it is not known.
KRO_API kro::KroResult KroGetFenraSDKVersion(char* pBuffer, int32_t* pLength);
/// Obsolete: answers KRO_E_FAIL.
KRO_API kro::KroResult KroGetFenraVersion(char* pBuffer, int32_t* pLength);
/// Writes the machine-learning modules and their priorities as terminated JSON text. What does not fit into
/// `*pLength` bytes is cut off without an error, and `*pLength` stays as it is.
KRO_API kro::KroResult KroGetAIModuleDescription(char* pBuffer, int32_t* pLength);
/// Fills the record; KRO_E_INVALIDARG for null. The data is handed to the RTP library as it is and may be null.
KRO_API kro::KroResult KroGetNetworkMetrics(kro::KroNetworkMetrics* pMetrics, const uint8_t* pData, uint32_t uLength);
/// Whether pictures can be received with their orientation beside them instead of turned upright.
KRO_API bool KroDeviceSupportCVORecv();
/// Whether they can be sent that way.
KRO_API bool KroDeviceSupportCVOSend();

// Each factory hands out its object with one reference for the caller.

/// The media engine of one call. Engines with the same `callId` share their audio engine and configuration;
/// `bSharedEngine` is only logged. `bTrainUse` is passed to the audio devices. KRO_E_INVALIDPOINTER for null.
KRO_API kro::KroResult KroCreateMediaEngineEx(kro::IKroMediaEngine** ppEngine, bool bSharedEngine, uint32_t callId,
                                              bool bTrainUse);
/// The same for call id 0, with both flags off.
KRO_API kro::KroResult KroCreateMediaEngine(kro::IKroMediaEngine** ppEngine);
/// A renderer that draws a video track into a window. KRO_E_INVALIDPOINTER when either argument is null.
KRO_API kro::KroResult KroCreateVideoRender(void* pWindow, kro::IKroVideoRender** ppRender);
/// An effect for a local video track; `uType` is a KroVideoEffect. KRO_E_INVALIDARG for an unknown type or a null
/// out-pointer, KRO_E_FAIL for KroVideoEffect_Fenra when the video engine lacks its filter.
KRO_API kro::KroResult KroCreateVideoEffect(uint32_t uType, kro::IKroVideoEffect** ppEffect);
/// The process's pool of packages without alignment. The first argument is not read; KRO_E_INVALIDARG for null.
KRO_API kro::KroResult KroCreateMediaPackageAllocator(uint32_t uReserved, kro::IKroMediaPackageAllocator** ppAllocator);
/// Always succeeds, and has nothing to do: an allocator goes with its last Release.
KRO_API kro::KroResult KroDestoryMediaPackageAllocator();

/// Starts the sharing module's host process. KRO_E_NOTREADY without the module.
KRO_API kro::KroResult KroLaunchRYLHost();
/// Stops it.
KRO_API kro::KroResult KroStopRYLHost();
/// Reads whether a window shows in captures. Answers 0 for FAILURE, as it does until sharing has loaded its module.
KRO_API int32_t KroGetWindowDisplayAffinity(void* pWindow, uint32_t* pAffinity);
/// Sets it, with the same answer.
KRO_API int32_t KroSetWindowDisplayAffinity(void* pWindow, uint32_t uAffinity);

}  // extern "C"
