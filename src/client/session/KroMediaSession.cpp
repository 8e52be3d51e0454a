// The life of a session.
#include "session/KroMediaSession.h"

#include "core/KroOutValue.h"
#include "core/KroPackageAllocatorRegistry.h"

namespace kro {
namespace {

constexpr uint32_t kRTPLibraryFeatureToggle = 126;
constexpr uint32_t kPackageAlignment = 0;
constexpr char kDefaultQosLabel[] = "KroSessionPeer";

}  // namespace

CKroMediaSession::CKroMediaSession(KroSessionType eSessionType, uint32_t uCallId)
    : KroConfigHelper(uCallId), m_eSessionType(eSessionType), m_traits(SessionTraits::Of(eSessionType)) {
    // Unlike a host's label, the default one counts its terminator.
    QosSettings qos{{}, std::string(kDefaultQosLabel, sizeof(kDefaultQosLabel))};
    qos.params.pFilter = this;
    qos.params.primaryPriority = m_traits.nQosPriority;
    qos.params.bNonAudio = !m_traits.IsAudio();
    qos.params.eMode = KroQosMode_Both;
    qos.params.eSessionType = m_traits.eLibraryType;
    m_qos.Store(std::move(qos));
    InitKroConfig(uCallId, eSessionType);
}

CKroMediaSession::~CKroMediaSession() {
    Uninit();
}

KroResult CKroMediaSession::InitKroConfig(uint32_t callId, KroSessionType sessionType) {
    KRO_INFO_THIS("kro::CKroMediaSession::InitKroConfig" << KRO_PAIR(callId) << KRO_PAIR(sessionType));
    return Mapped(KroConfigHelper::InitKroConfig(callId, sessionType));
}

KroResult CKroMediaSession::GetSessionType(KroSessionType* peSessionType) {
    return WriteOut(peSessionType, m_eSessionType);
}

template <typename IObserver>
bool CKroMediaSession::InitObserverGroup(const char* pInterface) {
    if (AddObserverGroup<IObserver>() != KRO_S_OK) {
        KRO_ERROR_THIS("CKroMediaSession::Init, add supported observer ID KROIID_" << pInterface << " fail.");
        return false;
    }
    return true;
}

KroResult CKroMediaSession::Init() {
    KRO_DETAIL_THIS(KRO_SESSION("Init, begin"));
    if (!InitObserverGroup<IKroMediaMessageTransmitterObserver>("IKroMediaMessageTransmitterObserver") ||
        !InitObserverGroup<IKroSimulcastRequestObserver>("IKroSimulcastRequestObserver") ||
        !InitObserverGroup<IKroSimulcastResponseObserver>("IKroSimulcastResponseObserver")) {
        return KRO_E_FAIL;
    }
    auto& registry = CKroPackageAllocatorRegistry::Instance();
    if (registry.GetAllocator(kPackageAlignment, m_pPackageAllocator.Receive()) != KRO_S_OK || !m_pPackageAllocator) {
        KRO_ERROR_THIS("CKroMediaSession::Init, create package allocator fail.");
        return KRO_E_FAIL;
    }
    if (!InitClient()) {
        return KRO_E_FAIL;
    }
    KRO_INFO_THIS(KRO_SESSION("Init, end"));
    return KRO_S_OK;
}

bool CKroMediaSession::InitClient() {
    const nasp::NASPSessionParams params{m_traits.eLibraryType, m_bRTCPEnabled, {}, this};
    m_pRTPSessionClient = nasp::NASPCreateRTPSessionClient(params, GetFeatureToggle(kRTPLibraryFeatureToggle).ToBool());
    if (!m_pRTPSessionClient) {
        KRO_ERROR_THIS(KRO_SESSION("Init, create RTP session client fail") << ", bRTCPEnabled = " << m_bRTCPEnabled);
        return false;
    }
    KRO_INFO_THIS(KRO_SESSION("Init, create RTP session client success") << ", bRTCPEnabled = " << m_bRTCPEnabled);

    Client& client = *m_pRTPSessionClient;
    client.SetPackageAllocator(m_pPackageAllocator.Get());
    client.SetSink(this);
    client.SetSendingFilterSink(this);
    client.RegisterSessionConfigObserver(this);
    client.SetSimulcastRequestCallback(this);
    client.SetSimulcastResponseCallback(this);
    client.SetPacketizationMode(m_ePacketizationMode);
    return true;
}

void CKroMediaSession::Uninit() {
    KRO_INFO_THIS(KRO_SESSION("Uninit, begin"));
    m_pSendPacketQuerier.reset();
    m_pRecvPacketQuerier.reset();
    RemoveObserverGroup<IKroMediaMessageTransmitterObserver>();
    RemoveObserverGroup<IKroSimulcastRequestObserver>();
    RemoveObserverGroup<IKroSimulcastResponseObserver>();
    m_pPackageAllocator.Reset();

    // Taking a channel away waits for the track's sending thread, which may be in a sink that wants the lock.
    std::unique_lock lock(m_lockTracks);
    Tracks tracks = m_listTracks;
    lock.unlock();
    for (const auto& pTrack : tracks) {
        TakeChannel(*pTrack);
    }
    UninitClient();

    lock.lock();
    m_listLocalTracks.clear();
    m_listTracks.clear();
    lock.unlock();
    tracks.clear();
    KRO_INFO_THIS(KRO_SESSION("Uninit, end"));
}

void CKroMediaSession::UninitClient() {
    if (!m_pRTPSessionClient) {
        return;
    }
    Client& client = *m_pRTPSessionClient;
    client.DisableQoS();
    client.SetSimulcastResponseCallback(nullptr);
    client.SetSimulcastRequestCallback(nullptr);
    client.UnregisterSessionConfigObserver(this);
    client.SetSendingFilterSink(nullptr);
    client.SetSink(nullptr);
    client.SetTransport(nullptr);
    m_pRTPSessionClient.Reset();
}

KroResult CKroMediaSession::Refuse(NoClient noClient) const {
    if (noClient.pText) {
        KRO_ERROR_THIS("CKroMediaSession::" << noClient.pText);
    }
    return noClient.result;
}

KroResult CKroMediaSession::Report(KroResult answer, const char* pOperation, KroTraceLevel eSuccessLevel) const {
    const bool bSuccess = answer == KRO_S_OK;
    KRO_TRACE(bSuccess ? eSuccessLevel : KroTraceLevel_Error,
              "CKroMediaSession::" << pOperation << (bSuccess ? " success" : " fail")
                                   << ", m_eSessionType = " << m_eSessionType << ThisTag{this});
    return Mapped(answer);
}

}  // namespace kro
