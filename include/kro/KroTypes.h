#pragma once

#include <cstdint>

namespace kro {

/// The flow that a session carries.
enum KroSessionType : uint32_t {
    KroSessionType_Audio = 0,
    KroSessionType_Video = 1,
    KroSessionType_ScreenShare = 2,
    KroSessionType_AudioSlide = 3,  ///< Shared computer audio.
    KroSessionType_Application = 4,
    KroSessionType_Gamestate = 5,  ///< Opaque application data.
    KroSessionType_Unknown = 15,   ///< A track that has not learnt its session type yet.
};

/// The kind of media of a device, a codec or a set of statistics.
enum KroMediaType : uint32_t {
    KroMediaType_MainAudio = 0,
    KroMediaType_MainVideo = 1,
    KroMediaType_ContentVideo = 2,  ///< A shared screen.
    KroMediaType_ContentAudio = 3,  ///< Shared computer audio.
    KroMediaType_Gamestate = 4,
    KroMediaType_Unknown = 17,
};

/// Whether a device records or plays.
enum KroDeviceInOutType : uint32_t {
    KroDeviceInOutType_Capture = 0,
    KroDeviceInOutType_Playback = 1,
    KroDeviceShare = 2,               ///< Volume controllers only: shared computer audio.
    KroDeviceInOutType_NoDevice = 3,  ///< Volume controllers only: the audio engine's control that has no device.
};

/// A codec, independent of the payload type that a session gives it.
enum KroCodecType : uint32_t {
    KroCodecType_Unknown = 0,
    KroCodecType_G711_ULAW = 1,
    KroCodecType_G711_ALAW = 2,
    KroCodecType_iLBC = 3,
    KroCodecType_OPUS = 4,
    KroCodecType_G722 = 5,
    KroCodecType_CNG = 6,  ///< Comfort noise.
    KroCodecType_G729 = 7,
    KroCodecType_G7221_24 = 8,
    KroCodecType_G7221_32 = 9,
    KroCodecType_PELLIT_HP = 10,
    KroCodecType_PELLIT_LP = 11,
    KroCodecType_AVC = 100,  ///< H.264.
    KroCodecType_SVC = 101,  ///< H.264 with scalable layers.
    KroCodecType_HEVC = 102,
    KroCodecType_VideoReserved = 103,  ///< Known to the video engine only; no enumerator lists it.
    KroCodecType_AV1 = 104,
    KroCodecType_Gamestate = 256,
};

/// The call and the flow that a track belongs to.
struct KROIdentity {
    uint32_t uCallId = 0;
    KroSessionType eSessionType = KroSessionType_Unknown;

    /// The form that options carry: the call id in bits 0 to 31, the session type in bits 32 to 35.
    constexpr uint64_t Pack() const { return (static_cast<uint64_t>(eSessionType & 0xF) << 32) | uCallId; }

    /// The reverse of Pack.
    static constexpr KROIdentity Unpack(uint64_t uPacked) {
        return {static_cast<uint32_t>(uPacked), static_cast<KroSessionType>((uPacked >> 32) & 0xF)};
    }
};

/// The level of a trace line; a line is written when its level does not exceed the one set with KroSetTraceMaxLevel.
enum KroTraceLevel : uint32_t {
    KroTraceLevel_Error = 0,
    KroTraceLevel_Warning = 1,
    KroTraceLevel_Info = 2,  ///< The default maximum.
    KroTraceLevel_Detail = 3,
    KroTraceLevel_Verbose = 4,  ///< Per packet or frame.
};

/// What the host wants called when an engine is about to crash.
using KroCrashEventFunc = void (*)(const char* pReason);

}  // namespace kro
