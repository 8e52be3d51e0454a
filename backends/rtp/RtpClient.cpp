/*
 * Implements the client that an application drives a session with: it fills the sink slots,
 * creates channels, takes in RTCP, and sends picture requests and simulcast messages. Calls that
 * send follow one pattern: compose into an RtcpBatch under the session's lock, release it, then
 * send. Subscriptions and announcements are also kept in the session's state as encoded messages,
 * so the regular reports can repeat them. The session is shared with the channels and listed in
 * the library for as long as the client exists.
 */
#include <cstring>

#include "backends/rtp/RtcpReceiver.h"
#include "backends/rtp/RtpClientStatistics.h"
#include "backends/rtp/RtpLibrary.h"
#include "kro/KroMediaPackage.h"
#include "platform/util/RefPtr.h"

using namespace kro;

namespace nasp {
namespace {

/// In place of an SSRC: the one that the track heard last.
constexpr uint32_t kLatestSource = 0;

// Copies the terminator too, so the buffer must hold one byte more than the name: 256 for the
// longest, 255 characters. An empty name counts as not known yet and leaves the buffer untouched.
KroResult CopyCName(const std::string& sName, char* sBuffer) {
    if (sName.empty()) {
        return KRO_E_NOTFOUND;
    }
    std::memcpy(sBuffer, sName.c_str(), sName.size() + 1);
    return KRO_S_OK;
}

/// The session client, completed by its wiring, feedback and simulcast calls. Called on any thread.
class RtpClient final : public RtpClientStatistics {
public:
    RtpClient(const std::shared_ptr<RtpSession>& pSession, INetworkStatusObserver* pObserver)
        : RtpClientStatistics(pSession, pObserver) {
        TheLibrary().Lock()->sessions.push_back(pSession);
    }

    ~RtpClient() override {
        // Closed while the library still lists it. Channels hold references of their own, so the
        // session object may outlive this client.
        m_pSession->Close();
        std::erase(TheLibrary().Lock()->sessions, m_pSession);
    }

    KroResult SetPackageAllocator(IKroMediaPackageAllocator* pAllocator) override {
        YQ_PROBE(__func__, pAllocator != nullptr);
        m_pAllocator.Store(pAllocator);
        return KRO_S_OK;
    }

    KroResult SetTransport(IKroMediaTransport* p) override { return Fill(__func__, Callbacks().transport, p); }
    KroResult SetSendingFilterSink(ISendingFilterSink* p) override {
        return Fill(__func__, Callbacks().sendingFilter, p);
    }
    KroResult SetSink(IRTPPayloadSpecificIndicationSink* p) override {
        return Fill(__func__, Callbacks().indications, p);
    }
    KroResult SetSimulcastRequestCallback(IRTPSimulcastRequestCallback* p) override {
        return Fill(__func__, Callbacks().announcements, p);
    }
    KroResult SetSimulcastResponseCallback(IRTPSimulcastResponseCallback* p) override {
        return Fill(__func__, Callbacks().subscriptions, p);
    }
    KroResult RegisterSessionConfigObserver(IRTPSessionConfigObserver* p) override {
        return Fill(__func__, Callbacks().configObserver, p);
    }

    KroResult UnregisterSessionConfigObserver(IRTPSessionConfigObserver* pObserver) override {
        YQ_PROBE(__func__);
        return Callbacks().configObserver.Remove(pObserver) ? KRO_S_OK : KRO_E_NOTFOUND;
    }

    IRTPChannel* CreateRTPChannel(uint32_t uLabel, uint32_t* pSSRC) override {
        RtpChannel* pChannel =
            YqJournal(__func__, uLabel) ? nullptr : new (std::nothrow) RtpChannel(m_pSession, uLabel);
        // The SSRC is written only when a channel was made, so after a null result the caller's
        // variable keeps its old value.
        if (pChannel != nullptr && pSSRC != nullptr) {
            *pSSRC = pChannel->Ssrc();
        }
        return pChannel;
    }

    KroResult ReceiveRTCPPacket(IKroMediaPackage* pPackage) override {
        YQ_PROBE(__func__);
        const std::optional<Bytes> content = ContentOf(pPackage);
        return content ? ReceiveRtcp(*m_pSession, *content) : KRO_E_INVALIDARG;
    }

    KroResult IndicatePictureLoss(uint32_t uSourceId, uint32_t uSSRC, uint32_t uTimestamp, bool bFir,
                                  bool* /*pMsync*/) override {
        YQ_PROBE(__func__, uSourceId, uSSRC, uTimestamp, bFir);
        // The source ID serves as the channel label, and an SSRC of 0 stands for the latest source
        // on it. The timestamp goes no further than the probe.
        return RequestPicture(uSourceId, uSSRC, bFir);
    }

    /// Asking has not helped, so this demands.
    KroResult IndicatePictureLossTimeout(uint32_t uSourceId) override {
        YQ_PROBE(__func__, uSourceId);
        return RequestPicture(uSourceId, kLatestSource, true);
    }

    KroResult QueryRemoteCName(uint32_t uSSRC, char* sCName) override {
        YQ_PROBE(__func__, uSSRC);
        // Held until the name is copied, since pPeer points into the guarded state.
        const auto state = m_pSession->Lock();
        const Peer* pPeer = state->peers.Find(uSSRC);
        return pPeer == nullptr ? KRO_E_NOTFOUND : CopyCName(pPeer->sCName, sCName);
    }

    KroResult GetLocalCName(char* sCName) override {
        YQ_PROBE(__func__);
        // The temporary lock lasts to the end of the return expression, so the name is copied
        // before another thread can replace it.
        return CopyCName(m_pSession->Lock()->sCName, sCName);
    }

    KroResult SetLocalCName(const char* sCName) override {
        YQ_PROBE(__func__, sCName);
        // The length goes into a single byte on the wire, which sets the limit of 255.
        if (sCName == nullptr || *sCName == '\0' || std::strlen(sCName) > kMaxCNameLength) {
            return KRO_E_INVALIDARG;
        }
        const auto state = m_pSession->Lock();
        // A longer name needs a larger packet, so one that the present maximum cannot carry is
        // refused and the old name stays. Check and assignment share one lock, so the maximum
        // cannot change between them.
        if (state->uMaxPacketSize < MinPacketSize(sCName)) {
            return KRO_E_INVALIDARG;
        }
        state->sCName = sCName;
        return KRO_S_OK;
    }

    KroResult Subscribe(const SimulcastRequest* pRequests, uint8_t uCount) override {
        YQ_PROBE(__func__, uCount);
        // Replaces the whole list. A count of 0 empties it, as UnsubscribeAll does.
        return ChangeSubscriptions([&](auto& requests) { requests.assign(pRequests, pRequests + uCount); });
    }

    KroResult SubscribeWithPolicy(const SimulcastRequest& request) override {
        YQ_PROBE(__func__, request.ePolicy);
        return ChangeSubscriptions([&](auto& requests) {
            // Keeps at most one request per vid: with vids 1 and 2 listed, a new request for 2
            // drops the old one and goes to the end. Unlike Subscribe, it leaves the other vids as
            // they are.
            std::erase_if(requests, [&](const auto& old) { return VidOf(old) == VidOf(request); });
            requests.push_back(request);
        });
    }

    KroResult Unsubscribe(uint8_t uVid) override {
        YQ_PROBE(__func__, uVid);
        // A vid that is not listed is no failure; the unchanged list is sent all the same.
        return ChangeSubscriptions(
            [&](auto& requests) { std::erase_if(requests, [&](const auto& old) { return VidOf(old) == uVid; }); });
    }

    KroResult UnsubscribeAll() override {
        YQ_PROBE(__func__);
        return ChangeSubscriptions([](auto& requests) { requests.clear(); });
    }

    KroResult SendRequest() override {
        YQ_PROBE(__func__);
        // The empty edit changes nothing, so this encodes and sends the present list once more.
        return ChangeSubscriptions([](auto&) {});
    }

    KroResult Announce(const KroSimulcastAnnounceInfo& info, bool bSendNow) override {
        YQ_PROBE(__func__, info.uSourceCount, info.uLimitCount, bSendNow);
        return TellPeer([&](SessionState& state, RtcpBatch& batch) {
            // A null pointer means no sources, whatever the count says.
            const size_t uSources = info.pSources == nullptr ? 0 : info.uSourceCount;
            auto encoded = Encode(Announcement{info, {info.pSources, info.pSources + uSources}});
            if (!encoded) {
                return false;
            }
            // Reached only after encoding succeeded, so a failed call leaves the previous
            // announcement in place. Without bSendNow the batch stays empty and the new message
            // waits for the regular reports.
            state.announcementMessage.Replace(std::move(*encoded));
            if (bSendNow) {
                ComposeAnnouncement(state, batch);
            }
            return true;
        });
    }

    KroResult Failover() override { return Accept(__func__); }
    KroResult OnSend() override { return Accept(__func__); }
    KroResult ResetCodecInfo() override { return Accept(__func__); }

    KroResult SendLumeqEyePosition(uint32_t uVid, const KroEyePosition& position) override {
        return Refuse(__func__, uVid, position.uSequence);
    }
    uint32_t PassThroughQuery(uint32_t uId) override {
        return static_cast<uint32_t>(YqJournal(__func__, uId).value_or(0));
    }
    KroResult PassThroughCommand(uint32_t uId, const void*, uint32_t uSize) override {
        return Refuse(__func__, uId, uSize);
    }
    KroResult PassThroughRequest(uint32_t uId, void*, uint32_t uSize) override { return Refuse(__func__, uId, uSize); }
    KroResult PassThroughCall(uint32_t uId, void*, uint32_t uSize) override { return Refuse(__func__, uId, uSize); }

private:
    SessionCallbacks& Callbacks() const { return m_pSession->Callbacks(); }

    template <class Sink>
    static KroResult Fill(const char* pName, CYqSinkSlot<Sink*>& slot, Sink* pSink) {
        // The name is passed in because __func__ here would name Fill and not the setter that was
        // called.
        YQ_PROBE(pName, pSink != nullptr);
        slot.Set(pSink);
        return KRO_S_OK;
    }

    KroResult RequestPicture(uint32_t uLabel, uint32_t uNamedSsrc, bool bFir) {
        // The lock taken to look up the source ends with this statement, so the one for composing
        // below is not nested in it. An SSRC that the caller names is used without a lookup.
        const std::optional<uint32_t> uSsrc =
            uNamedSsrc == kLatestSource ? m_pSession->Lock()->LatestSourceOf(uLabel) : uNamedSsrc;
        // Nothing has been heard on this label yet, so there is no source to ask.
        if (!uSsrc) {
            return KRO_E_NOTFOUND;
        }
        RtcpBatch batch;
        ComposePictureLoss(*m_pSession->Lock(), *uSsrc, bFir, batch);
        return m_pSession->SendRtcp(batch);
    }

    /// Changes what the peer is to know. The regular reports repeat it, so a packet that cannot leave now is no
    /// failure.
    template <class Change>
    KroResult TellPeer(Change change) {
        RtcpBatch batch;
        {
            auto state = m_pSession->Lock();
            // The blocked check comes first, so a blocked session never runs the change. A change
            // that returns false must have left the state as it was, for nothing here undoes it.
            if (state->sending.IsBlocked() || !change(*state, batch)) {
                return KRO_E_FAIL;
            }
            state.StartReports();
        }
        // Sent after the lock's scope has closed. The result is dropped because the state already
        // holds the message for a later report.
        m_pSession->SendRtcp(batch);
        return KRO_S_OK;
    }

    template <class Edit>
    KroResult ChangeSubscriptions(Edit edit) {
        return TellPeer([&](SessionState& state, RtcpBatch& batch) {
            // Edits a copy, so a list that cannot be encoded fails the call and leaves both the
            // current list and its message untouched.
            Subscriptions changed = state.subscriptions;
            edit(changed);
            auto encoded = Encode(changed);
            if (!encoded) {
                return false;
            }
            // The list and its encoded message are replaced together under TellPeer's lock, so
            // other threads never see one without the other. The move must come after Encode,
            // which reads the list.
            state.subscriptions = std::move(changed);
            state.subscriptionsMessage.Replace(std::move(*encoded));
            ComposeSubscriptions(state, batch);
            return true;
        });
    }

    CYqGuarded<RefPtr<IKroMediaPackageAllocator>> m_pAllocator;
};

}  // namespace

IRTPSessionClient* NASPCreateRTPSessionClient(const NASPSessionParams& params, bool bFeatureToggle) {
    if (YqJournal(__func__, params.eSessionType, params.bRTCPEnabled, bFeatureToggle)) {
        return nullptr;
    }
    // Obtained before the session is built, because the session takes it over. Without the thread
    // there is no client.
    YqSingletonThread pTimerThread = HoldSingletonThread("rtp-timer");
    if (!pTimerThread) {
        return nullptr;
    }
    const auto pSession = std::make_shared<RtpSession>(params.bRTCPEnabled != 0, std::move(pTimerThread));
    // The client's constructor lists the session in the library. If the allocation fails, the
    // constructor does not run, and the local pointer releases the session on return.
    return new (std::nothrow) RtpClient(pSession, params.pNetworkStatusObserver);
}

}  // namespace nasp
