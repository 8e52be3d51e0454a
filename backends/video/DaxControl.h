#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/video/DaxCapture.h"
#include "platform/video/DaxEngine.h"
#include "platform/video/DaxProcessing.h"
#include "platform/video/DaxRenderer.h"

/// What tests can do to the video backend. The client never sees this header.
///
/// Calls are seen and failed through CYqProbe: functions by their own name, methods as "SourceChannel::SetParams" with
/// the prefixes Allocator, Converter, ImageDecoder, Renderer, Camera, CameraEnumerator, CapEngine, Processing,
/// PortraitFilter, GestureFilter, Engine, SourceChannel and ListenChannel. The abilities of DaxLibrary.h are all
/// absent; forcing one to answer 1 makes it present.
namespace daxControl {

/// Brings back the default camera alone, without telling any notifier, and forgets the library's settings.
KRO_PLATFORM_API void Reset();

struct LibrarySettings {
    uint32_t uDumpFlag = 0;
    std::string dumpPath;
    std::string clientLogPath;
    std::string fenraLibPath;
    std::string zrkDirPath;
    uint32_t uFramework = 0;
    bool bSystemBufferPool = false;
    kro::KroUnrecoverableErrorCallback pErrorCallback = nullptr;
};
KRO_PLATFORM_API LibrarySettings ReadLibrarySettings();

// Windows and drawing contexts. Any other handle is accepted by a renderer and draws nowhere.

struct SurfaceSnapshot {
    uint32_t uWidth = 0;
    uint32_t uHeight = 0;
    /// 0x00RRGGBB, the top row first.
    std::vector<uint32_t> pixels;
    uint32_t uPicturesDrawn = 0;
    uint32_t uLastTimestamp = 0;

    uint32_t At(uint32_t x, uint32_t y) const { return pixels.at(size_t{y} * uWidth + x); }
};

/// A black off-screen surface; null for an impossible size.
KRO_PLATFORM_API void* CreateSurface(uint32_t uWidth, uint32_t uHeight);
/// Empty for an unknown handle.
KRO_PLATFORM_API SurfaceSnapshot SnapshotSurface(void* pSurface);
KRO_PLATFORM_API void DestroySurface(void* pSurface);

struct RendererState {
    /// Null for a window-less renderer.
    void* pWindow = nullptr;
    uint32_t eMode = kro::KroRenderScalingMode_LetterBox;
    uint32_t eType = kro::KroRendererType_Default;
    bool bMirror = false;
    bool bImmersiveShare = false;
    uint32_t uFrames = 0;
    uint32_t uReDraws = 0;
    uint32_t uClears = 0;
    tolan::VideoFormat lastFormat{};
};
/// The renderers alive, oldest first.
KRO_PLATFORM_API std::vector<RendererState> Renderers();

// Cameras.

struct Camera {
    std::string uniqueName;
    std::string friendlyName;
    std::vector<kro::KroVideoCapability> capabilities;
    uint32_t eKind = tolan::CapDeviceKind_Ordinary;
    uint32_t eEnumerator = tolan::CapEnumerator_Cameras;
    /// Without one the camera lacks the three interfaces for position, type and suspension.
    std::optional<uint32_t> position = kro::KroCameraPosition_Unknown;
    uint32_t uType = 0;
    bool bSuspended = false;
};

/// A camera with names made from the number and I420 formats from 160x90 to 3840x2160. The default one has number 0.
KRO_PLATFORM_API Camera MakeCamera(uint32_t uNumber);
/// Replaces all cameras without telling anyone.
KRO_PLATFORM_API void SetCameras(const std::vector<Camera>& cameras);
/// These three return when every notifier has been told, on a thread of the backend.
KRO_PLATFORM_API void PlugCamera(const Camera& camera);
KRO_PLATFORM_API void UnplugCamera(const std::string& uniqueName);
KRO_PLATFORM_API void RaiseCameraNotify(const std::string& uniqueName, int32_t iType);
/// The camera's next start fails with that code, both returned and reported. Calls add up.
KRO_PLATFORM_API void FailNextStart(const std::string& uniqueName, kro::KroResult result);
/// The I420 bytes that every camera captures at that time stamp: a gradient with a wandering square.
KRO_PLATFORM_API std::vector<uint8_t> CameraPicture(uint32_t uWidth, uint32_t uHeight, uint32_t uTimestamp);

// What the stages have been given.

struct StoredValue {
    uint32_t uValue = 0;
    std::vector<uint8_t> data;
    uint32_t uTimesSet = 0;

    /// The data as a T, filled up with zeros.
    template <typename T>
    T As() const {
        T value{};
        if (!data.empty()) {
            std::memcpy(&value, data.data(), data.size() < sizeof(T) ? data.size() : sizeof(T));
        }
        return value;
    }
};

using StoredValues = std::map<uint32_t, StoredValue>;

struct StageState {
    /// Capturing, sending or listening; for a portrait filter, changing pictures.
    bool bRunning = false;
    /// Pictures captured, processed, encoded or received.
    uint32_t uFrames = 0;
    size_t uConsumers = 0;
    bool bHasSink = false;
    uint32_t uCallId = 0;
    /// By id: what SetParams or SetParam got, and what SetOption got.
    StoredValues params;
    StoredValues options;
    /// Capture engines: the format. Processing stages: their input and output.
    tolan::ProcessingConfig formats{};
    /// Source channels.
    tolan::EncoderConfig encoder{};
};

/// The objects alive, oldest first.
KRO_PLATFORM_API std::vector<StageState> CaptureEngines();
KRO_PLATFORM_API std::vector<StageState> ProcessingStages();
KRO_PLATFORM_API std::vector<StageState> PortraitFilters();
KRO_PLATFORM_API std::vector<StageState> SourceChannels();
KRO_PLATFORM_API std::vector<StageState> ListenChannels();

/// The listen channels alive answer with this record from now on.
KRO_PLATFORM_API void ForceListenStatistics(const tolan::ListenChannelStatistics& statistics);

// Callbacks. Each function calls `raise` for every sink of its kind, on a thread of the backend, and answers how many
// there were once that is done.

template <typename Sink, typename... More>
using Raise = std::function<void(Sink&, More...)>;

KRO_PLATFORM_API size_t
RaiseOnCaptureEngines(const Raise<tolan::IDaxVideoCapEngineSink, tolan::IDaxVideoCapDevice*>& raise);
KRO_PLATFORM_API size_t RaiseOnProcessingStages(const Raise<tolan::IDaxVideoProcessingNotifySink>& raise);
KRO_PLATFORM_API size_t RaiseOnGestureFilters(const Raise<tolan::IDaxVideoGestureFilterSink>& raise);
KRO_PLATFORM_API size_t RaiseOnPortraitFilters(const Raise<tolan::IDaxFenraFilterSink>& raise);
KRO_PLATFORM_API size_t RaiseOnMLEngineSinks(const Raise<tolan::IDaxMLEngineSink>& raise);
KRO_PLATFORM_API size_t RaiseOnSourceChannels(const Raise<tolan::IDaxVideoSourceChannelNotifySink>& raise);
KRO_PLATFORM_API size_t RaiseOnListenChannels(const Raise<tolan::IDaxVideoListenChannelNotifySink>& raise);

}  // namespace daxControl
