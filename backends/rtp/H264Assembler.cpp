#include "backends/rtp/H264Assembler.h"

#include <utility>

namespace nasp {
namespace {

/// A packet this far behind is not late: its sender has started afresh.
constexpr int kMaxLateness = 1024;
/// At the start of a stream, how many packets may overtake the first one.
constexpr size_t kStartWindow = 8;

}  // namespace

void H264Assembler::Push(const RtpPacket& packet) {
    const RtpHeader& header = packet.header;
    if (header.uSsrc != m_uSsrc || Ahead(header.uSequence) <= -kMaxLateness) {
        Restart(header);
    }
    const Position position{header.uSequence, header.uTimestamp, header.bMarker};
    if (!m_bStarted) {
        m_uNextSequence = Ahead(header.uSequence) < 0 ? header.uSequence : m_uNextSequence;
        Hold(position, packet.payload);
        m_bStarted = header.bMarker || m_uHeldCount == kStartWindow;
    } else if (Ahead(header.uSequence) == 0) {
        Consume(position, packet.payload);
    } else if (Ahead(header.uSequence) > 0) {
        Hold(position, packet.payload);
    }
    if (m_bStarted) {
        ReleaseHeld();
    }
    if (m_uHeldCount == kMaxHeldPackets) {
        SkipGap();
    }
}

void H264Assembler::Restart(const RtpHeader& header) {
    const bool bWasRunning = m_uSsrc.has_value();
    m_uSsrc = header.uSsrc;
    m_uNextSequence = header.uSequence;
    m_uTimestamp = header.uTimestamp;
    m_uHeldCount = 0;
    m_bStarted = m_bAfterGap = m_bUnitOpen = false;
    if (bWasRunning) {
        Emit(true);
    }
}

void H264Assembler::Hold(const Position& position, Bytes payload) {
    if (m_uHeldCount == m_held.size()) {
        m_held.emplace_back();
    }
    const auto spare = m_held.begin() + static_cast<ptrdiff_t>(m_uHeldCount);
    const auto place = std::find_if(m_held.begin(), spare, [&](const HeldPacket& held) {
        return Ahead(held.position.uSequence) >= Ahead(position.uSequence);
    });
    if (place != spare && place->position.uSequence == position.uSequence) {
        return;
    }
    spare->position = position;
    spare->payload.assign(payload.begin(), payload.end());
    std::rotate(place, spare, spare + 1);
    ++m_uHeldCount;
}

void H264Assembler::ReleaseHeld() {
    while (FirstHeld() == m_uNextSequence) {
        Consume(m_held.front().position, m_held.front().payload);
        std::rotate(m_held.begin(), m_held.begin() + 1, m_held.begin() + static_cast<ptrdiff_t>(m_uHeldCount));
        --m_uHeldCount;
    }
}

std::optional<uint16_t> H264Assembler::FirstHeld() const {
    return m_uHeldCount == 0 ? std::nullopt : std::optional(m_held.front().position.uSequence);
}

void H264Assembler::SkipGap() {
    if (const std::optional<uint16_t> uFirst = FirstHeld()) {
        m_bAfterGap = m_bAfterGap || *uFirst != m_uNextSequence;
        m_uNextSequence = *uFirst;
        m_bStarted = true;
        ReleaseHeld();
    }
}

void H264Assembler::Consume(const Position& position, Bytes payload) {
    m_uNextSequence = static_cast<uint16_t>(position.uSequence + 1);
    if (payload.empty()) {
        return;
    }
    const bool bAfterGap = std::exchange(m_bAfterGap, false);
    const bool bGapHasVictim = m_bUnitOpen;
    m_bUnitDamaged = m_bUnitDamaged || bAfterGap;
    if (m_bUnitOpen && position.uTimestamp != m_uTimestamp) {
        FinishUnit();
    }
    if (!m_bUnitOpen) {
        m_uTimestamp = position.uTimestamp;
        m_bUnitOpen = true;
        m_bUnitDamaged = bAfterGap && !CanBeginH264Picture(payload);
        m_depacketizer = {};
        m_unit.clear();
        if (bAfterGap && !bGapHasVictim && !m_bUnitDamaged) {
            Emit(true);  // Whole pictures are missing between two sound ones.
        }
    }
    m_bUnitDamaged = m_bUnitDamaged || !m_depacketizer.Append(payload, m_unit) || m_unit.size() > kMaxUnitSize;
    if (position.bMarker) {
        FinishUnit();
    }
}

void H264Assembler::FinishUnit() {
    m_bUnitOpen = false;
    Emit(m_bUnitDamaged || m_depacketizer.IsInsideUnit());
}

void H264Assembler::Emit(bool bLost) {
    if (m_ready.size() == kMaxReadyUnits || m_uReadyBytes > kMaxUnitSize) {
        // Nobody is taking the units: all that waits becomes one loss.
        m_ready.clear();
        m_uReadyBytes = 0;
        bLost = true;
    }
    m_ready.push_back({*m_uSsrc, m_uTimestamp, {}});
    if (!bLost) {
        m_uReadyBytes += m_unit.size();
        m_ready.back().data = std::exchange(m_unit, std::exchange(m_spare, {}));
    }
}

bool H264Assembler::Pop(AccessUnit& unit) {
    if (unit.data.capacity() > m_spare.capacity()) {
        m_spare.swap(unit.data);
    }
    if (m_ready.empty()) {
        return false;
    }
    unit = std::move(m_ready.front());
    m_ready.erase(m_ready.begin());
    m_uReadyBytes -= unit.data.size();
    return true;
}

}  // namespace nasp
