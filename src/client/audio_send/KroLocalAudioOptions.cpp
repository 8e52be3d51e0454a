// The option dispatch of the microphone track, and the options of audio processing and diagnostics, which live in the
// audio engine.
#include "audio_send/KroLocalAudioOptions.h"

#include <cstring>

namespace kro {
namespace {

using Engine = IZubAudioEngine;
using Manager = AudioChannelManagerInterface;

constexpr uint32_t kSizeFirst = kRefuseWithRequiredSize;
constexpr uint32_t kRawOnManager = kRaw | kNeedsManager;
/// The host's number for ZubECType_Brenn, and for every type that it has no number for.
constexpr int32_t kHostDefaultECType = 2;

constexpr bool IsCommonECType(int32_t iType) {
    return iType == ZubECType_None || iType == ZubECType_BuiltIn || iType == ZubECType_Vesna;
}

KroResult SetECType(const AudioOptionCall& call, int32_t iHostType) {
    const int32_t iType = IsCommonECType(iHostType) ? iHostType : ZubECType_Brenn;
    const bool bManaged = call.pEngine->UseChannelManagerECType();
    if (bManaged && !call.pManager) {
        return call.MissingManager();
    }
    const ZubResult result = bManaged ? call.pManager->SetECType(iType, true)
                                      : SetAudioEngineOption(ZubProcessOption_ECType, &iType, sizeof(iType));
    return result == ZUB_OK ? KRO_S_OK : KRO_E_NOTIMPL;
}

KroResult GetECType(const AudioOptionCall& call, int32_t& iHostType) {
    const bool bManaged = call.pEngine->UseChannelManagerECType();
    if (bManaged && !call.pManager) {
        return call.MissingManager();
    }
    int32_t iType = ZubECType_None;
    const ZubResult result = bManaged ? call.pManager->GetECType(&iType)
                                      : GetAudioEngineOption(ZubProcessOption_ECType, &iType, sizeof(iType));
    iHostType = IsCommonECType(iType) ? iType : kHostDefaultECType;
    return result;
}

KroResult SetAgcParameters(const AudioOptionCall& call, void* pBytes, uint32_t uLength) {
    KroAgcParamData parameters;
    if (uLength >= sizeof(parameters.data)) {
        return call.Refuse();
    }
    if (!call.pManager) {
        return call.MissingManager();
    }
    std::memcpy(parameters.data, pBytes, uLength);
    parameters.length = uLength;
    return call.pManager->SetAGCOptimalParamData(&parameters);
}

KroResult LogFailure(const AudioOptionCall& call, const char* pName, ZubResult result) {
    if (result != ZUB_OK) {
        KRO_WARNING(call.pOperation << "(" << pName << ") failed, err is " << result << call.tag);
    }
    return result;
}

KroResult SetAnalogAgc(const AudioOptionCall& call, bool bEnable) {
    return LogFailure(call, call.pName, call.pEngine->SetAGCStatus(bEnable, ZubAGCKind_Analog, kZubDefaultAGCType));
}

KroResult SetOnHold(const AudioOptionCall& call, uint8_t uValue) {
    return LogFailure(call, call.pName, call.pEngine->SetOnHoldStatus(uValue == 1));
}

KroResult SetQHdev(const AudioOptionCall& call, bool bEnable) {
    return LogFailure(call, "HarbelOption_QHdevEnable", call.pEngine->SetQHdevEnable(bEnable));
}

float GetLevel(const AudioOptionCall& call) {
    float fLevel = kZubSilenceDb;
    call.pEngine->GetVoiceLevel(&fLevel);
    return fLevel;
}

KroResult CaptureResource(const AudioOptionCall& call, void*, uint32_t) {
    KRO_OPTION_INFO(call, ", not implement");
    return KRO_E_FAIL;
}

/// A getter of a switch that comes with a mode, which the host does not get.
template <ZubResult (Engine::*pGet)(bool*, int32_t*)>
constexpr auto AsksSwitch() {
    return AsksWith<bool>([](const AudioOptionCall& call, bool* pEnabled) {
        int32_t iMode = 0;
        return (*call.pEngine.*pGet)(pEnabled, &iMode);
    });
}

template <KroResult kResult>
constexpr auto Answers() {
    return Unchecked([](const AudioOptionCall&, void*, uint32_t) { return kResult; });
}

template <uint32_t... kModules>
constexpr auto DumpsGroup() {
    return Exactly<bool>(
        [](const AudioOptionCall& call, bool b) { return SwitchDumpGroup(*call.pEngine, {kModules...}, b); });
}

}  // namespace

KroResult CKroLocalAudioTrack::SetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) {
    OptionCall call{BeginOption("CKroLocalAudioTrack::SetOption", m_pEngine.LockOrExpired("SetOption"), pValue, uSize),
                    *this};
    if (!call.pEngine) {
        return KRO_E_FAIL;
    }
    const auto result = call.Apply({call.ProcessingSetters(), call.SendingSetters(), call.DumpSetters()}, eOption);
    return result ? *result : CKroAudioTrack::SetOption(eOption, pValue, uSize);
}

KroResult CKroLocalAudioTrack::GetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) {
    OptionCall call{BeginOption("CKroLocalAudioTrack::GetOption", m_pEngine.LockOrExpired("GetOption"), pValue, uSize),
                    *this};
    if (!call.pEngine) {
        return KRO_E_FAIL;
    }
    const auto result = call.Apply({call.ProcessingGetters(), call.SendingGetters()}, eOption);
    return result ? *result : CKroAudioTrack::GetOption(eOption, pValue, uSize);
}

std::optional<KroResult> CKroLocalAudioTrack::OptionCall::Apply(std::initializer_list<Table> tables,
                                                                KroTrackOption eOption) {
    for (const Table& rows : tables) {
        if (const auto result = ApplyAudioOption(rows, *this, eOption)) {
            return result;
        }
    }
    return std::nullopt;
}

CKroLocalAudioTrack::OptionCall::Table CKroLocalAudioTrack::OptionCall::ProcessingSetters() {
    static constexpr OptionRow<OptionCall> kRows[] = {
        {KRO_OPTION(KroTrackOption_EnableMuteDetection), Passes<bool, &Engine::SetMuteDetection>()},
        {KRO_OPTION(KroTrackOption_EnableAAGC), Exactly<bool>(Method<SetAnalogAgc>)},
        {KRO_OPTION(KroTrackOption_EnableEC), Passes<bool, &Engine::SetECStatus, kZubDefaultECMode>()},
        {KRO_OPTION(KroTrackOption_EnableNS), Passes<bool, &Engine::SetNSStatus, kZubDefaultNSMode>()},
        {KRO_OPTION(KroTrackOption_EnableBNR), Passes<bool, &Engine::SetBNRStatus>()},
        {KRO_OPTION(KroTrackOption_EnableBNRProfileMode), Passes<uint32_t, &Engine::SetBNRProfileMode>()},
        {KRO_OPTION(KroTrackOption_EnableDesktopST2_0), Passes<bool, &Engine::SetDesktopST2_0>(), kNeedsChannel},
        {KRO_OPTION(KroTrackOption_EnableAgcOptimalParams), Passes<bool, &Engine::SetAgcOptimalParams>(),
         kNeedsChannel},
        {KRO_OPTION(KroTrackOption_AGCOptimalParamData), Bytes(0, Method<SetAgcParameters>, SizeRule::kMinimum), kRaw},
        {KRO_OPTION(KroTrackOption_OnHoldStatus), Exactly<uint8_t>(Method<SetOnHold>)},
        {KRO_OPTION(KroTrackOption_ECType), Exactly<int32_t>(Method<SetECType>), kRaw},
        {KRO_OPTION(KroTrackOption_QHdev), Exactly<bool>(Method<SetQHdev>)},
        {KRO_OPTION(KroTrackOption_EnableAcousticProcessingForExternalCapture),
         Passes<bool, &Engine::SetAcousticProcessingForExternalCapture>()},
        {KRO_OPTION(KroTrackOption_Reserved104), Answers<KRO_E_NOTIMPL>(), kRaw},
        {KRO_OPTION(KroTrackOption_Reserved105), Answers<KRO_E_NOTIMPL>(), kRaw},
        {KRO_OPTION(KroTrackOption_GetVoiceLevel), Answers<KRO_E_NOTIMPL>(), kRaw},
        {KRO_OPTION(KroTrackOption_SetPlaybackStreamMode), Passes<uint32_t, &Engine::SetPlaybackStreamMode>()},
        {KRO_OPTION(KroTrackOption_CaptureAudioResouce), Unchecked(Method<CaptureResource>)},
        {KRO_OPTION(KroTrackOption_EXTERNAL_DIGITAL_MUTE), Passes<bool, &Engine::SetExternalDigitalMute>(), kRaw},
        {KRO_OPTION(KroTrackOption_EXTERNAL_DIGITAL_VOLUME),
         Passes<uint32_t, &Engine::SetExternalDigitalVolume, kZubExternalDigitalVolumeType>(), kRaw},
        {KRO_OPTION(KroTrackOption_LessEchoMode), Passes<bool, &Engine::SetLessEchoMode>()},
        // Log readers know this setter by its misspelt name.
        {KroTrackOption_DelayEstEx, "KroTrackOption_DelayEsstEx", Passes<bool, &Engine::SetDelayEstEx>()},
        {KRO_OPTION(KroTrackOption_MultiChannelPreprocess), Passes<bool, &Engine::SetMultiChannelPreprocess>()},
        {KRO_OPTION(KroTrackOption_JointNLP), Passes<bool, &Engine::SetJointNLP>()},
        {KRO_OPTION(KroTrackOption_VesnaAECOpt), Passes<bool, &Manager::SetVesnaAECOpt>(), kNeedsManager},
        {KRO_OPTION(KroTrackOption_DesktopVesnaAECOpt), Passes<bool, &Manager::SetDesktopVesnaAECOpt>(), kNeedsManager},
        {KRO_OPTION(KroTrackOption_StereoAEC), Passes<bool, &Manager::SetStereoAEC>(), kNeedsManager},
        {KRO_OPTION(KroTrackOption_EnableBNRTalkerMode), Passes<uint32_t, &Engine::SetBNRTalkerMode>()},
        {KRO_OPTION(KroTrackOption_UpdateBNRVersion), Passes<uint8_t, &Manager::UpdateBNRVersion, true>(),
         kRawOnManager},
        {KRO_OPTION(KroTrackOption_UpdateMoiblieSTVersion), Passes<bool, &Manager::UpdateMobileSTVersion>(),
         kRawOnManager},
    };
    return kRows;
}

CKroLocalAudioTrack::OptionCall::Table CKroLocalAudioTrack::OptionCall::ProcessingGetters() {
    static constexpr OptionRow<OptionCall> kRows[] = {
        {KRO_OPTION(KroTrackOption_EnableMuteDetection), Asks<bool, &Engine::GetMuteDetection>()},
        {KRO_OPTION(KroTrackOption_EnableAAGC),
         Asks<bool, &Engine::GetAGCStatus, ZubAGCKind_Analog, kZubDefaultAGCType>()},
        {KRO_OPTION(KroTrackOption_EnableEC), AsksSwitch<&Engine::GetECStatus>()},
        {KRO_OPTION(KroTrackOption_EnableNS), AsksSwitch<&Engine::GetNSStatus>(), kSizeFirst},
        {KRO_OPTION(KroTrackOption_EnableBNR), Asks<bool, &Engine::GetBNRStatus>(), kSizeFirst},
        {KRO_OPTION(KroTrackOption_EnableBNRProfileMode), Asks<uint32_t, &Engine::GetBNRProfileMode>(), kSizeFirst},
        {KRO_OPTION(KroTrackOption_EnableDesktopST2_0), Asks<bool, &Engine::GetDesktopST2_0>()},
        {KRO_OPTION(KroTrackOption_EnableAgcOptimalParams), Asks<bool, &Engine::GetAgcOptimalParams>()},
        {KRO_OPTION(KroTrackOption_ECType), Fills<int32_t>(Method<GetECType>), kRaw},
        {KRO_OPTION(KroTrackOption_EnableAcousticProcessingForExternalCapture),
         Asks<bool, &Engine::GetAcousticProcessingForExternalCapture>(), kSizeFirst},
        {KRO_OPTION(KroTrackOption_Reserved104), Answers<KRO_S_OK>()},
        {KRO_OPTION(KroTrackOption_Reserved105), Answers<KRO_S_OK>()},
        {KRO_OPTION(KroTrackOption_GetVoiceLevel), Yields<float>(Method<GetLevel>, SizeRule::kMinimum)},
        {KRO_OPTION(KroTrackOption_GetPlaybackStreamMode), Asks<uint32_t, &Engine::GetPlaybackStreamMode>()},
        {KRO_OPTION(KroTrackOption_CaptureAudioResouce), Unchecked(Method<CaptureResource>)},
        {KRO_OPTION(KroTrackOption_EXTERNAL_DIGITAL_VOLUME),
         AsksOr<kZubMaxVolume, &Engine::GetExternalDigitalVolume, kZubExternalDigitalVolumeType>(), kRaw},
        {KRO_OPTION(KroTrackOption_LessEchoMode), Asks<bool, &Engine::GetLessEchoMode>()},
        {KRO_OPTION(KroTrackOption_DelayEstEx), Asks<bool, &Engine::GetDelayEstEx>()},
        {KRO_OPTION(KroTrackOption_MultiChannelPreprocess), AsksOr<false, &Engine::GetMultiChannelPreprocess>(), kRaw},
        {KRO_OPTION(KroTrackOption_VesnaAECOpt), AsksOr<false, &Manager::GetVesnaAECOpt>(), kRawOnManager},
        {KRO_OPTION(KroTrackOption_DesktopVesnaAECOpt), AsksOr<false, &Manager::GetDesktopVesnaAECOpt>(),
         kRawOnManager},
        {KRO_OPTION(KroTrackOption_StereoAEC), AsksOr<false, &Manager::GetStereoAEC>(), kRawOnManager},
        {KRO_OPTION(KroTrackOption_EnableBNRTalkerMode), Asks<uint32_t, &Engine::GetBNRTalkerMode>(), kSizeFirst},
        {KRO_OPTION(KroTrackOption_GetCaptureDAGC_Statistics),
         Bytes(sizeof(KroAudioDAGCStatistics),
               [](OptionCall& call, void* pOut, uint32_t uLength) {
                   return call.pEngine->GetDAGCStatistics(ZubFlow_Capture, pOut, uLength);
               }),
         kRaw},
        {KRO_OPTION(KroTrackOption_UpdateBNRVersion), AsksOr<uint8_t{0}, &Manager::GetBNRVersion, true>(),
         kRawOnManager},
        {KRO_OPTION(KroTrackOption_UpdateMoiblieSTVersion), AsksOr<false, &Manager::GetMobileSTVersion>(),
         kRawOnManager},
    };
    return kRows;
}

CKroLocalAudioTrack::OptionCall::Table CKroLocalAudioTrack::OptionCall::DumpSetters() {
    static constexpr auto kAll = [](OptionCall& call, uint8_t uEnable) {
        KRO_OPTION_INFO(call, " , value is:" << uEnable);
        return call.track.m_dumps.SetAll(*call.pEngine, uEnable != 0);
    };
    // Hosts rely on this one to lift the time limit of the dump of all modules too.
    static constexpr auto kMultiTrack = [](OptionCall& call, uint8_t uEnable) {
        call.track.m_dumps.SetForever(uEnable != 0);
        KRO_OPTION_INFO(call, " , m_bDumpForever value is:" << uEnable);
        return SwitchDumpGroup(*call.pEngine, {ZubDumpModule_MultiTrack}, uEnable != 0);
    };
    static constexpr auto kLongTerm = [](OptionCall& call, uint32_t uModules) {
        return call.track.m_dumps.SetLongTerm(*call.pEngine, uModules);
    };
    static constexpr auto kKey = [](OptionCall& call, int32_t iDurationMs) {
        return call.track.m_dumps.SetKey(*call.pEngine, iDurationMs);
    };
    static constexpr auto kEngineOption = [](OptionCall&, void* pBytes, uint32_t uLength) {
        return SetAudioEngineOption(ZubProcessOption_TrackValue, pBytes, uLength);
    };
    static constexpr OptionRow<OptionCall> kRows[] = {
        {KRO_OPTION(KroTrackOption_DE_EnableAll_Dumpfile), Exactly<uint8_t>(kAll)},
        {KRO_OPTION(KroTrackOption_DE_EnableCapture_Dumpfile), DumpsGroup<ZubDumpModule_Capture>()},
        {KRO_OPTION(KroTrackOption_DE_EnableAEC_Dumpfile), DumpsGroup<ZubDumpModule_AEC>()},
        {KRO_OPTION(KroTrackOption_DE_EnableMultiTrack_Dumpfile), Exactly<uint8_t>(kMultiTrack)},
        {KRO_OPTION(KroTrackOption_DE_EnableCaptureDAGC_Dumpfile), DumpsGroup<ZubDumpModule_CaptureDAGC>()},
        {KRO_OPTION(KroTrackOption_DE_EnableEncoder_Dumpfile), DumpsGroup<ZubDumpModule_Encoder>()},
        {KRO_OPTION(KroTrackOption_DE_EnablePlaybackMix_Dumpfile),
         DumpsGroup<ZubDumpModule_MultiTrack, ZubDumpModule_PlaybackMix>()},
        {KRO_OPTION(KroTrackOption_DE_EnablePlaybackDAGC_Dumpfile), DumpsGroup<ZubDumpModule_PlaybackDAGC>()},
        {KRO_OPTION(KroTrackOption_LongTermModuleDump), Exactly<uint32_t>(kLongTerm), kRaw},
        {KRO_OPTION(KroTrackOption_AudioEngineOption), Bytes(0, kEngineOption, SizeRule::kMinimum), kRaw},
        {KRO_OPTION(KroTrackOption_EnableKey_Dumpfile), Exactly<int32_t>(kKey)},
        {KRO_OPTION(KroTrackOption_CaptureRawData), Passes<bool, &Engine::SetCaptureRawData>()},
    };
    return kRows;
}

}  // namespace kro
