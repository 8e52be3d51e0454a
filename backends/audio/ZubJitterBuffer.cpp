#include "backends/audio/ZubJitterBuffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "backends/audio/ZubCodec.h"

namespace zub {
namespace {

constexpr int32_t kMaxDropout = 3000;  // As in RFC 3550, A.1.
// In packets: the standing backlog that is put up with, and what is left of a larger one.
constexpr uint32_t kMaxBacklog = 10;
constexpr uint32_t kTrimmedBacklog = 3;

int32_t Distance(uint16_t uFrom, uint16_t uTo) {
    return static_cast<int16_t>(uTo - uFrom);
}

}  // namespace

bool CJitterBuffer::Insert(const ZubAudioPacket& packet, const AudioCodecRow& codec) {
    ++m_counters[ZubJitterStatistics::Received];
    if (!Follow(packet) || !Admit(packet.uSequence)) {
        return true;
    }
    const uint32_t uWaitingBefore = m_uWaiting;
    while (Distance(m_uNext, packet.uSequence) >= kCapacity) {
        Discard();
    }
    const bool bKeptAll = m_uWaiting == uWaitingBefore;
    Packet& slot = SlotOf(packet.uSequence);
    slot.pCodec = &codec;
    slot.uTimestamp = packet.uRtpTimestamp;
    slot.uLength = packet.uLength;
    slot.uSequence = packet.uSequence;
    slot.bWaiting = true;
    std::memcpy(slot.payload, packet.pPayload, packet.uLength);
    ++m_uWaiting;
    return bKeptAll;
}

// Starts anew for another source, or once two packets in a row confirm that the numbering has jumped.
bool CJitterBuffer::Follow(const ZubAudioPacket& packet) {
    if (m_uSSRC == packet.uSSRC) {
        const int32_t iAhead = Distance(m_uNext, packet.uSequence);
        if (iAhead >= -kCapacity && iAhead <= kMaxDropout) {
            m_uAfterJump.reset();
            return true;
        }
        if (m_uAfterJump != packet.uSequence) {
            m_uAfterJump = static_cast<uint16_t>(packet.uSequence + 1);
            ++m_counters[ZubJitterStatistics::Late];
            return false;
        }
    }
    for (Packet& slot : m_slots) {
        slot.pCodec = nullptr;
        slot.bWaiting = false;
    }
    m_uSSRC = packet.uSSRC;
    m_uAfterJump.reset();
    m_uNext = m_uHighest = packet.uSequence;
    m_uWaiting = 0;
    m_bPlaying = false;
    m_backlog = {};
    return true;
}

bool CJitterBuffer::Admit(uint16_t uSequence) {
    const Packet& slot = SlotOf(uSequence);
    const bool bBehind = Distance(m_uNext, uSequence) < 0;
    if (slot.pCodec && slot.uSequence == uSequence && (slot.bWaiting || bBehind)) {
        ++m_counters[ZubJitterStatistics::Duplicated];
        return false;
    }
    if (bBehind) {
        // Until playout begins, the stream may still turn out to start earlier.
        if (m_bPlaying || Distance(uSequence, m_uHighest) >= kCapacity) {
            ++m_counters[ZubJitterStatistics::Late];
            return false;
        }
        m_uNext = uSequence;
    }
    if (Distance(m_uHighest, uSequence) < 0) {
        ++m_counters[ZubJitterStatistics::Reordered];
    } else {
        m_uHighest = uSequence;
    }
    return true;
}

// Answers whether a packet was waiting in the slot left behind.
bool CJitterBuffer::Advance() {
    Packet& slot = SlotOf(m_uNext++);
    if (!slot.bWaiting) {
        return false;
    }
    slot.bWaiting = false;
    --m_uWaiting;
    return true;
}

void CJitterBuffer::Discard() {
    ++m_counters[Advance() ? ZubJitterStatistics::Overflowed : ZubJitterStatistics::Lost];
}

const CJitterBuffer::Packet* CJitterBuffer::Peek(uint32_t& uMissing) const {
    for (uMissing = 0; m_uWaiting > 0; ++uMissing) {
        const Packet& slot = m_slots[(m_uNext + uMissing) % kCapacity];
        if (slot.bWaiting) {
            return &slot;
        }
    }
    return nullptr;
}

void CJitterBuffer::Pop() {
    m_bPlaying = true;
    while (!Advance()) {
        ++m_counters[ZubJitterStatistics::Lost];
    }
}

// The watch lasts as long as a full buffer takes to play, so a burst that drains by itself loses nothing.
void CJitterBuffer::CatchUp() {
    m_backlog.uLowest = std::min(m_backlog.uLowest, m_uWaiting);
    if (++m_backlog.iPlayed < kCapacity) {
        return;
    }
    const uint32_t uStanding = std::exchange(m_backlog, {}).uLowest;
    if (uStanding > kMaxBacklog) {
        for (const uint32_t uKept = m_uWaiting - uStanding + kTrimmedBacklog; m_uWaiting > uKept;) {
            Discard();
        }
    }
}

void CJitterBuffer::FillStatistics(ZubJitterStatistics& statistics) const {
    const auto durationMs = [](const Packet& packet) { return packet.uLength * 1000 / ClockRate(*packet.pCodec); };
    std::copy(m_counters.begin(), m_counters.end(), statistics.uCounters);
    for (const Packet& slot : m_slots) {
        statistics.uBufferedMs += slot.bWaiting ? durationMs(slot) : 0;
    }
    const Packet& newest = m_slots[m_uHighest % kCapacity];
    statistics.uFrameLengthMs = newest.pCodec ? durationMs(newest) : 0;
}

}  // namespace zub
