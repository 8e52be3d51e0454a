// The life of a remote video track and of its listen channel, its codec and its events.
#include "video_receive/KroRemoteVideoTrack.h"

#include "track/KroDescriptorCodec.h"
#include "track/KroTrackOptionTable.h"

namespace kro {
namespace {

constexpr CodecDescriptor kDefaultCodec = MakeCodecDescriptor(KroCodecType_SVC, "H264-SVC", 97);
/// The engine's remote-video value with which a listen channel gets a thread of its own; any other shares one.
constexpr uint32_t kOwnThreadType = 0;

}  // namespace

CKroRemoteVideoTrack::CKroRemoteVideoTrack(bool bScreenShare)
    : CKroObject("IKroRemoteVideoTrack", KroTrackRole_Remote), m_bScreenShare(bScreenShare) {
    KRO_DETAIL_THIS("CKroRemoteVideoTrack::CKroRemoteVideoTrack begin");
    KRO_INFO_THIS("CKroRemoteVideoTrack::CKroRemoteVideoTrack end");
}

CKroRemoteVideoTrack::~CKroRemoteVideoTrack() {
    KRO_DETAIL_CID("CKroRemoteVideoTrack::~CKroRemoteVideoTrack begin");
    CKroRemoteVideoTrack::Uninit();
    KRO_INFO_CID("CKroRemoteVideoTrack::~CKroRemoteVideoTrack end");
}

KroResult CKroRemoteVideoTrack::QueryInterface(const _tagUUID& iid, void** ppInterface) {
    return ppInterface ? CKroObject::QueryInterface(iid, ppInterface) : KRO_E_INVALIDARG;
}

KroResult CKroRemoteVideoTrack::EnterErrorState(KroResult result) {
    m_eState = KroTrackState_Error;
    return result;
}

KroResult CKroRemoteVideoTrack::Checked(const char* pOperation, const char* pCall, KroResult result) const {
    if (result != KRO_S_OK) {
        KRO_ERROR_CID(pOperation << ", " << pCall << " return " << result);
    }
    return result;
}

KroResult CKroRemoteVideoTrack::Init(uint32_t eType, uint32_t uCallId) {
    constexpr const char* kOperation = "CKroRemoteVideoTrack::Init";
    m_eType = eType;
    m_uCallId = uCallId;
    KRO_DETAIL_CID("CKroRemoteVideoTrack::Init begin, m_eState = " << m_eState);
    SetCallId(uCallId);

    KroResult result =
        m_pObserverManager ? HoldNewCodec(kOperation, kDefaultCodec) : NullPointer(kOperation, "m_pObserverManager");
    if (result == KRO_S_OK) {
        result = CreateEngine();
    }
    if (result == KRO_S_OK) {
        result = Checked(kOperation, "CreateChannel(stVideoCodecInfo.eCodecType,m_eType)",
                         CreateChannel(kDefaultCodec.eCodecType, m_eType));
    }
    if (result != KRO_S_OK) {
        return EnterErrorState(result);
    }
    m_eState = KroTrackState_Ready;
    KRO_INFO_CID("CKroRemoteVideoTrack::Init end, m_eState = " << m_eState << ",[CheckPoint]" << Tag());
    return KRO_S_OK;
}

KroResult CKroRemoteVideoTrack::HoldNewCodec(const char* pOperation, const CodecDescriptor& descriptor) {
    const RefPtr<IKroMediaCodec> pCodec = MakeRef<CKroVideoCodec>(descriptor);
    m_pCodec.Store(pCodec);
    return pCodec ? KRO_S_OK : EnterErrorState(NullPointer(pOperation, "m_pCodec"));
}

KroResult CKroRemoteVideoTrack::CreateEngine() {
    constexpr const char* kOperation = "CKroRemoteVideoTrack::Init";
    const KroResult result = Checked(kOperation, "tolan::TolanDaxCreateEngine(&m_pEngine)",
                                     tolan::TolanDaxCreateEngine(m_pEngine.Receive()));
    return result != KRO_S_OK || m_pEngine ? result : NullPointer(kOperation, "m_pEngine");
}

KroResult CKroRemoteVideoTrack::CreateChannel(KroCodecType eCodecType, uint32_t eType) {
    constexpr const char* kOperation = "CKroRemoteVideoTrack::CreateChannel";
    if (!m_pEngine) {
        return NullPointer(kOperation, "m_pEngine");
    }
    if (ListenChannel()) {
        KRO_WARNING_CID("CKroRemoteVideoTrack::CreateChannel, m_pVideoListenChannel exists");
        return KRO_S_OK;
    }
    const auto eThreadMode = eType == kOwnThreadType ? tolan::ListenThreadMode_Own : tolan::ListenThreadMode_Shared;
    tolan::IDaxVideoListenChannel* pChannel = nullptr;
    const KroResult result = m_pEngine->CreateVideoListenChannel(
        Label(), eThreadMode, KroI420, MapCodecTypeToEngine(eCodecType), tolan::DAX_REALTIME_APP, nullptr, &pChannel);
    if (Checked(kOperation, "m_pEngine->CreateVideoListenChannel", result) != KRO_S_OK) {
        return result;
    }
    if (!pChannel) {
        return NoListenChannel(kOperation);
    }

    // Published first: a sync controller that arrives now then either finds the channel or is found below.
    m_pVideoListenChannel.Store(pChannel);
    CKroRemoteVideoTrack::UpdateIdentityToInstances();
    pChannel->SetNotifySink(this);
    if (m_sync.Controller()) {
        pChannel->SetSyncListenController(this, 0);
    }
    if (const RefPtr<nasp::IRTPChannel> pRTPChannel = RTPChannel()) {
        pChannel->SetRTPChannel(pRTPChannel.Get());
    }
    return KRO_S_OK;
}

void CKroRemoteVideoTrack::DeleteChannel() {
    if (const ListenChannelPtr pChannel = m_pVideoListenChannel.Exchange(nullptr)) {
        m_pEngine->DeleteVideoListenChannel(pChannel->GetChannelId());
    }
}

KroResult CKroRemoteVideoTrack::SetRTPChannel(nasp::IRTPChannel* pChannel) {
    constexpr const char* kOperation = "CKroRemoteVideoTrack::SetRTPChannel";
    CKroVideoTrack::SetRTPChannel(pChannel);
    const ListenChannelPtr pListener = ListenChannel();
    if (!pListener) {
        return NoListenChannel(kOperation);
    }
    return Checked(kOperation, "m_pVideoListenChannel->SetRTPChannel(pRTPChannel)", pListener->SetRTPChannel(pChannel));
}

KroResult CKroRemoteVideoTrack::InitKroConfig(uint32_t uCallId, KroSessionType eSessionType, int32_t iDirection) {
    KRO_INFO_THIS("kro::CKroRemoteVideoTrack::InitKroConfig, callId=" << uCallId << ", sessionType=" << eSessionType
                                                                      << ", dir=" << iDirection);
    if (KroFailed(BindConfig(uCallId, eSessionType))) {
        return KRO_E_FAIL;
    }
    const auto eDirection = static_cast<uint32_t>(iDirection);
    if (m_pEngine) {
        m_pEngine->InitKroConfig(uCallId, eSessionType, eDirection);
    }
    if (const ListenChannelPtr pChannel = ListenChannel()) {
        pChannel->InitKroConfig(uCallId, eSessionType, eDirection);
    }
    return KRO_S_OK;
}

KroResult CKroRemoteVideoTrack::UpdateIdentityToInstances() {
    const ListenChannelPtr pChannel = ListenChannel();
    uint64_t uIdentity = Identity().Pack();
    return pChannel ? pChannel->SetParams(tolan::DAX_IDENTITY, 0, &uIdentity, sizeof(uIdentity)) : KRO_S_OK;
}

KroResult CKroRemoteVideoTrack::Start(bool) {
    KRO_DETAIL_CID("CKroRemoteVideoTrack::Start begin, m_eState = " << m_eState);
    if (m_eState == KroTrackState_Live) {
        KRO_INFO_CID("CKroRemoteVideoTrack::Start, already live");
        return KRO_S_OK;
    }
    const ListenChannelPtr pChannel = ListenChannel();
    if (!pChannel) {
        return EnterErrorState(NoListenChannel("CKroRemoteVideoTrack::Start"));
    }
    const uint32_t uHardwareDecoders = m_uHWDecoderSupports;
    pChannel->SetOption(tolan::ListenChannelOption_HardwareDecoderSupports, &uHardwareDecoders);
    appendAllRenders();
    pChannel->Start();
    m_eState = KroTrackState_Live;
    KRO_INFO_CID("[CheckPoint]" << Tag() << "CKroRemoteVideoTrack::Start end, m_eState = " << m_eState);
    return KRO_S_OK;
}

KroResult CKroRemoteVideoTrack::Stop() {
    KRO_DETAIL_CID("CKroRemoteVideoTrack::Stop begin, m_eState = " << m_eState);
    if (m_eState == KroTrackState_Ready) {
        KRO_INFO_CID("CKroRemoteVideoTrack::Stop, already Stopped");
        return KRO_S_OK;
    }
    const ListenChannelPtr pChannel = ListenChannel();
    if (!pChannel) {
        return EnterErrorState(NoListenChannel("CKroRemoteVideoTrack::Stop"));
    }
    pChannel->Stop();
    removeAllRenders();
    stopAllRenders();
    m_eState = KroTrackState_Ready;
    KRO_INFO_CID("[CheckPoint]" << Tag() << "CKroRemoteVideoTrack::Stop end, m_eState = " << m_eState);
    return KRO_S_OK;
}

KroResult CKroRemoteVideoTrack::Uninit() {
    KRO_DETAIL_CID("CKroRemoteVideoTrack::Uninit begin, m_eState = " << m_eState);
    if (m_pEngine) {
        DeleteChannel();
        m_pEngine.Reset();
        m_pCodec.Store(nullptr);
        KRO_INFO_CID("CKroRemoteVideoTrack::Uninit, release m_pEngine");
    }
    RemoveObserverGroup<IKroVideoRenderObserver>();
    RemoveObserverGroup<IKroRemoteVideoTrackObserver>();
    RemoveObserverGroup<IKroOcrOutputTrackObserver>();
    m_sync.SetController(nullptr);
    m_eState = KroTrackState_Stopped;
    m_bEnableExternalDecoder = 0;
    KRO_INFO_CID("CKroRemoteVideoTrack::Uninit end, m_eState = " << m_eState);
    return KRO_S_OK;
}

KroResult CKroRemoteVideoTrack::SetCodec(IKroMediaCodec* pCodec) {
    constexpr const char* kOperation = "CKroRemoteVideoTrack::SetCodec";
    if (!pCodec) {
        return NullArgument(kOperation, "pCodec");
    }
    if (m_eState == KroTrackState_Live) {
        KRO_ERROR_CID(kOperation << ", Not expected track state, m_eState: " << m_eState
                                 << ", not expected: " << KroTrackState_Live);
        return KRO_E_FAIL;
    }
    if (!m_pEngine) {
        return NullPointer(kOperation, "m_pEngine");
    }
    if (m_pCodec.Load() == pCodec && ListenChannel()) {
        KRO_WARNING_CID("CKroRemoteVideoTrack::SetCodec, pCodec had set");
        return KRO_S_OK;
    }
    DeleteChannel();
    KroCodecType eCodecType = KroCodecType_Unknown;
    pCodec->GetCodecType(&eCodecType);
    const KroResult result =
        Checked(kOperation, "CreateChannel(codecType,m_eType)", CreateChannel(eCodecType, m_eType));
    if (result == KRO_S_OK) {
        m_pCodec.Store(pCodec);
    }
    return result;
}

KroResult CKroRemoteVideoTrack::GetCodec(IKroMediaCodec** ppCodec) {
    return ppCodec ? CKroVideoTrack::GetCodec(ppCodec) : NullArgument("CKroRemoteVideoTrack::GetCodec", "ppCodec");
}

KroResult CKroRemoteVideoTrack::SendEvent(KroTrackEvent eEvent, void* pValue, uint32_t uSize) {
    using Self = CKroRemoteVideoTrack;
    static constexpr OptionRow<Self> kRows[] = {
        // Hosts pass other sizes with this event, and have never been told of a failure.
        {KRO_OPTION(KroTrackEvent_RenderingType), Unchecked([](Self& track, void* pParam, uint32_t) {
             track.SendVideoEvent(KroTrackEvent_RenderingType, pParam, sizeof(KroRenderingTypeParam));
         })},
        {KroTrackEvent_ListenChannelEnable, "bEnable", Exactly<uint8_t>([](Self& track, uint8_t bEnable) {
             if (const ListenChannelPtr pChannel = track.ListenChannel()) {
                 pChannel->SendEvent(bEnable);
             }
         })},
    };
    const OptionLog log{"CKroRemoteVideoTrack::SendEvent", this, kRefuseWithRequiredSize};
    const auto result = ApplyTrackOption(kRows, *this, log, eEvent, pValue, uSize);
    return result ? *result : CKroVideoTrack::SendEvent(eEvent, pValue, uSize);
}

}  // namespace kro
