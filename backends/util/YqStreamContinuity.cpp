#include "backends/util/YqStreamContinuity.h"

#include <algorithm>

namespace {

constexpr int64_t kMicrosecondsPerSecond = 1'000'000;

int Ahead(uint16_t uNewest, uint16_t uSequence) {
    return static_cast<int16_t>(uSequence - uNewest);
}

/// How much later than the newest packet's the packet's timestamp lies, in microseconds; negative when earlier.
int64_t TimestampLead(const CYqStreamContinuity::Packet& newest, const CYqStreamContinuity::Packet& packet) {
    const int64_t iTicks = static_cast<int32_t>(packet.uTimestamp - newest.uTimestamp);
    return packet.uClockRate == 0 ? 0 : iTicks * kMicrosecondsPerSecond / packet.uClockRate;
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

bool CYqStreamContinuity::Stream::Lacks(uint16_t uSequence) const {
    const int iBehind = -Ahead(newest.uSequence, uSequence);
    return iBehind < 0 || (iBehind <= iReach && !seen[uSequence % kHistory]);
}

void CYqStreamContinuity::Stream::Note(const Packet& packet) {
    const int iAhead = Ahead(newest.uSequence, packet.uSequence);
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

CYqStreamContinuity::Verdict CYqStreamContinuity::Judge(const Packet& packet) {
    if (!m_stream || m_uConfirming == packet.uSequence) {
        return BeginAfresh(packet);
    }
    const Stream& stream = *m_stream;
    const Packet& newest = stream.newest;
    const int iAhead = Ahead(newest.uSequence, packet.uSequence);
    if (IsStraggler(packet) && !(iAhead > 0 && iAhead <= kYqMaxResumeGap)) {
        return Verdict::Straggler;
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
    if (iAhead <= 0 && iAhead >= -kYqMaxMisorder) {
        if (TimestampLead(newest, packet) > kYqMaxTimestampLead) {
            return BeginAfresh(packet);  // The sender's clock went on while its numbers went back.
        }
        if (Lateness(newest, packet) <= static_cast<int64_t>(kYqMaxLateness)) {
            return Continue(packet);
        }
    }
    if (Silence(newest, packet) >= static_cast<int64_t>(kYqMaxLateness)) {
        return BeginAfresh(packet);
    }
    m_uConfirming = static_cast<uint16_t>(packet.uSequence + 1);
    return Verdict::Stray;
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
    if (Ahead(m_stream->newest.uSequence, packet.uSequence) > 0) {
        m_uConfirming.reset();  // Only the very next number confirms a stray; a late packet or a duplicate is no news.
    }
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
    m_stream->Note(packet);
    m_uGoodbyeAt.reset();
    m_uConfirming.reset();
    ++m_uStreams;
    return Verdict::BeginsAfresh;
}
