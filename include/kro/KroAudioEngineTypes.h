// Records that pass unchanged between the host and the audio engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kro {

/// Bounds within which the audio sender follows the bandwidth that the session estimates. One value per call:
/// the engine's SetAdaptiveAudioBandwidthConfig and KroTrackOption_AdaptiveBandwidthConfig both reach it.
/// A value-initialised record holds the defaults.
struct KroAdaptiveBandwidthConfig {
    uint8_t bEnable = 1;  ///< Non-zero: follow the estimate.
    uint8_t reserved[3] = {};
    uint32_t uMinBW = 26000;  ///< Lower bound in bits per second.
    uint32_t uMaxBW = 60000;  ///< Upper bound in bits per second.
    uint32_t uParam1 = 1;     ///< uParam1 to uParam3 tune the audio engine's adaptation; leave them as they are.
    uint32_t uParam2 = 4;
    uint32_t uParam3 = 4;
};
static_assert(sizeof(KroAdaptiveBandwidthConfig) == 24);

/// Size of the value of KroTrackOption_AdaptiveBandwidthConfig: the record up to and including uMaxBW.
inline constexpr uint32_t kKroAdaptiveBandwidthOptionSize = offsetof(KroAdaptiveBandwidthConfig, uParam1);
static_assert(kKroAdaptiveBandwidthOptionSize == 12);

/// One codec of the audio engine, and the settings it is run with. It owns a string: copy it by assignment.
struct AudioCodecEntry {
    int32_t iPayloadType = -1;  ///< RTP payload type; -1 means no codec.
    uint32_t reserved0 = 0;
    std::string sInternalName;             ///< The audio engine's own name for the codec.
    const char* szEncodingName = nullptr;  ///< Static, NUL-terminated name as used in session descriptions.
    int32_t iEncodingNameLength = 0;       ///< In bytes, without the terminator.
    int32_t iClockRate = 0;                ///< RTP clock in Hz.
    int32_t iSamplesPerFrame = 0;          ///< Encoder frame length.
    int32_t iChannels = 0;
    int32_t iBitrate = 0;  ///< In bits per second.
    uint8_t uVersion = 0;  ///< Codec version; 0 unless the host chose one.
    uint8_t reserved1[3] = {};
    int32_t iIndex = 0;  ///< Position in the audio engine's codec list.
    uint32_t reserved2 = 0;
};
static_assert(sizeof(AudioCodecEntry) == 48 + sizeof(std::string));

/// The value of KroTrackOption_SetPlayBackCodecInst.
using KroAudioPlaybackCodecInst = AudioCodecEntry;

/// What the audio engine is doing, as QueryAudioEngineState reports it. Each byte is 0 or 1.
struct AudioEngineStateRecord {
    uint8_t bSending = 0;           ///< A microphone is being sent.
    uint8_t bPlaying = 0;           ///< Playback is started.
    uint8_t bSharing = 0;           ///< Computer audio is being sent.
    uint8_t bExternalCapture = 0;   ///< A host-fed audio track is attached.
    uint8_t bExternalPlayback = 0;  ///< The host pulls the playback in place of a speaker.
};
static_assert(sizeof(AudioEngineStateRecord) == 5);

/// The value of the two KroTrackOption_Get...DAGC_Statistics options. All zero without digital gain control.
struct KroAudioDAGCStatistics {
    float fAverageGainDb = 0;
    float fMaxGainDb = 0;
};
static_assert(sizeof(KroAudioDAGCStatistics) == 8);

/// What the engine's GetAudioEngineFeatureInfo fills.
struct KroAudioFeatureInfo {
    uint8_t bEnabled = 0;  ///< As last set by EnableAudioEngineFeature.
    uint8_t bFlag = 0;     ///< As last set by SetAudioEngineFeatureFlag.
};

}  // namespace kro
