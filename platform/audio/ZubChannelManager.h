// The channel manager and the metrics sink of an engine. Both may be called on any thread, also after it is gone.
#pragma once

#include <memory>

#include "kro/KroAudioEngineTypes.h"
#include "platform/audio/ZubRecords.h"
#include "platform/audio/ZubTypes.h"

class AudioSyncInterface;
class IZubAudioEngine;

class AudioChannelManagerInterface {
public:
    /// The engine's one channel manager; may be empty.
    KRO_PLATFORM_API static std::shared_ptr<AudioChannelManagerInterface> GetChannelManagerInterfaceV11(
        const std::shared_ptr<IZubAudioEngine>& pEngine);

    virtual ~AudioChannelManagerInterface() = default;

    /// A record channel without acoustic processing: its id, or kZubNoChannel.
    virtual int32_t CreateChannel(int32_t iFlags) = 0;
    /// Applies to the channel of the capture platform or, without one, to the record channel made last.
    virtual ZubResult SetSendCodec(const kro::AudioCodecEntry& codec) = 0;

    /// The channel for shared computer audio: its id, or kZubNoChannel. The calls below mean the one made last.
    virtual int32_t CreateSharingChannel(int32_t iFlags) = 0;
    virtual ZubResult SetSharingSendCodec(const kro::AudioCodecEntry& codec) = 0;
    virtual ZubResult GetSharingSendStatistics(ZubSendStatistics* pStatistics) = 0;
    /// The delay that the sync interface answered last.
    virtual uint32_t GetSharingStatisticValue() = 0;
    /// Null takes the interface away and waits for a call in flight.
    virtual ZubResult SetAudioSyncInterface(AudioSyncInterface* pSync) = 0;
    virtual ZubResult MuteSharing(bool bMute) = 0;
    virtual ZubResult IsSharingMuted(bool* pbMuted) = 0;
    virtual ZubResult SetSharingScenario(int32_t iScenario) = 0;
    virtual ZubResult SetAudioSharingMode(uint32_t uMode) = 0;
    virtual ZubResult SetAudioSharingTransportMode(uint32_t uMode) = 0;
    virtual ZubResult SetSharingECStatus(bool bEnable) = 0;
    virtual bool GetSharingECStatus() = 0;

    /// eType is a ZubECType.
    virtual ZubResult SetECType(int32_t eType, bool bApplyNow) = 0;
    virtual ZubResult GetECType(int32_t* peType) = 0;
    virtual ZubResult SetAGCOptimalParamData(const KroAgcParamData* pData) = 0;
    virtual ZubResult SetVesnaAECOpt(bool bEnable) = 0;
    virtual ZubResult GetVesnaAECOpt(bool* pbEnabled) = 0;
    virtual ZubResult SetDesktopVesnaAECOpt(bool bEnable) = 0;
    virtual ZubResult GetDesktopVesnaAECOpt(bool* pbEnabled) = 0;
    virtual ZubResult SetStereoAEC(bool bEnable) = 0;
    virtual ZubResult GetStereoAEC(bool* pbEnabled) = 0;
    /// bCapture: true for the capture side, false for playback.
    virtual ZubResult UpdateBNRVersion(uint8_t uVersion, bool bCapture) = 0;
    virtual ZubResult GetBNRVersion(uint8_t* puVersion, bool bCapture) = 0;
    virtual ZubResult UpdateMobileSTVersion(bool bUpdate) = 0;
    virtual ZubResult GetMobileSTVersion(bool* pbUpdated) = 0;
    virtual ZubResult SetPlaybackNREnable(bool bEnable) = 0;
    virtual ZubResult GetPlaybackNREnable(bool* pbEnabled) = 0;
    virtual ZubResult SetVORNEnable(uint8_t uEnable) = 0;
    virtual ZubResult GetVORNEnable(uint8_t* puEnabled) = 0;
};

class IZubAudioMetricsDataSink {
public:
    virtual ~IZubAudioMetricsDataSink() = default;
    /// eId is a ZubMetricsId; *puLength is sizeof(ZubMetricsRecord).
    virtual ZubResult ReportMetrics(int32_t eId, const ZubMetricsRecord* pRecord, const uint32_t* puLength) = 0;
};

class CZubAudioMetricsDataSinkInterface {
public:
    /// The engine's one metrics sink; may be empty.
    KRO_PLATFORM_API static std::shared_ptr<IZubAudioMetricsDataSink> GetAudioMetricsDataSinkInterfaceV11(
        const std::shared_ptr<IZubAudioEngine>& pEngine);
};
