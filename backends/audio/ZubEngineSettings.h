#pragma once

#include "backends/audio/ZubEngineCore.h"
#include "platform/audio/ZubAudioEngine.h"

namespace zub {

/// One of the interfaces of an engine, on that engine's core. Like all of them it has no state but the core's, and
/// works from any thread.
template <typename Interface>
class CCoreFace : public Interface {
public:
    explicit CCoreFace(std::shared_ptr<CEngineCore> pCore) : m_pCore(std::move(pCore)) {}

    CEngineCore& Core() const { return *m_pCore; }

protected:
    CSettings& Settings() const { return m_pCore->settings; }

    template <typename... Args>
    ZubResult Keep(const char* pSetter, Args... args) {
        return Settings().Keep(0, pSetter, args...);
    }

    template <typename... Outputs>
    ZubResult Recall(const char* pGetter, const CSettings::Source& source, Outputs*... pOutputs) {
        return Settings().Recall(pGetter, source, pOutputs...);
    }

    static ZubResult SetMute(const char* pSetter, Gain& gain, bool bMute) {
        YQ_PROBE(pSetter, bMute);
        gain.bMuted = bMute;
        return ZUB_OK;
    }

    ZubResult GetMute(const char* pGetter, const Gain& gain, bool* pbMuted) {
        return Settings().ReportValue(pGetter, 0, pbMuted, gain.bMuted.load());
    }

private:
    const std::shared_ptr<CEngineCore> m_pCore;
};

/// The methods of the engine that do nothing but store a value or read it back.
class CEngineSettings : public CCoreFace<IZubAudioEngine> {
public:
    using CCoreFace::CCoreFace;

    // Start-up.
    ZubResult Init() override { return Keep(__func__); }
    ZubResult Uninit() override { return Keep(__func__); }
    ZubResult SetStartOption(bool bOption) override { return Keep(__func__, bOption); }
    ZubResult SetStartFlag(bool bFlag) override { return Keep(__func__, bFlag); }
    ZubResult GetStartFlag(bool* pbFlag) override { return Recall(__func__, {"SetStartFlag"}, pbFlag); }
    ZubResult SetStartValue1(uint32_t uValue) override { return Keep(__func__, uValue); }
    ZubResult GetStartValue1(uint32_t* puValue) override { return Recall(__func__, {"SetStartValue1"}, puValue); }
    ZubResult SetStartValue2(uint32_t uValue) override { return Keep(__func__, uValue); }
    ZubResult GetStartValue2(uint32_t* puValue) override { return Recall(__func__, {"SetStartValue2"}, puValue); }
    ZubResult SetIOSVPIOEnable(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult EnableReserveDelayForRTX(int32_t iValue) override { return Keep(__func__, iValue); }
    ZubResult InitTrackConfig(uint32_t uCallId, uint32_t eSessionType, uint32_t eDirection) override {
        return Keep(__func__, uCallId, eSessionType, eDirection);
    }
    ZubResult ResetState() override { return Keep(__func__); }

    // Modes and information.
    ZubResult EnableFeature(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult SetFeatureFlag(bool bFlag) override { return Keep(__func__, bFlag); }
    ZubResult EnableMode(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult SetStaticPerfLevel(int32_t iLevel) override { return Keep(__func__, iLevel); }
    ZubResult SetPerfMode(uint32_t uMode) override { return Keep(__func__, uMode); }
    ZubResult UpdateAudioDPC(int32_t iModule, bool bUpgrade) override { return Keep(__func__, iModule, bUpgrade); }
    ZubResult EnableIntelSSTDriverSupport(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult IsIntelSSTDriverSupport(bool* pbEnabled) override {
        return Recall(__func__, {"EnableIntelSSTDriverSupport", true}, pbEnabled);
    }
    ZubResult SetMultiMicProximityGroup(uint8_t uGroup, bool bLeader) override {
        return Keep(__func__, uGroup, bLeader);
    }
    ZubResult ProcessMultiMicVbztToken(uint64_t uDecodeTimeMs, uint8_t uSequence) override {
        return Keep(__func__, uDecodeTimeMs, uSequence);
    }
    ZubResult SetInfoFlag6(uint8_t uFlag) override { return Keep(__func__, uFlag); }
    ZubResult GetInfoFlag6(uint8_t* puFlag) override { return Recall(__func__, {"SetInfoFlag6"}, puFlag); }
    ZubResult GetInfoFlag10(uint8_t* puFlag) override { return Recall(__func__, {__func__}, puFlag); }
    ZubResult TriggerInfo11() override { return Keep(__func__); }
    ZubResult SetInfoValue12(uint32_t uValue) override { return Keep(__func__, uValue); }
    ZubResult GetInfoValue12(uint32_t* puValue) override { return Recall(__func__, {"SetInfoValue12"}, puValue); }
    ZubResult SetInfoValue64(int32_t iId, uint8_t uValue) override { return Keep(__func__, iId, uValue); }
    ZubResult GetInfoTriple(uint32_t* puFirst, uint32_t* puSecond, uint32_t* puThird) override {
        return Recall(__func__, {__func__}, puFirst, puSecond, puThird);
    }
    ZubResult SetAllocatedBandwidth(uint32_t uBitsPerSecond) override { return Keep(__func__, uBitsPerSecond); }
    ZubResult DeviceChangedNotification(int32_t eType, int32_t iDeviceValue, int32_t iMoreValue) override {
        return Keep(__func__, eType, iDeviceValue, iMoreValue);
    }

    // Capture processing.
    ZubResult SetAgcOptimalParams(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult GetAgcOptimalParams(bool* pbEnabled) override {
        return Recall(__func__, {"SetAgcOptimalParams"}, pbEnabled);
    }
    ZubResult SetEnableBNRAGC(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult SetECStatus(bool bEnable, int32_t iMode) override { return Keep(__func__, bEnable, iMode); }
    ZubResult GetECStatus(bool* pbEnabled, int32_t* piMode) override {
        return Recall(__func__, {"SetECStatus"}, pbEnabled, piMode);
    }
    ZubResult EnableVesnaAEC(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult SetLessEchoMode(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult GetLessEchoMode(bool* pbEnabled) override { return Recall(__func__, {"SetLessEchoMode"}, pbEnabled); }
    ZubResult SetDelayEstEx(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult GetDelayEstEx(bool* pbEnabled) override { return Recall(__func__, {"SetDelayEstEx"}, pbEnabled); }
    ZubResult SetJointNLP(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult SetNSStatus(bool bEnable, int32_t iMode) override { return Keep(__func__, bEnable, iMode); }
    ZubResult GetNSStatus(bool* pbEnabled, int32_t* piMode) override {
        return Recall(__func__, {"SetNSStatus"}, pbEnabled, piMode);
    }
    ZubResult SetBNRStatus(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult GetBNRStatus(bool* pbEnabled) override { return Recall(__func__, {"SetBNRStatus"}, pbEnabled); }
    ZubResult SetBNRProfileMode(uint32_t uMode) override { return Keep(__func__, uMode); }
    ZubResult GetBNRProfileMode(uint32_t* puMode) override { return Recall(__func__, {"SetBNRProfileMode"}, puMode); }
    ZubResult SetBNRTalkerMode(uint32_t uMode) override { return Keep(__func__, uMode); }
    ZubResult GetBNRTalkerMode(uint32_t* puMode) override { return Recall(__func__, {"SetBNRTalkerMode"}, puMode); }
    ZubResult SetMuteDetection(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult GetMuteDetection(bool* pbEnabled) override { return Recall(__func__, {"SetMuteDetection"}, pbEnabled); }
    ZubResult SetDesktopST2_0(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult GetDesktopST2_0(bool* pbEnabled) override { return Recall(__func__, {"SetDesktopST2_0"}, pbEnabled); }
    ZubResult SetMultiChannelPreprocess(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult GetMultiChannelPreprocess(bool* pbEnabled) override {
        return Recall(__func__, {"SetMultiChannelPreprocess"}, pbEnabled);
    }
    ZubResult SetAcousticProcessingForExternalCapture(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult GetAcousticProcessingForExternalCapture(bool* pbEnabled) override {
        return Recall(__func__, {"SetAcousticProcessingForExternalCapture"}, pbEnabled);
    }
    ZubResult SetEnableMeasureSNR(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult GetEnableMeasureSNR(bool* pbEnabled) override {
        return Recall(__func__, {"SetEnableMeasureSNR"}, pbEnabled);
    }
    ZubResult SetMusicMode(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult GetMusicMode(bool* pbEnabled) override { return Recall(__func__, {"SetMusicMode"}, pbEnabled); }
    ZubResult GetKeepVADInMusicMode(bool* pbKeep) override { return Recall(__func__, {__func__}, pbKeep); }
    ZubResult SetOnHoldStatus(bool bOnHold) override { return Keep(__func__, bOnHold); }
    ZubResult SetQHdevEnable(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult SetCaptureRawData(bool bEnable) override { return Keep(__func__, bEnable); }

    // Playback processing.
    ZubResult SetEnableRxCallBNR(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult GetEnableRxCallBNR(bool* pbEnabled) override {
        return Recall(__func__, {"SetEnableRxCallBNR"}, pbEnabled);
    }
    ZubResult SetPlaybackCapabilityBNR(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult GetPlaybackCapabilityBNR(bool* pbEnabled) override {
        return Recall(__func__, {"SetPlaybackCapabilityBNR"}, pbEnabled);
    }
    ZubResult SetPlaybackCapabilityBWE(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult GetPlaybackCapabilityBWE(bool* pbEnabled) override {
        return Recall(__func__, {"SetPlaybackCapabilityBWE"}, pbEnabled);
    }
    ZubResult SetEnableRxSpeechEnhancements(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult GetEnableRxSpeechEnhancements(bool* pbEnabled) override {
        return Recall(__func__, {"SetEnableRxSpeechEnhancements"}, pbEnabled);
    }
    ZubResult SetPlaybackCNGFlag(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult GetPlaybackCNGFlag(bool* pbEnabled) override {
        return Recall(__func__, {"SetPlaybackCNGFlag", true}, pbEnabled);
    }
    ZubResult SetBypassPlaybackNR(bool bBypass) override { return Keep(__func__, bBypass); }
    ZubResult GetBypassPlaybackNR(bool* pbBypassed) override {
        return Recall(__func__, {"SetBypassPlaybackNR"}, pbBypassed);
    }
    ZubResult EnableStereoTSM(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult IsStereoTSMEnabled(bool* pbEnabled) override { return Recall(__func__, {"EnableStereoTSM"}, pbEnabled); }
    ZubResult SetEnableStereoContentAudio(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult GetEnableStereoContentAudio(bool* pbEnabled) override {
        return Recall(__func__, {"SetEnableStereoContentAudio"}, pbEnabled);
    }
    ZubResult SetContentAudioSubscribeStereo(bool bStereo) override { return Keep(__func__, bStereo); }
    ZubResult SetHRTFStatus(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult GetHRTFStatus(bool* pbEnabled) override { return Recall(__func__, {"SetHRTFStatus"}, pbEnabled); }
    ZubResult SetPlaybackStreamMode(uint32_t uMode) override { return Keep(__func__, uMode); }
    ZubResult GetPlaybackStreamMode(uint32_t* puMode) override {
        return Recall(__func__, {"SetPlaybackStreamMode"}, puMode);
    }
    ZubResult SetPlaybackAngle(uint32_t uAngle) override { return Keep(__func__, uAngle); }

    // Values under a key.
    ZubResult SetParam(int32_t eKind, uint32_t uValue) override {
        return Settings().Keep(eKind, __func__, eKind, uValue);
    }
    ZubResult GetParam(uint32_t* puValue, int32_t eKind) override {
        return Recall(__func__, {"SetParam", 0, eKind, 1}, puValue);
    }
    ZubResult SetAGCStatus(bool bEnable, int32_t eKind, int32_t iType) override {
        return Settings().Keep(AGCKey(eKind, iType), __func__, bEnable, eKind, iType);
    }
    ZubResult GetAGCStatus(bool* pbEnabled, int32_t eKind, int32_t iType) override {
        const bool bDefault = eKind == ZubAGCKind_Digital && iType == kZubDefaultAGCType;
        return Recall(__func__, {"SetAGCStatus", bDefault, AGCKey(eKind, iType)}, pbEnabled);
    }
    ZubResult SetSpeakerDAGCStatus(bool bEnable, int32_t iType) override {
        return Settings().Keep(iType, __func__, bEnable, iType);
    }
    ZubResult GetSpeakerDAGCStatus(bool* pbEnabled, int32_t iType) override {
        return Recall(__func__, {"SetSpeakerDAGCStatus", false, iType}, pbEnabled);
    }

    // Values that are answered, or passed, in another form.
    int32_t GetStaticPerfLevel() override { return static_cast<int32_t>(Settings().Value({"SetStaticPerfLevel", -1})); }
    int32_t GetPerfState() override { return static_cast<int32_t>(Settings().Value({__func__})); }
    bool UseChannelManagerECType() override { return Settings().Value({__func__, true}) != 0; }
    bool IsDeviceEnumeratorDisabled() override { return Settings().Value({__func__}) != 0; }
    ZubResult ApplyCaptureRawData(bool* pbEnable) override {
        return pbEnable ? Keep(__func__, *pbEnable) : ZUB_E_INVALID_PARAMETER;
    }
    ZubResult EnableAutoAudioDucking(const bool* pbEnable) override {
        return pbEnable ? Keep(__func__, *pbEnable) : ZUB_E_INVALID_PARAMETER;
    }
    ZubResult EnableWatermark(bool bEnable, const char*, uint32_t uOrgIdLength, const char*,
                              uint32_t uWatermarkIdLength) override {
        return Keep(__func__, bEnable, uOrgIdLength, uWatermarkIdLength);
    }
    ZubResult IsWatermarkEnabled(bool* pbEnabled) override { return Recall(__func__, {"EnableWatermark"}, pbEnabled); }
    ZubResult GetFeatureInfo(kro::KroAudioFeatureInfo* pInfo) override {
        return Settings().ReportValue(
            __func__, 0, pInfo, {Settings().Value({"EnableFeature"}) != 0, Settings().Value({"SetFeatureFlag"}) != 0});
    }
    ZubResult SetPlaybackCodecInst(int32_t iIndex, const kro::AudioCodecEntry& codec) override {
        return Keep(__func__, iIndex, codec.iPayloadType, codec.iClockRate, codec.iBitrate);
    }
    ZubResult GetSoundEffectState4Device(const AudioDeviceDescriptor*, uint32_t* puState, int32_t) override {
        return Recall(__func__, {__func__}, puState);
    }
    ZubResult SetAudioDeviceSettings(const std::string& settings) override {
        YQ_PROBE(__func__, settings);
        return Settings().PutBytes(__func__, 0, settings.data(), settings.size());
    }
    ZubResult EnableDumpFile(uint32_t uModules, bool bEnable) override {
        YQ_PROBE(__func__, uModules, bEnable);
        Settings().SwitchBits(__func__, uModules, bEnable);
        return ZUB_OK;
    }

private:
    static int64_t AGCKey(int32_t eKind, int32_t iType) { return int64_t{iType} << 32 | static_cast<uint32_t>(eKind); }
};

}  // namespace zub
