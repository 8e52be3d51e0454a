/*
 * Turns the packets of one received stream into blocks of samples. Insert stores packets in the
 * jitter buffer and marks the one at which play begins anew. Read fills a block by turns from the
 * decoded packet and from WaitOrDecode, which writes silence while the next packet is not yet due
 * and otherwise decodes it. Waits are counted in samples read, so time passes only as the listener
 * reads. The private methods expect m_mutex to be held by the public ones.
 */
#include "backends/audio/ZubPlayChannel.h"

#include <algorithm>

#include "backends/audio/ZubCodec.h"
#include "platform/util/YqClock.h"

namespace zub {
namespace {

constexpr uint32_t kSpeakerDelayMs = 40;  // Absorbs jitter and a swapped packet.
constexpr uint32_t kMaxGapMs = 200;       // A longer hole in the stream is shortened to this.
constexpr uint64_t kBucketUs = 20'000;

void CountIn(PlayoutTally::Histogram& histogram, uint64_t uBucket) {
    ++histogram[std::min<uint64_t>(uBucket, histogram.size() - 1)];
}

}  // namespace

// Sums add up, but the two longest values take the larger, so merging several channels gives the
// longest interruption in any one of them.
void PlayoutTally::Add(const PlayoutTally& other) {
    uPlayedUs += other.uPlayedUs;
    uConcealedUs += other.uConcealedUs;
    uLongestUs = std::max(uLongestUs, other.uLongestUs);
    uInterruptions += other.uInterruptions;
    uLongestBurst = std::max(uLongestBurst, other.uLongestBurst);
    for (size_t i = 0; i < byDuration.size(); ++i) {
        byDuration[i] += other.byDuration[i];
        byBurst[i] += other.byBurst[i];
    }
}

ZubResult CPlayChannel::Insert(const ZubAudioPacket& packet) {
    const AudioCodecRow* pCodec = FindSpeechCodec(packet.uPayloadType);
    // A packet that cannot be decoded or stored is dropped and still answered with ZUB_OK; it does
    // not count as the first one received either.
    if (!pCodec || !packet.pPayload || packet.uLength == 0 || packet.uLength > CJitterBuffer::kMaxPayloadBytes) {
        return ZUB_OK;
    }
    const std::lock_guard lock(m_mutex);
    if (!m_pReceivedCodec) {
        m_uTimestamp = packet.uRtpTimestamp;
        m_iFirstArrivalUs = tick_policy::now();
    }
    m_pReceivedCodec = pCodec;
    // Some senders mark every packet: a marked packet that follows the one before it begins no talkspurt.
    const bool bMarksASpurt = packet.bMarker && !m_buffer.Follows(packet);
    // These questions compare the packet with what came before it, so they are asked before Insert
    // puts it into the buffer.
    const bool bResumes = bMarksASpurt || m_bRanDry || packet.uSSRC != m_buffer.SSRC() || m_buffer.Leaps(packet);
    const CJitterBuffer::Taken taken = m_buffer.Insert(packet, *pCodec);
    if (taken.uFirst && m_buffer.Waits(*taken.uFirst)) {
        // What began anew in a stream that another has followed is of no concern to the new one.
        const bool bResumeWaits = !taken.bBegan && m_resume && m_buffer.Waits(m_resume->uSequence);
        // A mark that still waits is kept, so a second spurt arriving meanwhile does not displace
        // the first; only a stream that begins replaces it.
        if ((bResumes || taken.bBegan) && !bResumeWaits) {
            m_resume = Resume{*taken.uFirst, ArrivalOf(packet, taken.uFirstArrivalMs), taken.uFirstArrivalMs};
        } else if (bResumeWaits && m_buffer.LeadsInto(*taken.uFirst, m_resume->uSequence)) {
            m_resume->uSequence = *taken.uFirst;  // It came after the one that begins anew, but begins before it.
        }
        if (m_resume && m_buffer.Waits(m_resume->uSequence)) {
            // Packets that the RTP library kept for a while come later than they arrived: the newest tells.
            m_resume->uArrivedAt = std::min(m_resume->uArrivedAt, ArrivalOf(packet, m_resume->uReceivedMs));
        }
        m_bRanDry = false;
    }
    return taken.bKeptAll ? ZUB_OK : ZUB_E_BUFFER_OVERFLOW;
}

uint32_t CPlayChannel::Read(std::span<int16_t> block, uint32_t uRate, Listener eListener, PlayoutTally& tally) {
    const std::lock_guard lock(m_mutex);
    // Positions and waits are counted in samples at m_uRate and mean nothing at another rate, so
    // they start again at 0, and the rest of the decoded packet is dropped.
    if (uRate != m_uRate) {
        m_uRate = uRate;
        m_decoded.clear();
        m_uReadPosition = 0;
        m_uSilentSamples = 0;
        m_uReadSamples = 0;
        if (m_resume) {
            m_resume->uArrivedAt = 0;
        }
    }
    PlayoutTally change;
    // WaitOrDecode answers 0 after decoding, and the next pass copies. With 100 decoded samples
    // left, a block of 480 takes those, decodes the next packet if it is due, and goes on from it.
    for (std::span<int16_t> rest = block; !rest.empty();) {
        const bool bDecoded = m_uReadPosition < m_decoded.size();
        rest = rest.subspan(bDecoded ? CopyDecoded(rest, change) : WaitOrDecode(rest, eListener, change));
    }
    m_total.Add(change);
    m_sinceQuery.Add(change);
    tally.Add(change);
    level.Measure(block);
    ApplyGain(block, gain.Factor());
    return m_buffer.SSRC();
}

size_t CPlayChannel::CopyDecoded(std::span<int16_t> output, PlayoutTally& tally) {
    const size_t count = std::min(output.size(), m_decoded.size() - m_uReadPosition);
    std::copy_n(m_decoded.data() + m_uReadPosition, count, output.data());
    m_uReadPosition += count;
    m_uReadSamples += count;
    tally.uPlayedUs += Microseconds(count);
    return count;
}

size_t CPlayChannel::WaitOrDecode(std::span<int16_t> output, Listener eListener, PlayoutTally& tally) {
    uint32_t uMissing = 0;
    const CJitterBuffer::Packet* pPacket = m_buffer.Peek(uMissing);
    if (!pPacket) {
        m_bRanDry = true;
        return WriteSilence(output, tally);
    }
    // Both waits run at once, so the longer one counts, not their sum. The silence ends with the
    // wait, so a packet can start in the middle of a block.
    const uint64_t uWait = std::max(GapWait(*pPacket, uMissing), ResumeWait(*pPacket, eListener));
    if (uWait > 0) {
        return WriteSilence(output.first(std::min<uint64_t>(output.size(), uWait)), tally);
    }
    // The lead is measured while the packet still counts among what the buffer holds, and decoding
    // comes before Pop because pPacket belongs to the buffer.
    MeasureLead(eListener);
    Decode(*pPacket, uMissing, tally);
    m_buffer.Pop();
    if (eListener == Listener::Speaker) {
        m_buffer.CatchUp();
    }
    // Once the marked packet has been played or skipped, the mark must go, or a later packet with
    // the same 16-bit number could be made to wait.
    if (m_resume && !m_buffer.Waits(m_resume->uSequence)) {
        m_resume.reset();
    }
    return 0;
}

// Takes the missing packets to be as long as the one after them. With 2 missing, 160 samples each
// at a clock rate of 8000 and play at 48000, the gap is 2 * 160 * 48000 / 8000 = 1920 samples;
// after 480 silent ones, 1440 remain.
uint64_t CPlayChannel::GapWait(const CJitterBuffer::Packet& packet, uint32_t uMissing) const {
    if (!m_pPlayingCodec) {
        return 0;
    }
    const uint64_t uGap = uint64_t{uMissing} * packet.uLength * m_uRate / ClockRate(*packet.pCodec);
    const uint64_t uWait = std::min<uint64_t>(uGap, m_uRate * kMaxGapMs / 1000);
    return uWait > m_uSilentSamples ? uWait - m_uSilentSamples : 0;
}

// A stray came before the packet that showed it to begin a stream.
uint64_t CPlayChannel::ArrivalOf(const ZubAudioPacket& packet, uint32_t uFirstArrivalMs) const {
    // The signed difference survives a wrap of the 32-bit clock. At 48000, with 4800 samples read
    // and a first arrival 30 ms earlier, the answer is 4800 - 1440 = 3360; it does not go below 0.
    const auto iEarlierMs = std::max(static_cast<int32_t>(packet.uReceiveTimeMs - uFirstArrivalMs), 0);
    return m_uReadSamples - std::min(m_uReadSamples, Samples(uint64_t{static_cast<uint32_t>(iEarlierMs)} * 1000));
}

uint64_t CPlayChannel::ResumeWait(const CJitterBuffer::Packet& packet, Listener eListener) const {
    if (!m_resume || m_resume->uSequence != packet.uSequence || m_buffer.PlaysAnEndedStream()) {
        return 0;
    }
    const uint64_t uMarginUs =
        eListener == Listener::Speaker ? uint64_t{kSpeakerDelayMs} * 1000 : m_uHostLeadUs.value_or(0);
    // For a speaker at 48000 the margin is 1920 samples: a packet that came at 3360 is due at
    // 5280, so after 4800 samples read it waits 480 more. A host whose lead is not yet measured
    // waits nothing.
    const uint64_t uDue = m_resume->uArrivedAt + Samples(uMarginUs);
    return uDue > m_uReadSamples ? uDue - m_uReadSamples : 0;
}

// A host's lead is what it waited before it began to pull, up to what the buffer held by then.
void CPlayChannel::MeasureLead(Listener eListener) {
    // Measured once, at the first packet a host plays. A host that began 60 ms after the first
    // arrival with 40 ms waiting gets a lead of 40 ms.
    if (eListener == Listener::Host && !m_uHostLeadUs) {
        const auto uSinceArrivalUs =
            static_cast<uint64_t>(std::max<int64_t>(tick_policy::now() - m_iFirstArrivalUs, 0));
        m_uHostLeadUs = std::min(uSinceArrivalUs, m_buffer.WaitingUs());
    }
}

size_t CPlayChannel::WriteSilence(std::span<int16_t> output, PlayoutTally& tally) {
    std::fill(output.begin(), output.end(), int16_t{0});
    // Silence before the first decoded packet is no interruption. Later, a count of 0 shows that
    // one begins here, so further blocks of it lengthen it without counting again.
    if (m_pPlayingCodec) {
        tally.uInterruptions += m_uSilentSamples == 0 ? 1 : 0;
        tally.uConcealedUs += Microseconds(output.size());
        tally.uLongestUs = std::max(tally.uLongestUs, Microseconds(m_uSilentSamples + output.size()));
    }
    m_uSilentSamples += output.size();
    m_uReadSamples += output.size();
    return output.size();
}

void CPlayChannel::Decode(const CJitterBuffer::Packet& packet, uint32_t uMissing, PlayoutTally& tally) {
    if (m_pPlayingCodec && m_uSilentSamples > 0) {
        // Taking off 1 keeps a full step in the lower bucket: 20 ms gives 19999 / 20000 = 0, and
        // 30 ms gives 29999 / 20000 = 1.
        CountIn(tally.byDuration, (Microseconds(m_uSilentSamples) - 1) / kBucketUs);
    }
    if (uMissing > 0) {
        CountIn(tally.byBurst, uMissing - 1);
        tally.uLongestBurst = std::max(tally.uLongestBurst, uMissing);
    }
    m_packetSamples.resize(packet.uLength);
    const std::span<int16_t> samples(m_packetSamples);
    const CJitterBuffer::Payload payload = m_buffer.PayloadOf(packet);
    DecodeSamples(*packet.pCodec, payload[0].data(), samples.first(payload[0].size()));
    DecodeSamples(*packet.pCodec, payload[1].data(), samples.subspan(payload[0].size()));
    m_decoded.clear();
    m_converter.Convert(samples, ClockRate(*packet.pCodec), m_uRate, m_decoded);
    m_uReadPosition = 0;
    m_uSilentSamples = 0;
    m_pPlayingCodec = packet.pCodec;
    m_uTimestamp = packet.uTimestamp;
}

uint32_t CPlayChannel::PlayoutTimestamp() const {
    const std::lock_guard lock(m_mutex);
    if (!m_pPlayingCodec) {
        return m_uTimestamp;
    }
    // After an interruption, play goes on at the next packet, however long the sender paused.
    uint32_t uMissing = 0;
    if (const CJitterBuffer::Packet* pNext = m_uSilentSamples > 0 ? m_buffer.Peek(uMissing) : nullptr) {
        return pNext->uTimestamp;
    }
    // Brings the read position back to the sender's clock: 480 samples at 48000 with a clock rate
    // of 8000 add 80.
    return m_uTimestamp + static_cast<uint32_t>(m_uReadPosition * ClockRate(*m_pPlayingCodec) / m_uRate);
}

void CPlayChannel::GetRtpInfo(int32_t& iMinSequence, uint32_t& uSSRC) const {
    const std::lock_guard lock(m_mutex);
    iMinSequence = m_buffer.NextSequence();
    uSSRC = m_buffer.SSRC();
}

ZubPlayChannelInfo CPlayChannel::Info() const {
    ZubPlayChannelInfo info;
    info.bVoice = level.HasVoice();
    // JitterStatistics takes m_mutex itself, so it is called before the lock here, and its count
    // may be slightly older than the fields below.
    info.uPacketsReceived = JitterStatistics().uCounters[ZubJitterStatistics::Received];
    const std::lock_guard lock(m_mutex);
    info.bPlaying = m_pPlayingCodec != nullptr;
    if (m_pReceivedCodec) {
        info.iPayloadType = m_pReceivedCodec->ePayloadType;
        info.uClockRate = ClockRate(*m_pReceivedCodec);
    }
    return info;
}

ZubJitterStatistics CPlayChannel::JitterStatistics() const {
    ZubJitterStatistics statistics;
    const std::lock_guard lock(m_mutex);
    m_buffer.FillStatistics(statistics);
    return statistics;
}

ZubConcealmentState CPlayChannel::ConcealmentState() const {
    ZubConcealmentState state;
    const std::lock_guard lock(m_mutex);
    state.uInterruptTotalMs = state.uLossConcealmentMs = ToMilliseconds(m_total.uConcealedUs);
    state.uInterruptCount = static_cast<uint16_t>(std::min<uint32_t>(m_total.uInterruptions, UINT16_MAX));
    state.uOnTimePlayoutMs = ToMilliseconds(m_total.uPlayedUs);
    return state;
}

ZubConcealmentMetrics CPlayChannel::TakeConcealmentMetrics() {
    ZubConcealmentMetrics metrics;
    const std::lock_guard lock(m_mutex);
    metrics.uConcealedMs = ToMilliseconds(m_sinceQuery.uConcealedUs);
    metrics.uMaxConcealedMs = ToMilliseconds(m_sinceQuery.uLongestUs);
    metrics.uActiveSpeechMs = ToMilliseconds(m_sinceQuery.uPlayedUs);
    metrics.uCounter3 = m_sinceQuery.uInterruptions;
    metrics.uCounter4 = m_sinceQuery.uLongestBurst;
    metrics.buckets.assign(m_sinceQuery.byDuration.begin(), m_sinceQuery.byDuration.end());
    // Cleared under the same lock as the copy, so no block's tally is lost or told twice between
    // calls.
    m_sinceQuery = {};
    return metrics;
}

}  // namespace zub
