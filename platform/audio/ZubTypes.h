// Result codes, numbered ids and the PCM format record of the audio engine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kro/KroResult.h"
#include "platform/PlatformExport.h"

/// ZUB_OK or a failure code. The client passes many of these on to the host as they are.
using ZubResult = kro::KroResult;

inline constexpr ZubResult ZUB_OK = 0;
inline constexpr ZubResult ZUB_E_FAIL = kro::KRO_E_FAIL;
inline constexpr ZubResult ZUB_E_NOTIMPL = kro::KRO_E_NOTIMPL;
inline constexpr ZubResult ZUB_E_CHANNEL_NOT_READY = 0x46004124;
inline constexpr ZubResult ZUB_E_CHANNEL_NO_DATA = 0x46004125;
inline constexpr ZubResult ZUB_E_NO_CAPTURE_DEVICE = 0x46014101;
inline constexpr ZubResult ZUB_E_NO_PLAYBACK_DEVICE = 0x46014102;
inline constexpr ZubResult ZUB_E_CHANNEL_NOT_FOUND = 0x46014134;
inline constexpr ZubResult ZUB_E_PLAYBACK_VOLUME = 0x46014143;  ///< The playback volume cannot be read.
inline constexpr ZubResult ZUB_E_CAPTURE_VOLUME = 0x46014144;   ///< The capture volume cannot be read.
inline constexpr ZubResult ZUB_E_INVALID_PARAMETER = 0x46014149;
inline constexpr ZubResult ZUB_E_INVALID_DEVICE = 0x46014152;
inline constexpr ZubResult ZUB_E_DEVICE_IN_USE = 0x46014162;
inline constexpr ZubResult ZUB_E_DEVICE_ACCESS_DENIED = 0x46014163;
inline constexpr ZubResult ZUB_E_DEVICE_BLOCKED = 0x46014167;
inline constexpr ZubResult ZUB_E_BUFFER_OVERFLOW = static_cast<ZubResult>(-100);  ///< Older audio was dropped.
inline constexpr ZubResult ZUB_E_NO_CODEC = static_cast<ZubResult>(-1);           ///< No codec at that index.

inline constexpr int32_t kZubNoChannel = -1;
inline constexpr int32_t kZubMixedChannel = -1;   ///< Asks GetPlayChannelVoiceLevel for the level of the mix.
inline constexpr uint32_t kZubMaxVolume = 65535;  ///< Unity gain.
inline constexpr float kZubSilenceDb = -127.0f;
inline constexpr int32_t kZubHDSampleRate = 48000;
inline constexpr int32_t kZubWidebandSampleRate = 16000;

// Constant arguments that select the only variant of a call that the client uses.
inline constexpr int32_t kZubDefaultChannelFlags = 0;        ///< Create...Channel, AfterSendCodecChanged.
inline constexpr int32_t kZubDefaultAGCType = 0;             ///< Set/GetAGCStatus, Set/GetSpeakerDAGCStatus.
inline constexpr int32_t kZubDefaultECMode = 0;              ///< SetECStatus.
inline constexpr int32_t kZubDefaultNSMode = 1;              ///< SetNSStatus.
inline constexpr int32_t kZubDefaultVADMode = 0;             ///< SetVADStatus.
inline constexpr int32_t kZubDropSecondsIntervalMs = 1000;   ///< SetDropSeconds.
inline constexpr int32_t kZubExternalDigitalVolumeType = 4;  ///< Set/GetExternalDigitalVolume.
inline constexpr int32_t kZubSharingScenarioContent = 2;     ///< SetSharingScenario.
inline constexpr int32_t kZubInfoValue64Id = 64;             ///< SetInfoValue64.

/// Ids of the process-wide SetAudioEngineOption.
enum ZubProcessOption : int32_t {
    ZubProcessOption_DisableIOSSessionControl = 1,  ///< One byte.
    ZubProcessOption_SendCallId = 2,                ///< Text without terminator.
    ZubProcessOption_ReceiveCallId = 3,             ///< Text without terminator.
    ZubProcessOption_ECType = 4,                    ///< int32_t, a ZubECType.
    ZubProcessOption_TrackValue = 5,                ///< Bytes of the host.
};

/// Ids of IZubAudioEngine::SetOption and GetOption.
enum ZubEngineOption : int32_t {
    ZubEngineOption_Flag1001 = 1001,              ///< One byte, on by default.
    ZubEngineOption_Flag1002 = 1002,              ///< One byte.
    ZubEngineOption_Flag1003 = 1003,              ///< One byte.
    ZubEngineOption_PellitEncoderVersion = 1005,  ///< Text, read only.
    ZubEngineOption_PellitDecoderVersion = 1007,  ///< Text, read only.
};

enum ZubECType : int32_t {
    ZubECType_None = 0,
    ZubECType_BuiltIn = 1,
    ZubECType_Vesna = 3,
    ZubECType_Brenn = 4,
};

enum ZubAGCKind : int32_t {
    ZubAGCKind_Digital = 1,
    ZubAGCKind_Analog = 2,
};

enum ZubParamKind : int32_t {
    ZubParamKind_Default = 0,
    ZubParamKind_First = 1,
    ZubParamKind_Second = 2,
};

/// The direction of a device (AudioDeviceDescriptor::flow), and the target of a direction-wide volume.
enum ZubFlow : int32_t {
    ZubFlow_Capture = 0,
    ZubFlow_Playback = 1,
    ZubFlow_Sharing = 2,
    ZubFlow_SharingLoopback = 6,
};

/// Which of a device's two volumes and mutes is meant.
enum ZubVolumeType : uint32_t {
    ZubVolumeType_Application = 0,
    ZubVolumeType_System = 1,
};

/// Where a data transport listens. Taps are engine-wide: they hear every channel of their path.
enum ZubTapPoint : int32_t {
    ZubTapPoint_Captured = 1,       ///< Capture, ahead of ZubProcessingPoint_CaptureLate.
    ZubTapPoint_Processed = 2,      ///< Capture, after all processing.
    ZubTapPoint_PlaybackMix = 3,    ///< The mix of all received streams, after processing.
    ZubTapPoint_EncoderInput = 4,   ///< Capture, as it enters the encoder.
    ZubTapPoint_Sharing = 5,        ///< Shared computer audio, after processing.
    ZubTapPoint_StreamToMix = 6,    ///< Each received stream as it enters the mix.
    ZubTapPoint_StreamDecoded = 7,  ///< Each received stream, ahead of ZubTapPoint_StreamToMix.
};

/// Where an external processor changes samples in place.
enum ZubProcessingPoint : int32_t {
    ZubProcessingPoint_CaptureEarly = 1,
    ZubProcessingPoint_CaptureLate = 2,
    ZubProcessingPoint_Sharing = 3,
    ZubProcessingPoint_PlaybackMix = 4,
    ZubProcessingPoint_PlaybackMiddle = 5,
    ZubProcessingPoint_PlaybackLate = 6,
};

/// Bits of the mask of EnableDumpFile.
enum ZubDumpModule : uint32_t {
    ZubDumpModule_Capture = 0x1,
    ZubDumpModule_CaptureAux = 0x2,
    ZubDumpModule_AEC = 0x4,
    ZubDumpModule_CaptureDAGC = 0x8,
    ZubDumpModule_Encoder = 0x10,
    ZubDumpModule_MultiTrack = 0x20,
    ZubDumpModule_PlaybackMix = 0x100,
    ZubDumpModule_PlaybackDAGC = 0x200,
    ZubDumpModule_PlaybackAux = 0x400,
    ZubDumpModule_PlaybackOutput = 0x800,
    ZubDumpModule_Extra = 0x1000,
    ZubDumpModule_All = 0x1B3D,  ///< All but the two Aux modules.
};

inline constexpr uint16_t kZubFormatTagPcm = 1;

/// Describes interleaved little-endian PCM: 8 bits are unsigned, 16 signed, 32 floats from -1 to 1.
struct EngineAudioFormat {
    uint32_t uSize = 0;  ///< sizeof(EngineAudioFormat) in a filled record.
    uint16_t wFormatTag = 0;
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t nBlockAlign = 0;
    uint16_t wBitsPerSample = 0;
    uint32_t uCSI = 0;  ///< The SSRC of a received stream's block, else 0.
    uint8_t uFlag = 0;
    uint8_t reserved[3] = {};
};
static_assert(sizeof(EngineAudioFormat) == 28 && offsetof(EngineAudioFormat, uCSI) == 20);

/// A filled PCM record. The derived fields wrap for absurd arguments.
constexpr EngineAudioFormat MakeEngineAudioFormat(uint16_t nChannels, uint32_t nSamplesPerSec,
                                                  uint16_t wBitsPerSample) {
    const uint32_t uFrameBytes = uint32_t{nChannels} * (wBitsPerSample / 8u);
    EngineAudioFormat format;
    format.uSize = sizeof(EngineAudioFormat);
    format.wFormatTag = kZubFormatTagPcm;
    format.nChannels = nChannels;
    format.nSamplesPerSec = nSamplesPerSec;
    format.nAvgBytesPerSec = uFrameBytes * nSamplesPerSec;
    format.nBlockAlign = static_cast<uint16_t>(uFrameBytes);
    format.wBitsPerSample = wBitsPerSample;
    return format;
}
