#include "backends/audio/ZubJitterBuffer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "backends/audio/ZubCodec.h"

namespace zub {
namespace {

// The standing backlog that is put up with, what is left of a larger one, and how long the backlog is watched: as
// long as a burst of a few seconds takes to drain by itself, which then loses nothing.
constexpr uint64_t kMaxBacklogUs = 200'000;
constexpr uint64_t kTrimmedBacklogUs = 60'000;
constexpr uint64_t kBacklogWatchUs = 2'560'000;
// Room in the ring before a packet that takes its place after a leap, or the first to arrive of a stream that follows
// another, for packets older than it that come after it: more than a listener waits before it plays a stream.
constexpr uint32_t kLeadInMs = 1000;

constexpr uint32_t ClockRateBound(bool bFastest) {
    uint32_t uBound = bFastest ? 0 : UINT32_MAX;
    for (const AudioCodecRow& row : AudioCodecTable) {
        const auto uRate = static_cast<uint32_t>(row.iClockRate);
        uBound = bFastest ? std::max(uBound, uRate) : std::min(uBound, uRate);
    }
    return uBound;
}

// A power of two, so that a timestamp finds its place across the wrap of 32 bits too.
constexpr uint32_t kRingBytes = std::bit_ceil(CJitterBuffer::kSpanMs * ClockRateBound(true) / 1000);
static_assert(CJitterBuffer::kSpanMs >=
              (uint64_t{CJitterBuffer::kMaxPayloadBytes} * 1000 + ClockRateBound(false) - 1) / ClockRateBound(false));
static_assert(CJitterBuffer::kMaxPayloadBytes <= kRingBytes);
// Slots keep their sequence numbers across the wrap, and a distance within the slots and the dropout is unambiguous.
static_assert(0x10000 % CJitterBuffer::kSlots == 0 && CJitterBuffer::kSlots + kYqMaxDropout < 0x8000);

int32_t Distance(uint16_t uFrom, uint16_t uTo) {
    return static_cast<int16_t>(uTo - uFrom);
}

/// The timestamps from uFrom to uTo; negative when uTo comes first.
int32_t TimeBetween(uint32_t uFrom, uint32_t uTo) {
    return static_cast<int32_t>(uTo - uFrom);
}

int32_t SpanTicks(const AudioCodecRow& codec) {
    return static_cast<int32_t>(CJitterBuffer::kSpanMs * ClockRate(codec) / 1000);
}

uint32_t EndOf(const CJitterBuffer::Packet& packet) {
    return packet.uPlace + packet.uLength;
}

/// Where a packet's samples begin in the ring, and how many of them come before its end.
struct Place {
    Place(uint32_t uTimestamp, uint32_t uLength)
        : uAt(uTimestamp % kRingBytes), uFirst(std::min(uLength, kRingBytes - uAt)), uRest(uLength - uFirst) {}

    uint32_t uAt;
    uint32_t uFirst;
    uint32_t uRest;  ///< From the start of the ring.
};

uint64_t DurationUs(const CJitterBuffer::Packet& packet) {
    return uint64_t{packet.uLength} * 1'000'000 / ClockRate(*packet.pCodec);
}

}  // namespace

CJitterBuffer::CJitterBuffer() : m_slots(kSlots), m_samples(kRingBytes) {}

CJitterBuffer::Taken CJitterBuffer::Insert(const ZubAudioPacket& packet, const AudioCodecRow& codec) {
    ++m_counters[ZubJitterStatistics::Received];
    Taken taken;
    // The RTP library tells a new stream of the source by its number, since only it hears the source's BYE. It knows a
    // new stream by the packet after the first, so the stray held here may be that first.
    if (m_uSSRC != packet.uSSRC || m_uStream != packet.uReceiveValue) {
        m_continuity.Reset();
        m_uStream = packet.uReceiveValue;
        if (const std::optional<HeldStray> stray = std::exchange(m_stray, std::nullopt)) {
            const bool bFirst = stray->packet.uSSRC == packet.uSSRC &&
                                static_cast<uint16_t>(stray->packet.uSequence + 1) == packet.uSequence;
            taken = Take(*stray, bFirst ? m_continuity.Judge(Judged(*stray)).eVerdict : Verdict::Stray);
        }
    }
    const CYqStreamContinuity::Judgement judgement = m_continuity.Judge(Judged({packet, &codec}));
    if (judgement.stray && m_stray && m_stray->packet.uSequence == judgement.stray->uSequence) {
        taken = Take(*std::exchange(m_stray, std::nullopt), judgement.eStray);
    }
    if (judgement.eVerdict == Verdict::Stray) {
        // Kept until the next packet tells whether it begins a new stream.
        m_stray = HeldStray{{packet, &codec}, {packet.pPayload, packet.pPayload + packet.uLength}};
        m_stray->packet.pPayload = m_stray->payload.data();
        return taken;
    }
    const Taken now = Take({packet, &codec}, judgement.eVerdict);
    // The stray comes first, unless this packet began a stream after it.
    const Taken& first = now.bBegan || !taken.uFirst ? now : taken;
    return {taken.bKeptAll && now.bKeptAll, first.uFirst, first.uFirstArrivalMs, first.bBegan};
}

CYqStreamContinuity::Packet CJitterBuffer::Judged(const Arrived& arrived) {
    const ZubAudioPacket& packet = arrived.packet;
    return {packet.uSequence, packet.uRtpTimestamp, ClockRate(*arrived.pCodec), uint64_t{packet.uReceiveTimeMs} * 1000};
}

CJitterBuffer::Taken CJitterBuffer::Take(const Arrived& arrived, Verdict eVerdict) {
    const ZubAudioPacket& packet = arrived.packet;
    const AudioCodecRow& codec = *arrived.pCodec;
    if (eVerdict == Verdict::Stray || eVerdict == Verdict::Straggler) {
        ++m_counters[ZubJitterStatistics::Late];
        return {};
    }
    const bool bBegins = eVerdict == Verdict::BeginsAfresh;
    if (bBegins) {
        BeginAfresh(packet, codec);
    }
    if (!Admit(packet, codec)) {
        return {};
    }
    const uint32_t uWaitingBefore = m_uWaiting;
    MakeRoomFor(packet, codec);
    const bool bKeptAll = m_uWaiting == uWaitingBefore;
    Store(packet, codec);
    return {bKeptAll, packet.uSequence, packet.uReceiveTimeMs, bBegins};
}

// Starts anew for another source, and for a new stream that the source has begun, after what waits of the old one.
void CJitterBuffer::BeginAfresh(const ZubAudioPacket& packet, const AudioCodecRow& codec) {
    SetAsideWhatWaits();
    for (Packet& slot : m_slots) {
        slot.pCodec = nullptr;
        slot.bWaiting = false;
    }
    if (!m_ended.empty()) {
        const uint32_t uEnd = EndOf(m_ended.back().packet);
        m_uShift = uEnd + LeadInAfter(uEnd, packet, codec) - packet.uRtpTimestamp;
    }
    m_uSSRC = packet.uSSRC;
    m_uNext = m_uHighest = packet.uSequence;
    m_bPlaying = false;
    m_backlog = {};
}

void CJitterBuffer::SetAsideWhatWaits() {
    for (uint32_t uMissing = 0; m_uWaiting > 0; ++m_uNext) {
        const Packet& slot = SlotOf(m_uNext);
        if (!slot.bWaiting) {
            ++uMissing;
            continue;
        }
        if (m_ended.size() == kSlots) {
            Discard();  // Streams that follow each other faster than they play give way as a full buffer does.
        }
        m_ended.push_back({slot, std::exchange(uMissing, 0)});
        --m_uWaiting;
    }
}

bool CJitterBuffer::Admit(const ZubAudioPacket& packet, const AudioCodecRow& codec) {
    const uint16_t uSequence = packet.uSequence;
    const Packet& slot = SlotOf(uSequence);
    const bool bBehind = Distance(m_uNext, uSequence) < 0;
    if (slot.pCodec && slot.uSequence == uSequence && (slot.bWaiting || bBehind)) {
        ++m_counters[ZubJitterStatistics::Duplicated];
        return false;
    }
    const bool bReordered = Distance(m_uHighest, uSequence) < 0;
    // Until playout begins, the stream may still turn out to start earlier.
    const bool bTooEarly = bBehind && (m_bPlaying || Distance(uSequence, m_uHighest) >= kSlots);
    if (bTooEarly || (bReordered &&
                      (FindsNoPlaceBeforeALeap(packet) || ReachesIntoTheEnded(packet) || !FitsBefore(packet, codec)))) {
        ++m_counters[ZubJitterStatistics::Late];
        return false;
    }
    if (bBehind) {
        m_uNext = uSequence;
    }
    if (bReordered) {
        ++m_counters[ZubJitterStatistics::Reordered];
    } else {
        PlaceAfterALeap(packet, codec);
        m_uHighest = uSequence;
    }
    return true;
}

// One that the newest before the leap did not follow lies before the leap with the timestamps after it, in the room
// left for it. For an older one that place would be a guess.
bool CJitterBuffer::FindsNoPlaceBeforeALeap(const ZubAudioPacket& packet) const {
    const Packet& leap = SlotOf(m_uLeap);
    if (!leap.bWaiting || !leap.bAfterLeap || leap.uSequence != m_uLeap || Distance(packet.uSequence, m_uLeap) <= 0) {
        return false;
    }
    const uint32_t uPlace = packet.uRtpTimestamp + m_uShift;
    return Distance(m_uBeforeLeap, packet.uSequence) <= 0 || TimeBetween(m_uLeapFloor, uPlace) < 0 ||
           TimeBetween(uPlace + packet.uLength, leap.uPlace) < 0;
}

// As far as the span leaves room for it beside what waits, so that nothing that waits has to make way.
uint32_t CJitterBuffer::LeadInAfter(uint32_t uEnd, const ZubAudioPacket& packet, const AudioCodecRow& codec) const {
    uint32_t uMissing = 0;
    const Packet* pOldest = Peek(uMissing);
    const int64_t iTaken = pOldest ? TimeBetween(pOldest->uPlace, uEnd + packet.uLength) : 0;
    const int64_t iLeadIn = int64_t{kLeadInMs} * ClockRate(codec) / 1000;
    return static_cast<uint32_t>(std::clamp<int64_t>(SpanTicks(codec) - iTaken, 0, iLeadIn));
}

bool CJitterBuffer::ReachesIntoTheEnded(const ZubAudioPacket& packet) const {
    return !m_ended.empty() && TimeBetween(EndOf(m_ended.back().packet), packet.uRtpTimestamp + m_uShift) < 0;
}

std::optional<CJitterBuffer::Step> CJitterBuffer::StepAfterNewest(const ZubAudioPacket& packet) const {
    const Packet& newest = SlotOf(m_uHighest);
    const int32_t iAhead = Distance(m_uHighest, packet.uSequence);
    if (m_uSSRC != packet.uSSRC || !newest.pCodec || iAhead <= 0) {
        return std::nullopt;
    }
    return Step{iAhead, TimeBetween(newest.uTimestamp + newest.uLength, packet.uRtpTimestamp), newest.uLength};
}

bool CJitterBuffer::Leaps(const ZubAudioPacket& packet) const {
    const std::optional<Step> step = StepAfterNewest(packet);
    return step &&
           (step->iTicks < 0 || step->iTicks > int64_t{step->iNumbers} * std::max(step->uNewestLength, packet.uLength));
}

// The first packet of a new stream of the source follows nothing, wherever its number and timestamp fall.
bool CJitterBuffer::Follows(const ZubAudioPacket& packet) const {
    const std::optional<Step> step = StepAfterNewest(packet);
    return step && step->iNumbers == 1 && step->iTicks == 0 && m_uStream == packet.uReceiveValue;
}

// Audio that waits is not overwritten, nor made to give way, by a packet that comes in order.
void CJitterBuffer::PlaceAfterALeap(const ZubAudioPacket& packet, const AudioCodecRow& codec) {
    const Packet& newest = SlotOf(m_uHighest);
    if (!newest.bWaiting || !Leaps(packet)) {
        return;
    }
    uint32_t uMissing = 0;
    const Packet* pOldest = Peek(uMissing);
    const uint32_t uNewestEnd = EndOf(newest);
    const uint32_t uPlace = packet.uRtpTimestamp + m_uShift;
    const bool bOnto = TimeBetween(uNewestEnd, uPlace) < 0;
    if (bOnto || TimeBetween(pOldest->uPlace, uPlace + packet.uLength) > SpanTicks(codec)) {
        m_uShift = uNewestEnd + LeadInAfter(uNewestEnd, packet, codec) - packet.uRtpTimestamp;
        m_uLeapFloor = uNewestEnd;
        m_uBeforeLeap = m_uHighest;
        m_uLeap = packet.uSequence;
        m_bLeapt = true;
    }
}

bool CJitterBuffer::FitsBefore(const ZubAudioPacket& packet, const AudioCodecRow& codec) const {
    const Packet& newest = SlotOf(m_uHighest);
    return !newest.bWaiting || TimeBetween(packet.uRtpTimestamp + m_uShift, EndOf(newest)) <= SpanTicks(codec);
}

// Older packets make way for the sequence numbers and then for the time that the new one reaches to.
void CJitterBuffer::MakeRoomFor(const ZubAudioPacket& packet, const AudioCodecRow& codec) {
    while (Distance(m_uNext, packet.uSequence) >= kSlots) {
        CountDiscarded(AdvanceInStream());
    }
    const uint32_t uEnd = packet.uRtpTimestamp + m_uShift + packet.uLength;
    const auto isBefore = [&](const Packet& oldest) {
        return PlaysAnEndedStream() || Distance(oldest.uSequence, packet.uSequence) > 0;
    };
    uint32_t uMissing = 0;
    for (const Packet* pOldest = Peek(uMissing);
         pOldest && isBefore(*pOldest) && TimeBetween(pOldest->uPlace, uEnd) > SpanTicks(codec);
         pOldest = Peek(uMissing)) {
        for (uint32_t i = 0; i <= uMissing; ++i) {
            Discard();
        }
    }
}

void CJitterBuffer::Store(const ZubAudioPacket& packet, const AudioCodecRow& codec) {
    Packet& slot = SlotOf(packet.uSequence);
    slot.pCodec = &codec;
    slot.uTimestamp = packet.uRtpTimestamp;
    slot.uPlace = packet.uRtpTimestamp + m_uShift;
    slot.uLength = packet.uLength;
    slot.uSequence = packet.uSequence;
    slot.bWaiting = true;
    slot.bAfterLeap = std::exchange(m_bLeapt, false);
    const Place place(slot.uPlace, packet.uLength);
    std::memcpy(m_samples.data() + place.uAt, packet.pPayload, place.uFirst);
    std::memcpy(m_samples.data(), packet.pPayload + place.uFirst, place.uRest);
    ++m_uWaiting;
    m_uWaitingUs += DurationUs(slot);
}

CJitterBuffer::Payload CJitterBuffer::PayloadOf(const Packet& packet) const {
    const Place place(packet.uPlace, packet.uLength);
    const std::span<const uint8_t> ring(m_samples);
    return {ring.subspan(place.uAt, place.uFirst), ring.first(place.uRest)};
}

// Answers whether a packet was waiting where it moved past.
bool CJitterBuffer::Advance() {
    if (m_ended.empty()) {
        return AdvanceInStream();
    }
    Ended& oldest = m_ended.front();
    if (oldest.uMissing > 0) {
        --oldest.uMissing;
        return false;
    }
    m_uPoppedUs = DurationUs(oldest.packet);
    m_uWaitingUs -= m_uPoppedUs;
    m_ended.pop_front();
    return true;
}

bool CJitterBuffer::AdvanceInStream() {
    Packet& slot = SlotOf(m_uNext++);
    if (!slot.bWaiting) {
        return false;
    }
    slot.bWaiting = false;
    --m_uWaiting;
    m_uPoppedUs = DurationUs(slot);
    m_uWaitingUs -= m_uPoppedUs;
    return true;
}

bool CJitterBuffer::Waits(uint16_t uSequence) const {
    const Packet& slot = SlotOf(uSequence);
    return slot.bWaiting && slot.uSequence == uSequence;
}

bool CJitterBuffer::LeadsInto(uint16_t uSequence, uint16_t uLater) const {
    const Packet& packet = SlotOf(uSequence);
    const int32_t iNumbers = Distance(uSequence, uLater);
    return iNumbers > 0 && Waits(uSequence) && Waits(uLater) &&
           SlotOf(uLater).uTimestamp == packet.uTimestamp + static_cast<uint32_t>(iNumbers) * packet.uLength;
}

void CJitterBuffer::Discard() {
    CountDiscarded(Advance());
}

void CJitterBuffer::CountDiscarded(bool bWaited) {
    ++m_counters[bWaited ? ZubJitterStatistics::Overflowed : ZubJitterStatistics::Lost];
}

const CJitterBuffer::Packet* CJitterBuffer::Peek(uint32_t& uMissing) const {
    if (!m_ended.empty()) {
        uMissing = m_ended.front().uMissing;
        return &m_ended.front().packet;
    }
    for (uMissing = 0; m_uWaiting > 0; ++uMissing) {
        const Packet& slot = m_slots[(m_uNext + uMissing) % kSlots];
        if (slot.bWaiting) {
            return &slot;
        }
    }
    return nullptr;
}

void CJitterBuffer::Pop() {
    m_bPlaying = m_bPlaying || m_ended.empty();  // The stream plays once its own first packet does.
    while (!Advance()) {
        ++m_counters[ZubJitterStatistics::Lost];
    }
}

void CJitterBuffer::CatchUp() {
    m_backlog.uLowestUs = std::min(m_backlog.uLowestUs, m_uWaitingUs);
    m_backlog.uPlayedUs += m_uPoppedUs;
    if (m_backlog.uPlayedUs < kBacklogWatchUs) {
        return;
    }
    const uint64_t uStanding = std::exchange(m_backlog, {}).uLowestUs;
    if (uStanding > kMaxBacklogUs) {
        for (const uint64_t uKept = m_uWaitingUs - uStanding + kTrimmedBacklogUs; m_uWaitingUs > uKept;) {
            Discard();
        }
    }
}

void CJitterBuffer::FillStatistics(ZubJitterStatistics& statistics) const {
    std::copy(m_counters.begin(), m_counters.end(), statistics.uCounters);
    statistics.uBufferedMs = static_cast<uint32_t>(m_uWaitingUs / 1000);
    const Packet& newest = SlotOf(m_uHighest);
    statistics.uFrameLengthMs = newest.pCodec ? static_cast<uint32_t>(DurationUs(newest) / 1000) : 0;
}

}  // namespace zub
