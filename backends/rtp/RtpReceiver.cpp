#include "backends/rtp/RtpReceiver.h"

#include <algorithm>
#include <utility>

#include "kro/KroExternalMedia.h"

namespace nasp {
namespace {

/// False for a duplicate.
bool CountPacket(SessionState& state, ReceivedSource& source, const RtpHeader& header, size_t uSize,
                 const PayloadFormat& format, MediaKind eKind, uint64_t uNow) {
    const uint32_t uStreams = source.Streams();
    const Arrivals arrivals = source.statistics.OnPacket(header.uSequence, header.uTimestamp, format.uClockRate, uNow);
    for (const std::optional<Arrival> eArrival : {std::optional(arrivals.eArrival), arrivals.eStray}) {
        state.uReorderedPackets += eArrival == Arrival::Reordered ? 1 : 0;
        state.uDuplicatePackets += eArrival == Arrival::Duplicate ? 1 : 0;
    }
    const bool bNew = arrivals.eArrival != Arrival::Duplicate;
    if (bNew) {
        // A video stream pauses between its pictures, an audio stream only when it falls silent.
        source.NoteArrival(
            {header.uSequence, header.uTimestamp, format.uClockRate,
             eKind == MediaKind::Video ? kMaxPictureInterval : kStreamPacketGap, source.Streams() != uStreams},
            uNow);
    }
    state.receiving.Count(header, uSize, uNow);
    source.traffic.Add(uSize, uNow);
    source.uLastHeard = uNow;
    source.bHeardSinceGoodbye = true;
    source.csrcs = header.csrcs;
    if (!source.statistics.HasEnded()) {
        source.uGoodbyeAt.reset();  // Its sender has begun again.
    }
    return bNew;
}

/// The format of a packet that passes the checks of one that is admitted: its payload type names a codec that a track
/// takes, and its payload suits that codec. None for a malformed one.
std::optional<std::pair<PayloadFormat, MediaKind>> AdmissibleFormat(const Direction& receiving,
                                                                    const RtpPacket& packet) {
    const auto format = receiving.payloadTypes.ByPayloadType(packet.header.uPayloadType);
    const auto eKind = format ? KindOf(format->eCodecType) : std::nullopt;
    if (!eKind || (eKind == MediaKind::Video && !packet.payload.empty() && !IsValidH264Payload(packet.payload))) {
        return std::nullopt;
    }
    return std::pair(*format, *eKind);
}

void NoteSpeakers(RtpSession::Locked& state, ChannelState& channel, const CsrcList& speakers) {
    if (std::exchange(channel.speakers, speakers) != speakers) {
        kro::KroActiveSpeakerIndication indication{channel.uLabel, speakers.uCount, {}};
        std::copy(speakers.ids.begin(), speakers.ids.end(), indication.uCSRCs);
        state.IndicateSpeakers(indication);
    }
}

}  // namespace

kro::KroResult RtpReceiver::Receive(Bytes bytes) {
    const std::optional<RtpPacket> packet = ParseRtpPacket(bytes);
    std::vector<Replay> replays;
    std::optional<uint64_t> uTakeOverAt;
    const std::optional<Admission> admission = Admit(packet, bytes, replays, uTakeOverAt);
    ScheduleTakeOver(uTakeOverAt);
    if (!admission || admission->bForeign) {
        return kro::KRO_E_FAIL;  // The track takes nothing of it, which its host may want to know.
    }
    if (admission->bDuplicate || admission->bWaits) {
        return kro::KRO_S_OK;  // One that waits is passed by the thread that has the turn.
    }
    // What the channel kept of a source that has taken over comes first, as it came.
    const uint32_t uLabel = m_channel.uLabel;
    PassAll(uLabel, replays);
    Pass(uLabel, *packet, bytes, *admission);
    PassWaiting(uLabel);
    return kro::KRO_S_OK;
}

void RtpReceiver::PassAll(uint32_t uLabel, const std::vector<Replay>& replays) {
    for (const Replay& replay : replays) {
        Pass(uLabel, *ParseRtpPacket(replay.packet.bytes), replay.packet.bytes, replay.admission);
    }
}

bool RtpReceiver::TakeTurn(std::vector<Replay>& replays, Bytes bytes, const Admission* pAdmission) {
    if (replays.empty() && !pAdmission) {
        return false;
    }
    const std::lock_guard lock(m_turnMutex);
    if (!std::exchange(m_bPassing, true)) {
        return true;  // The host's bytes are valid while it passes them itself.
    }
    for (Replay& replay : replays) {
        m_waiting.push_back({std::move(replay.packet.bytes), replay.admission});
    }
    replays.clear();
    if (pAdmission) {
        m_waiting.push_back({{bytes.begin(), bytes.end()}, *pAdmission});
    }
    return false;
}

void RtpReceiver::PassWaiting(uint32_t uLabel) {
    std::unique_lock lock(m_turnMutex);
    while (!m_waiting.empty()) {
        const Waiting next = std::move(m_waiting.front());
        m_waiting.pop_front();
        lock.unlock();
        Pass(uLabel, *ParseRtpPacket(next.bytes), next.bytes, next.admission);
        lock.lock();
    }
    m_bPassing = false;
}

void RtpReceiver::ScheduleTakeOver(std::optional<uint64_t> uAt) {
    if (!uAt) {
        return;
    }
    const std::lock_guard lock(m_takeOverMutex);
    if (m_bTakeOverClosed || (m_uTakeOverAt && *m_uTakeOverAt <= *uAt)) {
        return;
    }
    m_uTakeOverAt = uAt;
    const uint64_t uNow = Now();
    const uint64_t uDelay = *uAt > uNow ? *uAt - uNow : 0;
    m_takeOverTimer.ScheduleInThread(m_pSession->TimerThread(), &m_takeOverTick,
                                     CYqTimeValue(0, static_cast<int64_t>(uDelay)), 1);
}

/// A source whose packets the channel kept takes over once the followed one has been silent for long enough, though
/// no packet comes to tell.
void RtpReceiver::OnTakeOverTimer() {
    const auto pKeepAlive = weak_from_this().lock();
    if (!pKeepAlive) {
        return;
    }
    {
        const std::lock_guard lock(m_takeOverMutex);
        m_uTakeOverAt.reset();
    }
    const uint32_t uLabel = m_channel.uLabel;
    std::vector<Replay> replays;
    std::optional<uint64_t> uNext;
    bool bTurn = false;
    {
        auto state = m_pSession->Lock();
        const uint64_t uNow = Now();
        if (const std::optional<uint32_t> uSsrc = m_channel.TakeOverDue(uNow)) {
            ReceivedSource& source = *m_channel.Find(*uSsrc);  // Kept packets are of sources that it has.
            CollectKept(*state, source, replays);
            if (!std::exchange(source.bTaken, true)) {
                state->uLostPackets += source.statistics.Lost();
            }
        }
        // Before the lock admits the next packet of the source that is followed now.
        bTurn = TakeTurn(replays);
        uNext = m_channel.TakeOverAt();
    }
    ScheduleTakeOver(uNext);
    if (bTurn) {
        PassAll(uLabel, replays);  // A sink may release the channel meanwhile, so its label was read before.
        PassWaiting(uLabel);
    }
}

void RtpReceiver::Pass(uint32_t uLabel, const RtpPacket& packet, Bytes bytes, const Admission& admission) {
    const Hook eHook = m_eHook;
    if (eHook != Hook::None) {
        m_hook.Call([&](auto& renderer) {
            renderer.RenderMediaData(packet.header.uTimestamp, kro::KroMediaFormatType_RTPPacket, nullptr, bytes.data(),
                                     static_cast<uint32_t>(bytes.size()));
        });
    }
    if (eHook == Hook::Terminal) {
        return;
    }
    AudioDataTail audio{};
    audio.uLevel = kSilentAudioLevel;
    if (admission.pExtensions) {
        admission.pExtensions->Parse(uLabel, packet.header, audio);
    }
    if (admission.eKind == MediaKind::Video) {
        if (Assemble(packet, admission.format, admission.uNow) == H264Assembler::Arrival::Late) {
            ++m_pSession->Lock()->uLatePackets;
        }
    } else {
        DeliverPacket(packet, admission, audio);
    }
}

std::optional<RtpReceiver::Admission> RtpReceiver::Admit(const std::optional<RtpPacket>& packet, Bytes bytes,
                                                         std::vector<Replay>& replays,
                                                         std::optional<uint64_t>& uTakeOverAt) {
    ChannelState& channel = m_channel;
    auto state = m_pSession->Lock();
    if (state->receiving.IsBlocked()) {
        return std::nullopt;
    }
    const auto admissible = packet ? AdmissibleFormat(state->receiving, *packet) : std::nullopt;
    if (!admissible) {
        ++state->uMalformedPackets;
        return std::nullopt;
    }
    const auto& [format, eKind] = *admissible;
    const RtpHeader& header = packet->header;
    const uint64_t uNow = Now();
    ReceivedSource& source = channel.SourceFor(header.uSsrc, uNow);
    const uint32_t uLostBefore = source.statistics.Lost();
    const bool bNew = CountPacket(*state, source, header, bytes.size(), format, eKind, uNow);
    // Application data may come from any number of sources, and each packet stands by itself.
    const Choice eChoice = bNew && eKind != MediaKind::Gamestate ? channel.Weigh(source, uNow) : Choice::Deliver;
    const bool bForeign = eChoice == Choice::Keep || eChoice == Choice::SetAside;
    if (bForeign) {
        state->setAside.Add(source, bytes.size());
    }
    if (eChoice == Choice::Keep) {
        channel.kept.Keep(source.uSsrc, source.Streams(), bytes, eKind, source.ComesAsAStream(), uNow);
        uTakeOverAt = TakeOverTime(*channel.Followed(), source);
    } else if (eChoice == Choice::TakeOver) {
        CollectKept(*state, source, replays);
    } else if (bNew) {
        channel.DropStale(uNow);
    }
    const bool bDelivered = bNew && !bForeign;
    state->uProcessedPackets += bDelivered ? 1 : 0;
    // The session's loss is that of the sources whose media a track has taken, from their first packet on; it falls
    // again when a late packet comes.
    const bool bWasTaken = std::exchange(source.bTaken, source.bTaken || bDelivered);
    if (source.bTaken) {
        state->uLostPackets += source.statistics.Lost() - (bWasTaken ? uLostBefore : 0);
    }
    if (bDelivered && eKind == MediaKind::Audio) {
        NoteSpeakers(state, channel, header.csrcs);
    }
    state.StartReports();
    Admission admission = AdmissionOf(*state, header, format, uNow, source.Streams());
    admission.bDuplicate = !bNew;
    admission.bForeign = bForeign;
    // Packets are passed in the order in which this lock admits them.
    admission.bWaits = bDelivered && !TakeTurn(replays, bytes, &admission);
    return admission;
}

/// What the channel kept of a source that has just taken it over, to be played before the packet that made it. Each
/// packet is checked as one that arrives now: the payload types may have changed since it came.
void RtpReceiver::CollectKept(SessionState& state, ReceivedSource& source, std::vector<Replay>& replays) {
    for (KeptPacket& kept : m_channel.kept.Take(source.uSsrc)) {
        const std::optional<RtpPacket> packet = ParseRtpPacket(kept.bytes);  // It parsed when it came.
        const auto admissible = AdmissibleFormat(state.receiving, *packet);
        state.setAside.Remove(source, kept.bytes.size());
        if (!admissible) {
            ++state.uMalformedPackets;
            continue;
        }
        ++state.uProcessedPackets;
        const Admission admission = AdmissionOf(state, packet->header, admissible->first, kept.uArrival, kept.uStream);
        replays.push_back({std::move(kept), admission});
    }
}

RtpReceiver::Admission RtpReceiver::AdmissionOf(const SessionState& state, const RtpHeader& header,
                                                const PayloadFormat& format, uint64_t uArrival, uint32_t uStream) {
    const MediaKind eKind = *KindOf(format.eCodecType);
    const auto uCaptureTimeMs = eKind == MediaKind::Audio
                                    ? state.CaptureTimeOf(header.uSsrc, header.uTimestamp, format.uClockRate)
                                    : std::nullopt;
    return {false, false, format, eKind, uArrival, uCaptureTimeMs, uStream, state.extensions.Received()};
}

void RtpReceiver::DeliverPacket(const RtpPacket& packet, const Admission& admission, const AudioDataTail& audio) {
    const RtpHeader& header = packet.header;
    RTPMediaData data{};
    data.eKind = admission.eKind;
    data.uRTPTimestamp = header.uTimestamp;
    data.eCodecType = admission.format.eCodecType;
    data.bMarker = header.bMarker;
    data.uSSRC = header.uSsrc;
    data.uCSRCCount = header.csrcs.uCount;
    data.pCSRCs = header.csrcs.ids.data();
    if (admission.eKind == MediaKind::Audio) {
        data.audio = audio;
        data.audio.uSequence = header.uSequence;
        data.audio.uReceiveTimeMs = static_cast<uint32_t>(admission.uNow / 1000);
        data.audio.bPrimary = 1;
        data.audio.uPlayoutHint = admission.uStream;
    } else {
        data.uTimestamp = header.uTimestamp;
    }
    Deliver(data, packet.payload, admission.uCaptureTimeMs);
}

void RtpReceiver::Deliver(RTPMediaData& data, Bytes content, std::optional<uint32_t> uCaptureTimeMs) {
    data.pData = content.data();
    data.uLength = static_cast<uint32_t>(content.size());
    data.uTimestamp = uCaptureTimeMs.value_or(data.uTimestamp);
    data.bCommonTimeValid = uCaptureTimeMs.has_value();
    m_sink.Call([&](auto& sink) { sink.OnRecvMediaData(&data, nullptr, nullptr); });
}

H264Assembler::Arrival RtpReceiver::Assemble(const RtpPacket& packet, const PayloadFormat& format, uint64_t uNow) {
    std::unique_lock lock(m_videoMutex);
    m_videoFormat = format;
    const H264Assembler::Arrival eArrival = m_assembler.Push(packet, uNow);
    AdvanceVideo(lock);
    return eArrival;
}

void RtpReceiver::EndStream(uint32_t uSsrc) {
    // A source whose packets the channel keeps takes over at once; the channel may be closing meanwhile.
    std::optional<uint64_t> uTakeOverAt;
    if (const auto state = m_pSession->Lock();
        std::find(state->channels.begin(), state->channels.end(), &m_channel) != state->channels.end()) {
        uTakeOverAt = m_channel.TakeOverAt();
    }
    ScheduleTakeOver(uTakeOverAt);
    std::unique_lock lock(m_videoMutex);
    m_assembler.End(uSsrc, Now());
    AdvanceVideo(lock);
}

void RtpReceiver::OnTimer() {
    // The sink may release the channel; and a goodbye may have held the last reference, given up meanwhile.
    const auto pKeepAlive = weak_from_this().lock();
    if (!pKeepAlive) {
        return;
    }
    std::unique_lock lock(m_videoMutex);
    m_uTimerAt.reset();
    m_assembler.GiveUpGaps(Now());
    AdvanceVideo(lock);
}

/// Delivers the finished units, and sees to it that the timer gives up a gap that nothing else closes.
void RtpReceiver::AdvanceVideo(std::unique_lock<CYqMutexThread>& lock) {
    if (!std::exchange(m_bDelivering, true)) {
        while (m_assembler.Pop(m_unit)) {
            const PayloadFormat format = m_videoFormat;
            lock.unlock();
            DeliverUnit(format);
            lock.lock();
        }
        m_bDelivering = false;
    }
    const std::optional<uint64_t> uDeadline = m_assembler.GapDeadline();
    if (uDeadline && !m_bClosed && (!m_uTimerAt || *uDeadline < *m_uTimerAt)) {
        m_uTimerAt = uDeadline;
        const uint64_t uNow = Now();
        const uint64_t uDelay = *uDeadline > uNow ? *uDeadline - uNow : 0;
        m_gapTimer.ScheduleInThread(m_pSession->TimerThread(), this, CYqTimeValue(0, static_cast<int64_t>(uDelay)), 1);
    }
}

void RtpReceiver::DeliverUnit(const PayloadFormat& format) {
    RTPMediaData data{};
    data.eKind = MediaKind::Video;
    data.uRTPTimestamp = m_unit.uTimestamp;
    data.eCodecType = format.eCodecType;
    data.bMarker = 1;
    data.bOverdue = m_unit.bOverdue ? 1 : 0;
    data.uSSRC = m_unit.uSsrc;
    const auto uCaptureTimeMs = m_pSession->Lock()->CaptureTimeOf(m_unit.uSsrc, m_unit.uTimestamp, format.uClockRate);
    Deliver(data, m_unit.data, uCaptureTimeMs);
}

void RtpReceiver::SetSink(IMediaDataRecvSink* pSink) {
    if (!pSink) {
        std::unique_lock lock(m_videoMutex);
        m_assembler.Stop();
        AdvanceVideo(lock);
    }
    m_sink.Set(pSink);
}

void RtpReceiver::Close() {
    SetSink(nullptr);
    RemoveHook();
    {
        const std::lock_guard lock(m_videoMutex);
        m_bClosed = true;  // A goodbye that comes meanwhile sets no timer.
        m_uTimerAt.reset();
    }
    m_gapTimer.Cancel();
    {
        const std::lock_guard lock(m_takeOverMutex);
        m_bTakeOverClosed = true;
        m_uTakeOverAt.reset();
    }
    m_takeOverTimer.Cancel();
}

bool RtpReceiver::AddHook(kro::IKroExternalRenderer* pRenderer, bool bDataTerminated) {
    Hook eExpected = Hook::None;
    if (!m_eHook.compare_exchange_strong(eExpected, bDataTerminated ? Hook::Terminal : Hook::Tap)) {
        return false;
    }
    m_hook.Set(pRenderer);
    return true;
}

bool RtpReceiver::RemoveHook() {
    m_hook.Set(nullptr);
    return m_eHook.exchange(Hook::None) != Hook::None;
}

}  // namespace nasp
