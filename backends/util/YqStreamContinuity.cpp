#include "backends/util/YqStreamContinuity.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int64_t kMicrosecondsPerSecond = 1'000'000;

int Ahead(uint16_t uNewest, uint16_t uSequence) {
    return static_cast<int16_t>(uSequence - uNewest);
}

/// How much later than uFrom the packet's timestamp lies, in microseconds; negative when earlier.
int64_t TimestampLead(uint32_t uFrom, const CYqStreamContinuity::Packet& packet) {
    const int64_t iTicks = static_cast<int32_t>(packet.uTimestamp - uFrom);
    return packet.uClockRate == 0 ? 0 : iTicks * kMicrosecondsPerSecond / packet.uClockRate;
}

int64_t TimestampLead(const CYqStreamContinuity::Packet& newest, const CYqStreamContinuity::Packet& packet) {
    return TimestampLead(newest.uTimestamp, packet);
}

int64_t Silence(const CYqStreamContinuity::Packet& newest, const CYqStreamContinuity::Packet& packet) {
    return static_cast<int64_t>(packet.uArrival - newest.uArrival);
}

/// How much later the packet comes than it would have beside the newest, had both taken the same time on the way.
int64_t Lateness(const CYqStreamContinuity::Packet& newest, const CYqStreamContinuity::Packet& packet) {
    return Silence(newest, packet) - TimestampLead(newest, packet);
}

}  // namespace

bool CYqStreamContinuity::Stream::Fits(const Packet& packet, int64_t iLatestLead) const {
    const int iAhead = Ahead(newest.uSequence, packet.uSequence);
    const int64_t iLead = TimestampLead(newest, packet);
    return iAhead >= -kYqMaxMisorder && iAhead <= kYqMaxDropout && iLead >= -static_cast<int64_t>(kYqMaxLateness) &&
           iLead <= iLatestLead;
}

bool CYqStreamContinuity::Stream::Explains(const Packet& packet) const {
    return TimestampLead(uLeading, packet) <= iReachBack + kYqMaxTimestampLead;
}

bool CYqStreamContinuity::Stream::Lacks(uint16_t uSequence) const {
    const int iBehind = -Ahead(newest.uSequence, uSequence);
    if (iBehind < 0) {
        return -iBehind <= kYqMaxResumeGap;
    }
    return iBehind <= iReach && !seen[uSequence % kHistory];
}

bool CYqStreamContinuity::Stream::Encloses(uint16_t uSequence) const {
    return Ahead(newest.uSequence, uSequence) < 0 && Lacks(uSequence) && !Lacks(static_cast<uint16_t>(uSequence + 1));
}

void CYqStreamContinuity::Stream::Note(const Packet& packet) {
    const int iAhead = Ahead(newest.uSequence, packet.uSequence);
    // The leading timestamp follows the stream forward, and across a leap back; packets in order that lie behind it
    // show how far the stream's own order reaches. A step back further than kYqMaxLateness and than that reach is
    // taken for a leap, until the stream comes back past where it stepped from sooner than its clock would have: then
    // it was the stream's order, as with B-frames at a low rate, and shows how far that reaches.
    if (iAhead > 0 && stepBack && TimestampLead(stepBack->uFrom, packet) > 0) {
        if (Lateness(stepBack->packet, packet) < -static_cast<int64_t>(kYqMaxLateness)) {
            iReachBack = std::max(iReachBack, -TimestampLead(stepBack->uFrom, stepBack->packet));
        }
        stepBack.reset();
    }
    const int64_t iLead = TimestampLead(uLeading, packet);
    if (iLead > 0 || iLead < -std::max(static_cast<int64_t>(kYqMaxLateness), iReachBack)) {
        if (iLead < 0 && iAhead > 0) {
            stepBack = StepBack{stepBack ? stepBack->uFrom : uLeading, packet};
        }
        uLeading = iLead > 0 || iAhead > 0 ? packet.uTimestamp : uLeading;
    } else if (iAhead > 0) {
        iReachBack = std::max(iReachBack, -iLead);
    }
    if (iAhead > 0) {
        for (int i = 1; i < std::min(iAhead, static_cast<int>(kHistory)); ++i) {
            seen.reset(static_cast<uint16_t>(packet.uSequence - i) % kHistory);
        }
        newest = packet;
    }
    iReach = std::min(std::max(iReach + std::max(iAhead, 0), -iAhead), static_cast<int>(kHistory) - 1);
    if (-iAhead <= iReach) {
        seen.set(packet.uSequence % kHistory);
    }
}

CYqStreamContinuity::Judgement CYqStreamContinuity::Judge(const Packet& packet) {
    const std::optional<Pending> stray = std::exchange(m_stray, std::nullopt);
    if (!m_stream) {
        return {BeginAfresh(packet)};
    }
    const bool bFollowsStray = stray && static_cast<uint16_t>(stray->packet.uSequence + 1) == packet.uSequence;
    if (bFollowsStray && !IsEnclosed(packet)) {
        BeginAfresh(stray->packet);
        return {Continue(packet), stray->packet, Verdict::BeginsAfresh};
    }
    const int iAhead = Ahead(m_stream->newest.uSequence, packet.uSequence);
    const Verdict eVerdict = JudgeAlone(packet);
    if (!stray) {
        return {eVerdict};
    }
    const bool bGoesOn = eVerdict == Verdict::Continues && iAhead > 0;
    // Its successor, of the stream, may show it to lie between two packets that the stream has had.
    const bool bEnclosed =
        eVerdict == Verdict::Continues && bFollowsStray && m_stream->Encloses(stray->packet.uSequence);
    if ((bGoesOn && stray->bFitsStream) || bEnclosed) {
        m_stream->Note(stray->packet);  // It was a late packet of the stream after all.
        return {eVerdict, stray->packet, Verdict::Continues};
    }
    if (bGoesOn || eVerdict == Verdict::Stray || eVerdict == Verdict::BeginsAfresh) {
        return {eVerdict, stray->packet, Verdict::Stray};
    }
    m_stray = stray;  // A late packet or a straggler is no news of it.
    return {eVerdict};
}

CYqStreamContinuity::Verdict CYqStreamContinuity::JudgeAlone(const Packet& packet) {
    const Stream& stream = *m_stream;
    const Packet& newest = stream.newest;
    const int iAhead = Ahead(newest.uSequence, packet.uSequence);
    if (IsStraggler(packet) && !(iAhead > 0 && iAhead <= kYqMaxResumeGap)) {
        return Verdict::Straggler;
    }
    if (IsEnclosed(packet)) {
        return Continue(packet);
    }
    if (m_uGoodbyeAt) {
        // What the BYE overtook was sent before it, and had not come.
        if (packet.uArrival < *m_uGoodbyeAt + kYqMaxLateness && stream.Lacks(packet.uSequence) &&
            stream.Fits(packet, LeadUntil(*m_uGoodbyeAt) + kYqMaxTimestampLead)) {
            return Continue(packet);
        }
        const int64_t iLead = TimestampLead(newest, packet);
        if (iAhead > 0 && iAhead <= kYqMaxResumeGap && iLead >= 0 &&
            iLead <= Silence(newest, packet) + kYqMaxTimestampLead) {
            m_uGoodbyeAt.reset();  // The sender goes on where it stopped.
            return Continue(packet);
        }
        return BeginAfresh(packet);
    }
    if (iAhead > 0 && iAhead <= kYqMaxDropout) {
        return Continue(packet);
    }
    if (iAhead <= 0 && iAhead >= -kYqMaxMisorder && Lateness(newest, packet) <= static_cast<int64_t>(kYqMaxLateness)) {
        // Unless the stream's order explains its timestamp, the sender's clock may have gone on while its numbers
        // went back.
        return stream.Explains(packet) ? Continue(packet) : HoldStray(packet, true);
    }
    if (Silence(newest, packet) >= static_cast<int64_t>(kYqMaxLateness)) {
        return BeginAfresh(packet);
    }
    return HoldStray(packet, false);
}

CYqStreamContinuity::Verdict CYqStreamContinuity::HoldStray(const Packet& packet, bool bFitsStream) {
    m_stray = Pending{packet, bFitsStream};
    return Verdict::Stray;
}

/// A packet whose number the stream lacks between two that it has had, while the stream may still send it: it can only
/// be the stream's, however far its timestamp lies.
bool CYqStreamContinuity::IsEnclosed(const Packet& packet) const {
    return packet.uArrival < m_uGoodbyeAt.value_or(m_stream->newest.uArrival) + kYqMaxLateness &&
           m_stream->Encloses(packet.uSequence);
}

/// A packet that the stream before the last new beginning sent and that has not come, while it still may.
bool CYqStreamContinuity::IsStraggler(const Packet& packet) const {
    return m_previous && packet.uArrival < m_previous->uUntil && m_previous->stream.Lacks(packet.uSequence) &&
           m_previous->stream.Fits(packet, m_previous->iLatestLead);
}

void CYqStreamContinuity::OnGoodbye(uint64_t uNow) {
    if (m_stream && !m_uGoodbyeAt) {
        m_uGoodbyeAt = uNow;
    }
}

/// How far after the newest packet's timestamp one that was sent by `uMoment` can lie. A BYE may overtake the newest.
int64_t CYqStreamContinuity::LeadUntil(uint64_t uMoment) const {
    return std::max<int64_t>(static_cast<int64_t>(uMoment - m_stream->newest.uArrival), 0);
}

CYqStreamContinuity::Verdict CYqStreamContinuity::Continue(const Packet& packet) {
    m_stream->Note(packet);
    return Verdict::Continues;
}

CYqStreamContinuity::Verdict CYqStreamContinuity::BeginAfresh(const Packet& packet) {
    m_previous.reset();
    if (m_stream) {
        // The old stream's stragglers were sent before its BYE, or else about when its newest packet was.
        const int64_t iLatestLead = (m_uGoodbyeAt ? LeadUntil(*m_uGoodbyeAt) : 0) + kYqMaxTimestampLead;
        m_previous = Ended{*m_stream, iLatestLead, packet.uArrival + kYqMaxLateness};
    }
    m_stream = Stream{packet, {}};
    m_stream->uLeading = packet.uTimestamp;
    m_stream->Note(packet);
    m_uGoodbyeAt.reset();
    m_stray.reset();
    ++m_uStreams;
    return Verdict::BeginsAfresh;
}
