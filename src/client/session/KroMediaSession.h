#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/KroMediaEventNotifier.h"
#include "core/KroTrace.h"
#include "kro/KroMediaPackage.h"
#include "kro/KroMediaSession.h"
#include "platform/config/KroConfigHelper.h"
#include "platform/rtp/RTPSessionClient.h"
#include "platform/util/YqGuarded.h"
#include "platform/util/YqTimer.h"
#include "session/KroHostTransport.h"
#include "session/KroRTPPacketQuerier.h"
#include "session/KroSessionTraits.h"

namespace kro {

/// One media flow: it wires tracks to the RTP library and fans that library's feedback out.
///
/// The host calls it on any thread, and so does the RTP library through the sinks. m_lockTracks guards both track
/// lists and the queriers; only AddTrack holds it while a track does real work. Option state is atomic or has a leaf
/// lock. The client and the allocator do not change between Init and the destructor.
class CKroMediaSession final
    : public CKroObject<Offers<IKroMediaSession, IKroMediaMessageTransmitter>, CKroMediaEventNotifier<IKroMediaSession>,
                        nasp::INetworkStatusObserver, nasp::IMediaSessionFilter,
                        nasp::IRTPPayloadSpecificIndicationSink, nasp::ISendingFilterSink,
                        nasp::IRTPSessionConfigObserver, CYqTimerWrapperIDSink, IKroSimulcastRequester,
                        nasp::IRTPSimulcastRequestCallback, nasp::IRTPSimulcastResponseCallback>,
      public kroStore::KroConfigHelper {
public:
    CKroMediaSession(KroSessionType eSessionType, uint32_t uCallId);
    ~CKroMediaSession() override;

    /// Once, before anyone else sees the session. The destructor undoes what a failure leaves.
    KroResult Init();

    /// Without a reference; null before Init.
    nasp::IRTPSessionClient* GetRTPSessionClient() const { return m_pRTPSessionClient.Get(); }

    // KroMediaSession.cpp
    KroResult InitKroConfig(uint32_t uCallId, KroSessionType eSessionType) override;
    KroResult GetSessionType(KroSessionType* peSessionType) override;
    KroResult AddObserver(IKroSimulcastResponseObserver* p) override { return RegisterObserver(p); }
    KroResult AddObserver(IKroSimulcastRequestObserver* p) override { return RegisterObserver(p); }
    KroResult AddObserver(IKroMediaMessageTransmitterObserver* p) override { return RegisterObserver(p); }
    KroResult RemoveObserver(IKroSimulcastResponseObserver* p) override { return UnregisterObserver(p); }
    KroResult RemoveObserver(IKroSimulcastRequestObserver* p) override { return UnregisterObserver(p); }
    KroResult RemoveObserver(IKroMediaMessageTransmitterObserver* p) override { return UnregisterObserver(p); }

    // KroMediaSessionTracks.cpp
    KroResult AddTrack(IKroMediaTrack* pTrack) override;
    KroResult AddTrack(IKroMediaTrack* pTrack, uint32_t) override { return AddTrack(pTrack); }
    KroResult RemoveTrack(IKroMediaTrack* pTrack) override;

    // KroMediaSessionReceive.cpp
    KroResult SetTransport(IKroMediaTransport* pTransport) override;
    KroResult ReceiveRTPPacket(IKroMediaTrack* pTrack, const uint8_t* pRTPData, uint32_t uRTPSize,
                               uint8_t uFlag) override;
    KroResult ReceiveRTPPacket(IKroMediaTrack* pTrack, IKroMediaPackage* pRTPPackage) override;
    KroResult ReceiveRTCPPacket(const uint8_t* pRTCPData, uint32_t uRTCPSize) override;
    KroResult ReceiveRTCPPacket(IKroMediaPackage* pRTCPPackage) override;

    // KroSessionOptionCall.cpp
    KroResult SetOption(KroSessionOption eOption, void* pValue, uint32_t uSize) override;
    KroResult GetOption(KroSessionOption eOption, void* pValue, uint32_t uSize) override;

    // KroMediaSessionFeedback.cpp
    KroResult IndicatePictureLoss(uint32_t uSourceId, uint32_t uSSRC, uint32_t uTimestamp, bool bFir,
                                  bool* pMsync) override;
    KroResult IndicatePictureLossTimeout(uint32_t uSourceId) override;
    void OnUplinkStatus(const nasp::NetworkStatus& status) override;
    void NotifyStreamBandwidth(const nasp::StreamDescription& stream, uint32_t uBandwidth) override;
    void OnReceiverBandwidthUpdate(uint32_t uBandwidth) override;
    KroResult QueryTrackBandwidth(nasp::BandwidthQuery eKind, uint32_t* pBandwidth, void* pValue) override;
    KroResult OnPictureLossIndication(uint32_t uSourceId, uint32_t uStreamId, const nasp::PictureLoss* pLoss) override;
    KroResult OnActiveSpeakerIndication(const KroActiveSpeakerIndication* pIndication) override;
    void OnSendingFilterInfo(const nasp::StreamKey& key, uint32_t uType, uint32_t uTotalLen, const uint8_t* pInfoData,
                             uint32_t uInfoDataLen) override;
    void OnSendingStatusChanged(const nasp::StreamKey& key, uint32_t uUsedBufferSize, uint32_t uCurrentBufferFrames,
                                uint32_t uTotalBufferSize) override;
    void OnMaxRTPPayloadSizeUpdated(uint32_t uNewMaxPayloadSize) override;
    KroResult OnOrvaDredRecommended(bool bDred) override;

    // KroMediaSessionSimulcast.cpp
    KroResult GetSimulcastRequester(IKroSimulcastRequester** ppRequester) override;
    KroResult RegisterPolicyId(uint8_t uPolicyId, KroSimulcastPolicy ePolicy, uint32_t uParameter,
                               KroStreamDirection eDir) override;
    KroResult SetMaxSubsessionChannels(uint8_t uCount, KroStreamDirection eDir) override;
    KroResult Subscribe(const KroSimulcastSubscribeRequest* pRequests, uint8_t uCount) override;
    KroResult Subscribe(const KroSimulcastSubscribeRequest* pRequest) override;
    KroResult Unsubscribe(uint8_t uVid) override;
    KroResult UnsubscribeAll() override;
    KroResult SendRequest() override;
    KroResult Announce(const KroSimulcastAnnounceInfo* pInfo, bool bSendNow) override;
    void OnAnnounce(const KroSimulcastAnnounceInfo& info) override;
    KroResult OnSubscribe(const nasp::SimulcastRequest* pRequests, uint8_t uCount) override;

    // KroMediaSessionStatistics.cpp
    KroResult GetStatistics(KroSessionStatistics* pStatistics) override;
    KroResult GetStreamStatistics(KroStreamStatistics* pStreams, uint32_t* pCount, KroStreamDirection eDirection,
                                  bool) override;
    KroResult GetE2EDStatistics(const KroE2EDelayRecord* pRecord, KroE2EDelayStatistics* pStatistics) override;
    KroResult GetLossRawData(KroLossRawData* pData) override;
    KroResult GetGroupedRawData(KroGroupedLossData* pData) override;
    uint32_t GetLossRawDataRecordedBytes() override;
    KroResult GetRTPPacketQuerier(KroStreamDirection eDirection, IKroRTPPacketQuerier** ppQuerier) override;
    void OnTimer() override;

    // KroMediaSessionServices.cpp
    KroResult TurnOnRTPHeaderExtensions(const KroRTPExtensionType* pExtTypes, uint8_t uExtCount) override;
    KroResult EnumBuiltinRTPHeaderExtensions(IKroRTPExtensionVisitor* pIterFunc) override;
    KroResult EnableWebRTCAbsCapTimeExtToggle(bool bEnabled) override;
    KroResult EnableTWCCSeqExtToggle(bool bEnabled) override;
    KroResult RegisterRTPExtensionProcessFunc(const char* sExtURI, IKroRTPExtensionBuilder* pBuilder,
                                              IKroRTPExtensionParser* pParser) override;
    KroResult RTPHeaderExtensionControl(const char* sExtURI, bool bEnable) override;
    KroResult QueryRemoteCName(uint32_t uSSRC, char* sCName) override;
    KroResult SetLocalCName(const char* sCName) override;
    KroResult GetLocalCName(char* sCName) override;
    KroResult Failover() override;
    KroResult OnSend() override;
    KroResult ResetCodecInfo() override;
    KroResult SendLumeqEyePosition(uint32_t uVid, const KroEyePosition& position) override;
    uint32_t PassThroughQuery(uint32_t uId) override;
    KroResult PassThroughCommand(uint32_t uId, const void* pValue, uint32_t uSize) override;
    KroResult PassThroughRequest(uint32_t uId, void* pValue, uint32_t uSize) override;
    KroResult PassThroughCall(uint32_t uId, void* pValue, uint32_t uSize) override;

private:
    friend class CKroSessionOptionCall;

    using Client = nasp::IRTPSessionClient;
    using Tracks = std::vector<RefPtr<IKroMediaTrack>>;

    static constexpr uint32_t kDefaultMaxRTPPayloadSize = 1184;

    /// What the next EnableQoS is told. The record's label fields are filled from `label` for that call.
    struct QosSettings {
        nasp::QosParams params;
        std::string label;
    };

    /// How an operation answers without a client; a text is logged after the class name.
    struct NoClient {
        KroResult result = KRO_E_INVALIDPOINTER;
        const char* pText = nullptr;
    };

    static KroResult Mapped(KroResult answer, KroResult failure = KRO_E_FAIL) {
        return answer == KRO_S_OK ? KRO_S_OK : failure;
    }

    /// Answers call(client).
    template <typename Call>
    KroResult WithClient(NoClient noClient, Call call) {
        return m_pRTPSessionClient ? call(*m_pRTPSessionClient) : Refuse(noClient);
    }

    /// Calls one method of the client and maps its answer.
    template <typename Method, typename... Args>
    KroResult Forward(NoClient noClient, Method pMethod, const Args&... args) {
        return WithClient(noClient, [&](Client& client) { return Mapped((client.*pMethod)(args...)); });
    }

    /// Calls one method of the client and ignores its answer.
    template <typename Method, typename Arg>
    KroResult Tell(Method pMethod, Arg arg) {
        return Forward({}, pMethod, arg) == KRO_E_INVALIDPOINTER ? KRO_E_INVALIDPOINTER : KRO_S_OK;
    }

    KroResult Refuse(NoClient noClient) const;
    /// Maps the client's answer and logs `pOperation` followed by "fail" or, at `eSuccessLevel`, "success".
    KroResult Report(KroResult answer, const char* pOperation, KroTraceLevel eSuccessLevel = KroTraceLevel_Info) const;

    template <typename IObserver>
    bool InitObserverGroup(const char* pInterface);
    bool InitClient();
    void Uninit();
    void UninitClient();

    KroResult CheckTrack(const char* pOperation, IKroMediaTrack* pTrack, KroTrackType& eTrackType) const;
    /// These two want m_lockTracks held.
    bool HasTrack(const IKroMediaTrack* pTrack) const;
    KroResult GiveChannel(IKroMediaTrack& track, KroTrackType eTrackType);
    /// False for a track that takes no channel.
    static bool TakeChannel(IKroMediaTrack& track);
    static bool HasLabel(IKroMediaTrack& track, uint32_t uLabel);
    Tracks LocalTracks() const;
    RefPtr<IKroMediaTrack> FirstLocalTrack(uint32_t uLabel) const;
    uint32_t TrackPayloadLimit() const;
    KroResult ApplyMaxPayloadSize(uint32_t uSize);

    template <typename Receive>
    KroResult ReceiveOnTrack(IKroMediaTrack* pTrack, const char* pPacketName, const void* pPacket, Receive receive);

    const KroSessionType m_eSessionType;
    const SessionTraits& m_traits;
    CKroHostTransport m_transport;  ///< Before the client, which calls it until it goes.
    RefPtr<Client> m_pRTPSessionClient;
    RefPtr<IKroMediaPackageAllocator> m_pPackageAllocator;

    mutable CYqMutexThreadRecursive m_lockTracks;
    Tracks m_listTracks;
    std::vector<IKroMediaTrack*> m_listLocalTracks;
    std::unique_ptr<CKroRTPPacketQuerier> m_pRecvPacketQuerier;
    std::unique_ptr<CKroRTPPacketQuerier> m_pSendPacketQuerier;

    // Flags keep the host's byte as it came.
    std::atomic<uint8_t> m_bRTCPEnabled{1};
    std::atomic<uint8_t> m_bQosEnabled{0};
    std::atomic<uint8_t> m_bFecEnabled{0};
    std::atomic<uint8_t> m_bVartoSCREnabled{0};
    std::atomic<uint8_t> m_uVartoSCRVersion{0};
    std::atomic<KroPacketizationMode> m_ePacketizationMode{KroPacketizationMode_SingleUnit};
    std::atomic<uint32_t> m_uMaxRTPPayloadSize{kDefaultMaxRTPPayloadSize};
    CYqGuarded<QosSettings> m_qos;

    CYqTimerWrapperID m_statisticsTimer;  ///< Idle: scheduling it gives a periodic statistics line.
};

/// The usual head of a session's trace line; `text` is a literal.
#define KRO_SESSION(text) "CKroMediaSession::" text ", m_eSessionType = " << m_eSessionType

}  // namespace kro
