#pragma once

#include <cstdint>
#include <map>

#include "kro/KroAudioEngineTypes.h"
#include "platform/audio/ZubTypes.h"

namespace kro {

/// What a media engine remembers of its audio settings, whether or not an audio engine runs.
struct KroAudioSettings {
    // Needed to start an audio engine.
    bool bEnableHDAudio = true;
    bool bStartFlag = false;
    bool bEnableIOSVPIO = false;
    bool bDisableIOSAudioSessionCtrl = true;
    bool bEnableQHAEC = false;
    bool bEnableRawDataForCapture = false;
    bool bEnableRawDataForPlayback = false;
    bool bEnableTrainSolution = false;
    int32_t iReserveDelayForRTX = -1;
    static constexpr bool kStartOption = true;
    static constexpr uint32_t kStartValue = 0;

    // Handed to an audio engine that this media engine was the first to initialise.
    std::map<int32_t, bool> captureDAGC{{kZubDefaultAGCType, true}};
    std::map<int32_t, bool> playbackDAGC{{kZubDefaultAGCType, false}};
    bool bEnablePlaybackCNG = true;
    bool bBypassPlaybackNR = false;
    bool bEnableStereoTSM = false;
    int32_t iStaticPerfLevel = kNoStaticPerfLevel;
    bool bEnableRxCallBNR = false;
    bool bPlaybackCapabilityBNR = false;
    bool bPlaybackCapabilityBWE = false;
    bool bEnableRxSpeechEnhancements = false;
    KroAdaptiveBandwidthConfig adaptiveBandwidth;
    bool bEnableIntelSSTDriver = true;
    bool bEnableFeature = false;
    bool bEnableStereoContentAudio = false;
    bool bEnableAutoAudioDucking = false;
    std::map<int32_t, bool> engineOptions{
        {ZubEngineOption_Flag1001, true}, {ZubEngineOption_Flag1002, false}, {ZubEngineOption_Flag1003, false}};

    // Only there to be read back.
    bool bEnableMeasureSNR = false;
    bool bEnableWatermark = false;
    bool bEnableMode = false;

    static constexpr int32_t kNoStaticPerfLevel = -1;
};

}  // namespace kro
