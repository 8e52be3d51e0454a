/*
 * Turns one received compound packet into changes of session state and calls to the application's
 * sinks. ReceiveRtcp builds a fresh RtcpReceiver for each packet, ParseRtcp feeds it the contents
 * in order, and ReportUplink closes the round once the report blocks are in. Handlers that end in
 * a sink call copy what it needs under the session's lock and release the lock first, so no sink
 * runs with the session locked. Simulcast messages may span several APP packets, and Join collects
 * their pieces in the session's state, which outlives the receiver.
 */
#include "backends/rtp/RtcpReceiver.h"

#include <utility>

#include "backends/rtp/RtpReceiver.h"

namespace nasp {
namespace {

constexpr uint64_t kCompactNtpPerSecond = 65'536;

/// Each event locks the session for as long as it needs the state.
class RtcpReceiver final : public IRtcpHandler {
public:
    explicit RtcpReceiver(RtpSession& session) : m_session(session) {}

    void OnSenderInfo(uint32_t uSsrc, const SenderInfo& info) override {
        const auto state = m_session.Lock();
        if (Peer* pPeer = state->PeerFor(uSsrc, Now())) {
            pPeer->senderInfo = info;
            // Takes the time that the peer was last heard instead of a second Now(), so both
            // fields carry the same reading.
            pPeer->uSenderInfoAt = pPeer->uLastHeard;
        }
    }

    void OnCName(uint32_t uSsrc, std::string_view sCName) override {
        if (Peer* pPeer = m_session.Lock()->PeerFor(uSsrc, Now())) {
            pPeer->sCName = sCName;
        }
    }

    void OnReportBlock(const ReportBlock& block) override {
        const auto state = m_session.Lock();
        ChannelState* pChannel = state->FindSender(block.uSsrc);
        // Blocks about an SSRC that is not ours, or about a stream that is not active, leave both
        // the uplink figures and m_bReportedOn alone.
        if (pChannel == nullptr || !pChannel->sent.IsActive()) {
            return;
        }
        const PeerReport& report = TakeReport(pChannel->sent, block);
        // The first block of a compound packet replaces the figures left by the previous one, and
        // later blocks can only raise them. Each figure is maximised on its own: blocks with 2%
        // loss and 40 ms jitter, then 10% and 15 ms, give 10% and 40 ms.
        const PeerReport worst = std::exchange(m_bReportedOn, true) ? state->uplink : report;
        state->uplink = {std::max(worst.fLossRatio, report.fLossRatio), std::max(worst.uJitterMs, report.uJitterMs),
                         std::max(worst.uRoundTripMs, report.uRoundTripMs)};
    }

    // A PLI carries no request number to tell a repeat by, so each one for a stream of ours is
    // passed on.
    void OnPictureLoss(uint32_t uMediaSsrc) override { IndicateLoss(uMediaSsrc, std::nullopt); }

    void OnFullIntraRequest(uint32_t uSsrc, uint32_t uMediaSsrc, uint8_t uRequestNumber) override {
        IndicateLoss(uMediaSsrc, std::pair(uSsrc, uRequestNumber));
    }

    void OnApp(const AppPacket& packet) override {
        if (packet.uName == kSimulcastAppName && packet.uSubtype == kAnnouncementSubtype) {
            OnAnnouncement(packet);
        } else if (packet.uName == kSimulcastAppName && packet.uSubtype == kSubscriptionsSubtype) {
            OnSubscriptions(packet);
        }
    }

    /// The peer's stream has ended: it is reported on no longer, and another may take its place. Packets that the BYE
    /// overtook still count for kGoodbyeLinger, after which what the SSRC says begins afresh. Our own streams are no
    /// peer's to end. The channels that receive it deliver what it sent last.
    void OnBye(uint32_t uSsrc) override {
        // Declared outside the locked scope, so the references are also dropped after the lock is
        // released. They keep a receiver alive through EndStream even if its channel is destroyed
        // meanwhile.
        std::vector<std::shared_ptr<RtpReceiver>> receivers;
        {
            const auto state = m_session.Lock();
            const uint64_t uNow = Now();
            for (ChannelState* pChannel : state->channels) {
                if (pChannel->OnGoodbye(uSsrc, uNow)) {
                    // Gives null when the receiver is already gone, hence the check in the loop
                    // below.
                    receivers.push_back(pChannel->pReceiver.lock());
                }
            }
            state->peers.Erase(uSsrc);
        }
        for (const std::shared_ptr<RtpReceiver>& pReceiver : receivers) {
            if (pReceiver) {
                pReceiver->EndStream(uSsrc);
            }
        }
    }

    /// After the last packet: tells the session how its streams fare, and each stream its even share.
    void ReportUplink() {
        NetworkStatus status{};
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> labelsAndVids;
        {
            const auto state = m_session.Lock();
            // Without a block on one of our streams in this packet, the uplink figures are old
            // news and are not announced again.
            if (!m_bReportedOn || !state->IsQosRunning()) {
                return;
            }
            status.uBandwidth = state->EstimatedBandwidth();
            status.uJitter = state->uplink.uJitterMs;
            status.uDelay = state->uplink.uRoundTripMs;
            status.fLossRatio = state->uplink.fLossRatio;
            for (const ChannelState* pChannel : state->channels) {
                if (pChannel->sent.bLive) {  // A stream that has said goodbye sends nothing to share with.
                    // Copies the vids, because the descriptions below point into them after the
                    // lock is gone.
                    labelsAndVids.emplace_back(pChannel->uLabel, pChannel->sent.vids);
                }
            }
        }
        auto& observer = m_session.Callbacks().networkStatus;
        observer.Call([&](auto& o) { o.OnUplinkStatus(status); });
        for (const auto& [uLabel, vids] : labelsAndVids) {
            const StreamDescription stream{uLabel, 0, vids.data(), static_cast<uint8_t>(vids.size())};
            // The divisor cannot be zero, since the loop runs only when there is an entry. With
            // 3,000,000 of bandwidth and three live streams, each is told 1,000,000.
            const auto uShare = static_cast<uint32_t>(status.uBandwidth / labelsAndVids.size());
            observer.Call([&](auto& o) { o.NotifyStreamBandwidth(stream, uShare); });
        }
    }

private:
    static const PeerReport& TakeReport(SentStream& sent, const ReportBlock& block) {
        PeerReport& report = sent.peerReport;
        // The wire value counts 256ths: 64 becomes 0.25, and the largest, 255, stays just below 1.
        report.fLossRatio = static_cast<float>(block.uFractionLost) / kFractionLostScale;
        // Jitter arrives in ticks of the stream's clock: 900 ticks at 90,000 per second are 10 ms.
        // The product needs 64 bits, as it passes 32 bits from 4,294,968 ticks on.
        report.uJitterMs = static_cast<uint32_t>(uint64_t{block.uJitter} * 1000 / sent.uClockRate);
        const auto* pEchoed =
            sent.reportTimes.FindNewest([&](const auto& time) { return time.uCompactNtp == block.uLastSenderReport; });
        // Zero means that the peer has had no sender report from us yet. Then, or when the echoed
        // report is no longer among reportTimes, the last known round trip stays.
        if (block.uLastSenderReport != 0 && pEchoed != nullptr) {
            const uint64_t uElapsed = Now() - pEchoed->uSentAt;
            const uint64_t uHeldByPeer =
                uint64_t{block.uDelaySinceSenderReport} * kMicrosecondsPerSecond / kCompactNtpPerSecond;
            // The round trip is the time since our report left, less the time that the peer held
            // it. A delay of 32,768 units is 500,000 us, so with 620,000 us elapsed the result is
            // 120 ms. The minimum keeps a delay longer than the elapsed time from wrapping below
            // zero and yields 0 instead.
            report.uRoundTripMs = static_cast<uint32_t>((uElapsed - std::min(uHeldByPeer, uElapsed)) / 1000);
        }
        return report;
    }

    void IndicateLoss(uint32_t uMediaSsrc, std::optional<std::pair<uint32_t, uint8_t>> intraRequest) {
        uint32_t uLabel = 0;
        PictureLoss loss{};
        {
            const auto state = m_session.Lock();
            ChannelState* pChannel = state->FindSender(uMediaSsrc);
            // A FIR is repeated under the same number until it is answered, so the pair of
            // requester and number is remembered and an equal one right after it is dropped. For a
            // PLI the condition stops at intraRequest, which leaves the remembered pair untouched.
            if (pChannel == nullptr ||
                (intraRequest && std::exchange(pChannel->sent.lastIntraRequest, intraRequest) == intraRequest)) {
                return;
            }
            uLabel = pChannel->uLabel;
            loss.bFir = intraRequest.has_value();
        }
        m_session.Callbacks().indications.Call(
            [&](auto& sink) { sink.OnPictureLossIndication(uLabel, uMediaSsrc, &loss); });
    }

    /// The message that this packet completes, if its version is news.
    std::optional<std::vector<uint8_t>> Join(const AppPacket& packet, MessageJoiner SessionState::*pJoiner,
                                             std::optional<uint32_t> Peer::*pLastVersion) {
        // The two member pointers choose the joiner and the version field, so announcements and
        // subscriptions share this code but are joined and versioned apart.
        const std::optional<MessagePiece> piece = MessagePiece::Parse(packet.data);
        const auto state = m_session.Lock();
        Peer* pPeer = state->PeerFor(packet.uSsrc, Now());
        std::optional<uint32_t> uUnkept;  // There is no room for the peer.
        // Refers either to the peer's own field or to the local stand-by. With the latter the
        // version is forgotten on return, so a repeated message counts as news again.
        std::optional<uint32_t>& uLastVersion = pPeer == nullptr ? uUnkept : pPeer->*pLastVersion;
        if (!piece || (uLastVersion && !IsNewer(piece->uVersion, *uLastVersion))) {
            return std::nullopt;
        }
        auto bytes = ((*state).*pJoiner).Add(packet.uSsrc, *piece);
        if (bytes) {
            // Set only when the message is complete: set at the first piece, it would make IsNewer
            // turn away the remaining pieces of the same version. It is also set before decoding,
            // so a message that fails to decode is not tried again under that version.
            uLastVersion = piece->uVersion;
        }
        return bytes;
    }

    void OnAnnouncement(const AppPacket& packet) {
        const auto bytes = Join(packet, &SessionState::peerAnnouncements, &Peer::uAnnouncementVersion);
        if (auto message = bytes ? DecodeAnnouncement(*bytes) : std::nullopt) {
            message->info.uSourceCount = static_cast<uint8_t>(message->sources.size());
            // Points into the local message, so the callback may use the sources only until it
            // returns.
            message->info.pSources = message->sources.data();
            m_session.Callbacks().announcements.Call([&](auto& callback) { callback.OnAnnounce(message->info); });
        }
    }

    void OnSubscriptions(const AppPacket& packet) {
        const auto bytes = Join(packet, &SessionState::peerSubscriptions, &Peer::uSubscriptionsVersion);
        if (const auto requests = bytes ? DecodeSubscriptions(*bytes) : std::nullopt) {
            m_session.Callbacks().subscriptions.Call([&](auto& callback) {
                callback.OnSubscribe(requests->data(), static_cast<uint8_t>(requests->size()));
            });
        }
    }

    RtpSession& m_session;
    // True once this compound packet has held a block on an active stream of ours. It starts false
    // for each packet, as the receiver lives no longer than one.
    bool m_bReportedOn = false;
};

}  // namespace

kro::KroResult ReceiveRtcp(RtpSession& session, Bytes compound) {
    RtcpReceiver receiver(session);
    // The lock is a temporary that ends with this statement. It must not last into ParseRtcp,
    // whose handlers take the lock themselves.
    const bool bBlocked = session.Lock()->receiving.IsBlocked();
    if (bBlocked || !ParseRtcp(compound, receiver)) {
        return kro::KRO_E_FAIL;
    }
    // Counts only packets that passed the whole check, and lets go of the lock before ReportUplink
    // takes it again.
    ++session.Lock()->receiving.uRtcpPackets;
    receiver.ReportUplink();
    return kro::KRO_S_OK;
}

}  // namespace nasp
