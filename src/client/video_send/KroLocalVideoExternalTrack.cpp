#include "video_send/KroLocalVideoExternalTrack.h"

#include "track/KroTrackOptionTable.h"

namespace kro {
namespace {

constexpr CodecDescriptor kDefaultCodec = MakeCodecDescriptor(KroCodecType_SVC, "H264-SVC", 97);
constexpr EncoderLayer kDefaultLayers[] = {
    {160, 90, 6.0F, 64'000}, {320, 180, 12.0F, 330'000}, {640, 360, 30.0F, 600'000}, {1280, 720, 30.0F, 1'440'000}};
constexpr EncoderLayer kFourByThreeLayers[] = {
    {160, 120, 24.0F, 64'000}, {320, 240, 24.0F, 330'000}, {640, 480, 24.0F, 600'000}};

}  // namespace

CKroLocalVideoExternalTrack::CKroLocalVideoExternalTrack()
    : CKroObject("IKroLocalVideoExternalTrack", kExternalEncoder) {
    m_eState = KroTrackState_Constructed;
}

CKroLocalVideoExternalTrack::~CKroLocalVideoExternalTrack() {
    UnsubscribeAll();
    KRO_DETAIL_CID("CKroLocalVideoExternalTrack::~CKroLocalVideoExternalTrack begin");
    Uninit();
    KRO_INFO_CID("CKroLocalVideoExternalTrack::~CKroLocalVideoExternalTrack end");
}

KroResult CKroLocalVideoExternalTrack::Init(uint32_t eType) {
    const TrackOperation init = Operation("Init");
    KRO_DETAIL_CID(init << ", begin with eType = " << eType);
    m_eState = KroTrackState_Init;
    if (!m_pObserverManager) {
        return FailTrack(Missing(init, "m_pObserverManager"));
    }
    m_bHasInputter = true;
    m_eSourceType = static_cast<KroVideoSourceType>(eType);

    KroResult result = CreateCodec(init, kDefaultCodec);
    result = result == KRO_S_OK ? CreateSourceChannel(init) : result;
    result = result == KRO_S_OK && eType == Kro_SourceType_ExternalCamera ? InitProcessing() : result;
    if (result != KRO_S_OK) {
        return result;
    }
    PrepareSourceChannel(kDefaultCodec.eCodecType);
    ApplyLayers(tolan::EngineCodec_H264Svc, kDefaultLayers);
    m_eState = KroTrackState_Ready;
    KRO_INFO_CID(init << ", end");
    return KRO_S_OK;
}

KroResult CKroLocalVideoExternalTrack::InitProcessing() {
    const KroResult result = CreateCameraProcessing(Operation("Init"), this);
    if (result == KRO_S_OK) {
        ConfigureProcessing({}, KroI420);
        SetProcessingOption(tolan::DAX_PROCESSING_OPTION_LANDSCAPE_FORCE, m_bLandscapeForce.load());
        AddToOutput(m_pVideoProcessor.Load().Get(), SourceChannel().Get());
    }
    return result;
}

void CKroLocalVideoExternalTrack::ConfigureProcessing(const tolan::VideoFormat& input, KroVideoRawType eOutputType) {
    if (const auto pProcessor = m_pVideoProcessor.Load()) {
        tolan::ProcessingConfig config = ProcessingConfigFor(input, eOutputType);
        config.output.iWidth *= m_bEnable3DCapture ? 2 : 1;
        pProcessor->Configure(&config);
    }
}

KroResult CKroLocalVideoExternalTrack::Start(bool) {
    KRO_DETAIL_THIS("CKroLocalVideoExternalTrack::Start begin, m_eState="
                    << m_eState << ",m_bEnableHardwareAccelerator=" << m_bEnableHardwareAccelerator);
    if (m_eState == KroTrackState_Live) {
        KRO_INFO_THIS("CKroLocalVideoExternalTrack::Start, already live");
        return KRO_S_OK;
    }
    if (m_eState != KroTrackState_Ready) {
        KRO_ERROR_THIS("CKroLocalVideoExternalTrack::Start, not ready");
        return KRO_E_FAIL;
    }
    // Frames that are encoded already need no encoder, so the start goes on without one.
    if (const auto pChannel = SourceChannel(); m_bSendingData && pChannel && pChannel->StartSend() != KRO_S_OK) {
        KRO_ERROR_THIS("CKroLocalVideoExternalTrack::Start, video source channel start send fail");
    }
    appendAllRenders();
    m_eState = KroTrackState_Live;
    KRO_INFO_THIS("CKroLocalVideoExternalTrack::Start end");
    return KRO_S_OK;
}

KroResult CKroLocalVideoExternalTrack::Stop() {
    KRO_DETAIL_THIS("CKroLocalVideoExternalTrack::Stop begin");
    StopSending();
    removeAllRenders();
    stopAllRenders();
    ClearEncoderStatistics();
    m_eState = KroTrackState_Ready;
    KRO_INFO_THIS("CKroLocalVideoExternalTrack::Stop end");
    return KRO_S_OK;
}

KroResult CKroLocalVideoExternalTrack::Uninit() {
    KRO_INFO_THIS("CKroLocalVideoExternalTrack::Uninit, begin");
    Stop();
    releaseAllRenders();
    const auto pChannel = SourceChannel();
    if (const auto pProcessor = m_pVideoProcessor.Load(); pProcessor && pChannel) {
        const void* pProvider = RemoveFromOutput(pProcessor.Get(), pChannel.Get());
        KRO_INFO_THIS("CKroLocalVideoExternalTrack::UnInit,pProvider=" << pProvider
                                                                       << ", m_pVideoProcessor=" << pProcessor);
        pProcessor->SetNotifySink(nullptr);
    }
    UnInitEngineAndSourceChannel("Uninit");
    m_zindleEntity.Reset();
    m_bHasInputter = false;
    RemoveObserverGroup<IKroMediaCaptureObserver>();
    RemoveObserverGroup<IKroLocalVideoTrackObserver>();
    KRO_INFO_THIS("CKroLocalVideoExternalTrack::Uninit, end");
    return KRO_S_OK;
}

KroResult CKroLocalVideoExternalTrack::InitKroConfig(uint32_t uCallId, KroSessionType eSessionType,
                                                     int32_t iDirection) {
    const KroResult result = CKroEncodingVideoTrack::InitKroConfig(uCallId, eSessionType, iDirection);
    if (result == KRO_S_OK && eSessionType == KroSessionType_Video) {
        SubscribeConfig("Enable3DCaptureMode",
                        [this](const kroStore::KroConfigEvent& event) { VIDEO_CONFIG_Enable3DCaptureMode(event); });
    }
    return result;
}

void CKroLocalVideoExternalTrack::VIDEO_CONFIG_Enable3DCaptureMode(const kroStore::KroConfigEvent& event) {
    const auto iMethod = static_cast<int32_t>(event.value.ToUInt32());
    const bool bEnable = iMethod != 0;
    if (m_bEnable3DCapture.exchange(bEnable) != bEnable) {
        const tolan::VideoFormat fed = m_stInputFormat.Load();
        tolan::VideoFormat input{fed.eRawType, fed.iWidth, fed.iHeight, fed.fFrameRate};
        if (bEnable) {
            (input.iWidth >= input.iHeight ? input.iWidth : input.iHeight) *= 2;
        }
        const KroVideoRawType eHardwareType = m_portrait.IsAdded() ? KroBGRA32 : KroNV12;
        ConfigureProcessing(input, m_bEnableHardwareAccelerator ? eHardwareType : KroI420);
    }
    KRO_INFO_CID("CKroLocalVideoExternalTrack::VIDEO_CONFIG_Enable3DCaptureMode m_bEnable3DCapture ="
                 << bEnable << ", Kro3DCaptureMethod = " << iMethod);
}

KroResult CKroLocalVideoExternalTrack::SetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) {
    using Self = CKroLocalVideoExternalTrack;
    static constexpr OptionRow<Self> kRows[] = {
        {KRO_OPTION(KroTrackOption_IsActiveLocalVideoExternalTrack), Exactly<bool>([](Self& self, bool bActive) {
             self.m_bIsActiveLocalVideoExternalTrack = bActive;
             KRO_INFO("CKroLocalVideoExternalTrack::SetOption KroTrackOption_IsActiveLocalVideoExternalTrack="
                      << bActive << self.TraceThis());
         })},
    };
    const OptionLog log{"CKroLocalVideoExternalTrack::SetOption", this, kRefuseWithRequiredSize};
    const auto result = ApplyTrackOption(kRows, *this, log, eOption, pValue, uSize);
    return result ? *result : CKroEncodingVideoTrack::SetOption(eOption, pValue, uSize);
}

KroResult CKroLocalVideoExternalTrack::GetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) {
    using Self = CKroLocalVideoExternalTrack;
    static constexpr OptionRow<Self> kInactiveRows[] = {
        {KRO_OPTION(KroTrackOption_Bandwidth), Fills<KroTrackBandwidth>([](Self&, KroTrackBandwidth& bandwidth) {
             bandwidth.uMaxBandwidth = 0;
             bandwidth.uMinBandwidth = 0;
         })},
    };
    const OptionLog log{"CKroLocalVideoExternalTrack::GetOption", this, kRefuseWithRequiredSize};
    const auto result = m_bIsActiveLocalVideoExternalTrack
                            ? std::nullopt
                            : ApplyTrackOption(kInactiveRows, *this, log, eOption, pValue, uSize);
    return result ? *result : CKroEncodingVideoTrack::GetOption(eOption, pValue, uSize);
}

KroResult CKroLocalVideoExternalTrack::GetStatistics(KroVideoStatistics* pStatistics, bool) {
    return ReadEntityStatistics(pStatistics);
}

KroResult CKroLocalVideoExternalTrack::CreateZindleEntity() {
    return AcquireStatisticsEntity(
        KroMediaType_MainVideo, {"CKroLocalVideoExternalTrack::createZindleEntity", "CKroLocalVideoExternalTrack::Init",
                                 "CKroLocalVideoExternalTrack::Init"});
}

KroResult CKroLocalVideoExternalTrack::AddEffect(IKroVideoEffect* pEffect) {
    const auto eType = ReadEffectType(*this, "CKroLocalVideoExternalTrack::AddEffect", pEffect);
    if (eType == KroVideoEffect_Portrait) {
        m_portrait.Add(*pEffect, m_pVideoProcessor.Load().Get());
    }
    return eType ? KRO_S_OK : KRO_E_INVALIDARG;
}

KroResult CKroLocalVideoExternalTrack::RemoveEffect(IKroVideoEffect* pEffect) {
    const auto eType = ReadEffectType(*this, "CKroLocalVideoExternalTrack::RemoveEffect", pEffect);
    if (eType == KroVideoEffect_Portrait) {
        m_portrait.Remove(*pEffect, m_pVideoProcessor.Load().Get());
    }
    return eType ? KRO_S_OK : KRO_E_INVALIDARG;
}

KroResult CKroLocalVideoExternalTrack::GetExternalInputter(IKroExternalInputter** ppInputter) {
    if (!ppInputter) {
        KRO_ERROR_THIS(
            "CKroLocalVideoExternalTrack::GetExternalInputter, Invalid arguments, ppInputter = " << ppInputter);
        return KRO_E_INVALIDARG;
    }
    *ppInputter = RefPtr<IKroExternalInputter>(m_bHasInputter ? this : nullptr).Detach();
    KRO_INFO_THIS("CKroLocalVideoExternalTrack::GetExternalInputter, pInputter = " << *ppInputter);
    return KRO_S_OK;
}

KroResult CKroLocalVideoExternalTrack::ApplyFourByThreeLayers() {
    const EncoderLayer& top = *std::rbegin(kFourByThreeLayers);
    tolan::SourceInfo source{Kro_SourceType_FixedSize, top.uWidth, top.uHeight, top.fFrameRate};
    SetChannelParam(BlockSetting(tolan::DAX_SOURCE_INFO, source));
    ApplyLayers(tolan::EngineCodec_H264Svc, kFourByThreeLayers);
    return KRO_S_OK;
}

KroResult CKroLocalVideoExternalTrack::SetResolutionInfo(const KroVideoResolutionInfo* pInfo) {
    if (!pInfo) {
        return NullArgument("CKroLocalVideoExternalTrack::SetResolutionInfo", "pInfo");
    }
    tolan::SourceInfo source{static_cast<uint32_t>(pInfo->nType), pInfo->uWidth, pInfo->uHeight, pInfo->fFrameRate};
    if (source.eSourceType != Kro_SourceType_FixedSize && source.eSourceType != Kro_SourceType_FixedSizeShare) {
        KRO_ERROR_THIS(
            "CKroLocalVideoExternalTrack::SetResolutionInfo, invalid source type, pInfo->nType=" << pInfo->nType);
        return KRO_S_FALSE;
    }
    if (!SourceChannel()) {
        return MissingChannel(Operation("SetResolutionInfo"));
    }
    SetChannelParam(BlockSetting(tolan::DAX_SOURCE_INFO, source));
    return KRO_S_OK;
}

}  // namespace kro
