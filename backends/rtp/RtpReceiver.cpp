#include "backends/rtp/RtpReceiver.h"

#include <algorithm>
#include <utility>

#include "kro/KroExternalMedia.h"

namespace nasp {
namespace {

/// How many channels' turns the calling thread has. One that has any waits for no other's, so that two threads never
/// wait for each other's turn.
thread_local uint32_t t_uTurns = 0;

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
    Place place;
    const std::optional<Admission> admission = Admit(packet, bytes, replays, uTakeOverAt, place);
    ScheduleTakeOver(uTakeOverAt);
    if (!admission || admission->bForeign) {
        return kro::KRO_E_FAIL;  // The track takes nothing of it, which its host may want to know.
    }
    if (admission->bDuplicate || admission->eTurn == Turn::Left) {
        return kro::KRO_S_OK;  // One that is left in the order is passed by the thread that has the turn.
    }
    if (admission->eTurn == Turn::Free) {
        // What the channel kept of a source that has taken over comes first, as it came.
        PassAll(m_uLabel, replays);
        Pass(m_uLabel, *packet, bytes, *admission);
        PassOn(m_uLabel, nullptr);
    } else {
        place.pPacket = &*packet;
        place.bytes = bytes;
        place.pAdmission = &*admission;
        PassOn(m_uLabel, &place);
    }
    return kro::KRO_S_OK;
}

void RtpReceiver::PassAll(uint32_t uLabel, const std::vector<Replay>& replays) {
    for (const Replay& replay : replays) {
        Pass(uLabel, *ParseRtpPacket(replay.packet.bytes), replay.packet.bytes, replay.admission);
    }
}

bool RtpReceiver::IsHandInFull() {
    if (!Passing()) {
        return false;  // Taken only under the session's lock, which the caller holds.
    }
    const std::lock_guard lock(m_turnMutex);
    return Passing() && MustNotWait() && m_uHandedIn >= kMaxHandedInPackets;
}

bool RtpReceiver::MustNotWait() const {
    return t_uTurns > 0 || IsTimerThread();
}

bool RtpReceiver::IsTimerThread() const {
    const AYqThread* pTimerThread = m_pSession->TimerThread();
    return pTimerThread && pTimerThread->IsCurrent();
}

void RtpReceiver::MoveIn(std::vector<Replay>& replays) {
    if (!m_bTurnClosed) {
        for (Replay& replay : replays) {
            m_waiting.push_back({std::move(replay.packet.bytes), replay.admission});
        }
    }
    replays.clear();
}

RtpReceiver::Turn RtpReceiver::TakeTurn(std::vector<Replay>& replays, Place& place, Bytes bytes,
                                        const Admission& admission) {
    const std::lock_guard lock(m_turnMutex);
    if (!Passing() && m_waiting.empty()) {
        SetPassing(true);
        ++t_uTurns;
        return Turn::Free;  // The host's bytes are valid while it passes them itself.
    }
    MoveIn(replays);
    if (Passing() && MustNotWait()) {
        if (!m_bTurnClosed) {
            m_waiting.push_back({{bytes.begin(), bytes.end()}, admission, nullptr, true});
            ++m_uHandedIn;
        }
        return Turn::Left;
    }
    return PlaceIn(place);
}

RtpReceiver::Turn RtpReceiver::PlaceIn(Place& place) {
    if (!Passing()) {
        SetPassing(true);
        ++t_uTurns;
        place.bGranted = true;  // What the timer's thread left comes first.
    } else {
        place.bWaits = true;
        ++m_uPlaces;
    }
    m_waiting.push_back({{}, {}, &place});
    return Turn::Placed;
}

bool RtpReceiver::TakeTurnForTimer(std::vector<Replay>& replays) {
    const std::lock_guard lock(m_turnMutex);
    MoveIn(replays);
    if (Passing() || (m_waiting.empty() && !m_bGapsDue)) {
        return false;  // The thread that has the turn passes them.
    }
    SetPassing(true);
    ++t_uTurns;
    return true;
}

RtpReceiver::Turn RtpReceiver::TakeTurnToStop(Place& place) {
    const std::lock_guard lock(m_turnMutex);
    return Passing() && MustNotWait() ? Turn::Left : PlaceIn(place);
}

void RtpReceiver::OnGapsDue() {
    bool bTurn = false;
    {
        const auto state = m_pSession->Lock();
        const std::lock_guard lock(m_turnMutex);
        m_bGapsDue = true;  // Else the thread that has the turn sees it before it lets the turn go.
        bTurn = !Passing();
        SetPassing(true);
        t_uTurns += bTurn ? 1 : 0;
    }
    if (bTurn) {
        PassOn(m_uLabel, nullptr);
    }
}

void RtpReceiver::PassOn(uint32_t uLabel, Place* pPlace) {
    std::unique_lock lock(m_turnMutex);
    if (!pPlace && m_waiting.empty() && !m_bGapsDue) {
        SetPassing(false);  // Nothing came meanwhile, as is most often so.
        --t_uTurns;
        return;
    }
    if (pPlace && pPlace->bWaits) {
        m_turnGranted.wait(lock, [&] { return pPlace->bGranted; });
        ++t_uTurns;
    }
    std::optional<bool> bTimer;  // Asked only once something that the channel holds is to be passed.
    uint64_t uSliceStart = 0;
    uint32_t uPassed = 0;
    while (true) {
        // Kept packets came before the timer gave up gaps, and would make a picture that they begin look
        // unfinished.
        if (m_bGapsDue && (m_waiting.empty() || m_waiting.front().pPlace)) {
            m_bGapsDue = false;
            lock.unlock();
            std::unique_lock video(m_videoMutex);
            m_assembler.GiveUpGaps(Now());
            ScheduleGapTimer();
            DeliverVideo(video);
            video.unlock();
            lock.lock();
            continue;
        }
        if (m_waiting.empty()) {
            break;
        }
        Waiting& next = m_waiting.front();
        if (next.pPlace && next.pPlace == pPlace) {
            m_waiting.pop_front();
            lock.unlock();
            if (pPlace->pPacket) {
                Pass(uLabel, *pPlace->pPacket, pPlace->bytes, *pPlace->pAdmission);
            }
            if (pPlace->bStops) {
                std::unique_lock video(m_videoMutex);
                m_assembler.Stop();
                DeliverVideo(video);
            }
            pPlace = nullptr;
            lock.lock();
            continue;
        }
        if (next.pPlace) {
            Grant(*next.pPlace);
            return;
        }
        if (!bTimer) {
            // One that has a place of its own goes as far as that, which is no further than what it found before it.
            bTimer = !pPlace && IsTimerThread();
            uSliceStart = Now();
        }
        if (*bTimer && m_uPlaces > 0) {
            // A host's thread waits: it passes what comes before its own packet, so the timer's thread goes on.
            Grant(*std::find_if(m_waiting.begin(), m_waiting.end(), [](const Waiting& w) { return w.pPlace; })->pPlace);
            return;
        }
        if (*bTimer && (uPassed == kTimerSlicePackets || Now() - uSliceStart >= kTimerSlice)) {
            SetPassing(false);
            --t_uTurns;
            lock.unlock();
            ScheduleTakeOver(Now());  // The next tick goes on, unless a packet's thread takes the turn first.
            return;
        }
        Waiting item = std::move(next);
        m_waiting.pop_front();
        m_uHandedIn -= item.bHandedIn ? 1 : 0;
        lock.unlock();
        Pass(uLabel, *ParseRtpPacket(item.bytes), item.bytes, item.admission);
        ++uPassed;
        lock.lock();
    }
    SetPassing(false);
    --t_uTurns;
}

void RtpReceiver::Grant(Place& place) {
    place.bGranted = true;
    --m_uPlaces;
    --t_uTurns;
    m_turnGranted.notify_all();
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
/// no packet comes to tell; and what the timer's thread left of a takeover goes on.
void RtpReceiver::OnTakeOverTimer() {
    const auto pKeepAlive = weak_from_this().lock();
    if (!pKeepAlive) {
        return;
    }
    {
        const std::lock_guard lock(m_takeOverMutex);
        m_uTakeOverAt.reset();
    }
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
        bTurn = TakeTurnForTimer(replays);
        uNext = m_channel.TakeOverAt();
    }
    ScheduleTakeOver(uNext);
    if (bTurn) {
        PassOn(m_uLabel, nullptr);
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
                                                         std::optional<uint64_t>& uTakeOverAt, Place& place) {
    ChannelState& channel = m_channel;
    auto state = m_pSession->Lock();
    if (state->receiving.IsBlocked() || IsHandInFull()) {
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
    if (bDelivered) {
        admission.eTurn = TakeTurn(replays, place, bytes, admission);
    }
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
    ScheduleGapTimer();
    DeliverVideo(lock);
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
    // What it finishes, the timer gives up once the last packets have had time to come.
    const std::lock_guard lock(m_videoMutex);
    m_assembler.End(uSsrc, Now());
    ScheduleGapTimer();
}

void RtpReceiver::OnTimer() {
    // The sink may release the channel; and a goodbye may have held the last reference, given up meanwhile.
    const auto pKeepAlive = weak_from_this().lock();
    if (!pKeepAlive) {
        return;
    }
    {
        const std::lock_guard lock(m_videoMutex);
        m_uTimerAt.reset();
    }
    OnGapsDue();
}

/// Call with m_videoMutex held.
void RtpReceiver::ScheduleGapTimer() {
    const std::optional<uint64_t> uDeadline = m_assembler.GapDeadline();
    if (uDeadline && !m_bClosed && (!m_uTimerAt || *uDeadline < *m_uTimerAt)) {
        m_uTimerAt = uDeadline;
        const uint64_t uNow = Now();
        const uint64_t uDelay = *uDeadline > uNow ? *uDeadline - uNow : 0;
        m_gapTimer.ScheduleInThread(m_pSession->TimerThread(), this, CYqTimeValue(0, static_cast<int64_t>(uDelay)), 1);
    }
}

void RtpReceiver::DeliverVideo(std::unique_lock<CYqMutexThread>& lock) {
    while (m_assembler.Pop(m_unit)) {
        const PayloadFormat format = m_videoFormat;
        lock.unlock();
        DeliverUnit(format);
        lock.lock();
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
        Place place;
        place.bStops = true;
        Turn eTurn{};
        {
            const auto state = m_pSession->Lock();
            eTurn = TakeTurnToStop(place);
        }
        if (eTurn == Turn::Placed) {
            PassOn(m_uLabel, &place);
        } else {
            {
                const std::lock_guard lock(m_videoMutex);
                m_assembler.Stop();
            }
            OnGapsDue();  // Delivered by the thread that has the turn, to the sink that it finds.
        }
    }
    m_sink.Set(pSink);
}

void RtpReceiver::Close() {
    {
        const std::lock_guard lock(m_turnMutex);
        m_bTurnClosed = true;
        // A thread that waits for its place is still handed the turn, and passes its packet to no sink.
        std::erase_if(m_waiting, [](const Waiting& waiting) { return !waiting.pPlace; });
        m_uHandedIn = 0;
    }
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
