#pragma once

#include <optional>

#include "backends/audio/ZubJitterBuffer.h"
#include "backends/audio/ZubPcm.h"
#include "backends/audio/ZubRateConverter.h"
#include "platform/util/YqMutex.h"

namespace zub {

/// How much was played, and how much had to be filled with silence, over some span of time.
struct PlayoutTally {
    using Histogram = std::array<uint32_t, ZubConcealmentMetrics::kBucketCount>;

    void Add(const PlayoutTally& other);

    uint64_t uPlayedUs = 0;
    uint64_t uConcealedUs = 0;
    uint64_t uLongestUs = 0;  ///< The longest interruption.
    uint32_t uInterruptions = 0;
    uint32_t uLongestBurst = 0;  ///< The most packets lost in a row.
    Histogram byDuration = {};   ///< Ended interruptions, in steps of 20 ms.
    Histogram byBurst = {};      ///< Losses of 1, 2, ... packets in a row.
};

inline uint32_t ToMilliseconds(uint64_t uMicroseconds) {
    return static_cast<uint32_t>(uMicroseconds / 1000);
}

/// Who takes the samples. The speaker plays a little late and keeps its delay short; a host that pulls keeps its own
/// distance from the network: the lead that its first packet had, from its arrival until the host began to pull.
enum class Listener { Speaker, Host };

/// One received stream, from packets to samples. Any thread; m_mutex guards everything that is not atomic.
///
/// A missing packet is waited for as long as it would have played, so loss keeps the time line and a little
/// reordering costs nothing. A packet that begins anew plays no earlier than the listener's margin after it came:
/// the stream's first, the first of a talkspurt (its marker), and the first after the buffer ran dry or the
/// timestamps leapt. So a pause or an outage leaves the delay as it was at the start. A marked packet that follows
/// the one before it without a pause begins nothing: some senders mark every packet. A packet that comes after the one
/// that begins anew, while that waits, and leads into it without a pause, begins in its place: the packets that begin
/// a talkspurt play in the order of their numbers, from the margin after the first to come. A new stream's first packet
/// plays after what waits of the stream before it, and waits the margin from when it came, or its stray did.
class CPlayChannel {
public:
    ZubResult Insert(const ZubAudioPacket& packet);
    /// Fills the block, with silence where there is nothing, and adds what happened to `tally`. Answers the
    /// stream's SSRC.
    uint32_t Read(std::span<int16_t> block, uint32_t uRate, Listener eListener, PlayoutTally& tally);

    uint32_t PlayoutTimestamp() const;
    void GetRtpInfo(int32_t& iMinSequence, uint32_t& uSSRC) const;
    ZubPlayChannelInfo Info() const;
    ZubJitterStatistics JitterStatistics() const;
    ZubConcealmentState ConcealmentState() const;
    ZubConcealmentMetrics TakeConcealmentMetrics();

    Gain gain;
    CLevelMeter level;  ///< Ahead of the gain.

private:
    size_t CopyDecoded(std::span<int16_t> output, PlayoutTally& tally);
    size_t WaitOrDecode(std::span<int16_t> output, Listener eListener, PlayoutTally& tally);
    size_t WriteSilence(std::span<int16_t> output, PlayoutTally& tally);
    /// In samples at m_uRate, what is still to be waited before the packet plays.
    uint64_t GapWait(const CJitterBuffer::Packet& packet, uint32_t uMissing) const;
    uint64_t ResumeWait(const CJitterBuffer::Packet& packet, Listener eListener) const;
    /// When a packet that came at uFirstArrivalMs, on the clock of the packet's own arrival time, came in
    /// m_uReadSamples: the packet came now, or earlier.
    uint64_t ArrivalOf(const ZubAudioPacket& packet, uint32_t uFirstArrivalMs) const;
    void Decode(const CJitterBuffer::Packet& packet, uint32_t uMissing, PlayoutTally& tally);
    void MeasureLead(Listener eListener);
    uint64_t Microseconds(uint64_t uSamples) const { return uSamples * 1'000'000 / m_uRate; }
    uint64_t Samples(uint64_t uMicroseconds) const { return uMicroseconds * m_uRate / 1'000'000; }

    /// A packet that begins anew, and when it came, in m_uReadSamples.
    struct Resume {
        uint16_t uSequence = 0;
        uint64_t uArrivedAt = 0;
        uint32_t uReceivedMs = 0;  ///< Of the packet that came first.
    };

    mutable CYqMutexThread m_mutex;
    CJitterBuffer m_buffer;
    const AudioCodecRow* m_pReceivedCodec = nullptr;
    const AudioCodecRow* m_pPlayingCodec = nullptr;
    uint32_t m_uTimestamp = 0;  ///< Of the decoded packet; of the first one received until then.
    uint32_t m_uRate = 0;       ///< Of m_decoded and m_uSilentSamples.
    CRateConverter m_converter;
    std::vector<int16_t> m_packetSamples;  ///< Grows to the longest packet, and then no more.
    std::vector<int16_t> m_decoded;
    size_t m_uReadPosition = 0;
    uint64_t m_uSilentSamples = 0;  ///< Since the last decoded sample was played.
    uint64_t m_uReadSamples = 0;    ///< All that was read since m_uRate was set: the listener's clock.
    bool m_bRanDry = true;          ///< Nothing waited when last read; so it is before the first packet too.
    std::optional<Resume> m_resume;
    int64_t m_iFirstArrivalUs = 0;          ///< On the monotonic clock.
    std::optional<uint64_t> m_uHostLeadUs;  ///< Measured when a host first played the stream.
    PlayoutTally m_total;
    PlayoutTally m_sinceQuery;
};

}  // namespace zub
