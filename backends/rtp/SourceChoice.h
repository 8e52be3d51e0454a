// Which source a remote track follows when more than one sends on its channel, and what it keeps of the others while
// it weighs them. Times are microseconds of the library's clock.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "backends/rtp/ReorderPatience.h"
#include "backends/rtp/RtcpPacket.h"
#include "backends/rtp/RtpPacket.h"
#include "backends/rtp/WireBytes.h"
#include "kro/KroSessionOptions.h"
#include "kro/KroVideoFormat.h"
#include "platform/audio/ZubCodecTable.h"
#include "platform/audio/ZubRecords.h"
#include "platform/rtp/RTPMediaData.h"

namespace nasp {

/// How long the followed source may be silent before a stream of another SSRC that was already sending takes its
/// place; no source waits longer to take over from a stream that has fallen silent.
constexpr uint64_t kSourceSilence = 2'000'000;
/// The longest that a media stream leaves between two packets in a row: audio in packets of up to half a second, and
/// pictures in several packets each. A source whose packets come further apart, as a keep-alive's once a second do,
/// does not show itself a stream; and an audio stream that is silent for longer pauses.
constexpr uint64_t kStreamPacketGap = 500'000;
/// The longest that a live video stream leaves between two pictures: a shared screen that changes little, or slides,
/// at one picture every 1.5 s, keeps its track against a stream that begins between them.
constexpr uint64_t kMaxPictureInterval = 1'500'000;
/// What a channel keeps of the sources that it weighs counts each packet's bytes and kKeptPacketOverhead for its
/// bookkeeping. The packets of each kind are bounded by what a source that may still take over can need, should it do
/// so after the longest wait (kSourceSilence); beyond its bound the oldest of that kind give way, whatever their
/// source. A channel may get audio and video payload types from one peer, and each counts against its own bound.
constexpr size_t kKeptPacketOverhead = 64;
/// Video: a successor's first picture whole, up to the largest that the receiver takes in, and as much again for what
/// it sends while it waits to take over.
constexpr size_t kMaxKeptVideoBytes = size_t{2} * kro::kKroMaxVideoFrameBytes;
/// The fastest clock of the audio codecs that the audio receiver plays, each payload byte one sample of it.
constexpr uint32_t kFastestAudioClock = [] {
    int32_t iFastest = 0;
    for (const AudioCodecRow& codec : AudioCodecTable) {
        iFastest = std::max(iFastest, codec.iClockRate);
    }
    return static_cast<uint32_t>(iFastest);
}();
/// Audio: what a stream sends while it waits, as the audio receiver plays it. Its packets carry a sample or more, of
/// which no more than kZubMaxWaitingPackets can wait in the receiver at once, each behind its header; their samples
/// come to the wait at the fastest clock; and the packet sent just before the wait began may be as large as a datagram.
/// Some 1.4 MB.
constexpr size_t kMaxKeptAudioBytes = size_t{kZubMaxWaitingPackets} * (kRtpFixedHeaderSize + kKeptPacketOverhead) +
                                      kSourceSilence * kFastestAudioClock / kMicrosecondsPerSecond +
                                      kro::kKroMaxPacketSize;
/// Of a source that has not come as a stream, of either kind: it leaves more than kStreamPacketGap between two packets
/// in a row, so it sends no more than these in the longest wait; beyond them its oldest give way.
constexpr size_t kMaxKeptOfNoStream = kSourceSilence / kStreamPacketGap + 1;

/// How long a source leaves between two packets while it sends: the longest gap between the arrivals of two in a row
/// (the second one number on), or between their timestamps, up to a ceiling (a longer one is a pause), in the last one
/// to two seconds. Until two packets in a row have shown a step of the timestamps, nothing shows how long it leaves
/// between two of its pictures, and the pace may be as long as the ceiling. Plain data.
class PaceMeter {
public:
    /// Of a packet that came uGap after the one before it, whose number it follows, and whose timestamp lies uStep
    /// after that one's (0 when it does not lie after it). uCeiling is the longest gap that is no pause:
    /// kStreamPacketGap for audio, kMaxPictureInterval for video.
    void Note(uint64_t uGap, uint64_t uStep, uint64_t uCeiling, uint64_t uNow);
    /// How long a silence after its last packet shows that it has missed its next: its pace with
    /// ReorderPatience::WithMargin.
    uint64_t Overdue() const;

private:
    static constexpr uint64_t kWindow = 1'000'000;

    bool m_bStepped = false;
    uint64_t m_uCeiling = kStreamPacketGap;
    uint64_t m_uWindow = 0;                ///< The number of the window that uLongest[0] is of.
    std::array<uint64_t, 2> m_uLongest{};  ///< Of that window and of the one before it.
};

/// What the choice knows of one source: how its packets came. Plain data.
struct SourceTiming {
    /// The facts of a packet of the source that is not a duplicate.
    struct Packet {
        uint16_t uSequence = 0;
        uint32_t uTimestamp = 0;
        uint32_t uClockRate = 0;               ///< 0 when the payload type names none.
        uint64_t uCeiling = kStreamPacketGap;  ///< As for PaceMeter::Note.
        bool bBeginsStream = false;            ///< Its sender has begun afresh with it, or it is the source's first.
    };
    /// Where its stream stood when another source took the track from it by its silence.
    struct SilentLoss {
        uint32_t uTimestamp = 0;  ///< The furthest on that had come.
        uint64_t uReach = 0;      ///< StopReach then.
    };

    /// Before uLastHeard is set to the packet's arrival.
    void NoteArrival(const Packet& packet, uint64_t uNow);
    /// Two of its packets in a row have come as a media stream's do: the second one number on, and within
    /// kStreamPacketGap.
    bool ComesAsAStream() const { return uPairedAt.has_value(); }
    /// Its latest packet takes the track back, whichever source has it.
    bool ComesBack() const { return bReturns && ComesAsAStream(); }
    /// How far after the furthest of its timestamps the packets that it sent before it stopped can lie, should it have
    /// stopped and another have followed it by now: a sender that follows it begins once it has stopped, and packets of
    /// two senders cross by no more than kReorderPatience, so they lie no further on than the time since its furthest
    /// packet came, kReorderPatience, and how late that one may itself have come, its pace with margin
    /// (PaceMeter::Overdue). However late they come, the packets of a stream that has stopped lie within it; the
    /// timestamps of one that goes on after the network held or lost its packets for a moment run past it.
    uint64_t StopReach(uint64_t uNow) const { return uNow - uFurthestHeard + pace.Overdue() + kReorderPatience; }
    /// Another source takes the track from it at uNow, which it had not said goodbye to: by coming back (ComesBack),
    /// or else by its silence (it may have stopped, or the network may hold its packets). Only when it has been
    /// silent for longer than its pace does a packet that runs past StopReach bring it back.
    void LoseTrack(uint64_t uNow, bool bToOneThatComesBack);
    /// It has the track from here on.
    void TakeTrack() {
        uDisplacedAt.reset();
        silentLoss.reset();
    }

    uint64_t uLastHeard = 0;     ///< Of any packet of it, duplicates too.
    uint32_t uPackets = 0;       ///< That were no duplicates.
    uint16_t uLastSequence = 0;  ///< Of the packet that came last, duplicates aside.
    uint32_t uLastTimestamp = 0;
    /// The furthest on of the timestamps of its stream, which packets out of order do not move, nor B-frames; a
    /// packet in order that lies behind it further than kYqMaxTimestampLead moves it back: a leap of its clock.
    uint32_t uFurthestTimestamp = 0;
    uint64_t uFurthestHeard = 0;  ///< When the packet with uFurthestTimestamp came.
    uint64_t uStreamBegan = 0;    ///< When the stream that goes on began: its first packet, or the one that told of it.
    std::optional<uint64_t> uPairedAt;  ///< When the first of the latest two packets in a row within the gap came.
    PaceMeter pace;
    std::optional<uint64_t> uGoodbyeAt;
    /// When another source took the track from it, which had not said goodbye; until it goes on with its numbers
    /// after the pause, or shows that it goes on beside the other: a packet in its stream that shows no pause, more
    /// than kReorderPatience later, is no late one that was sent before it lost the track.
    std::optional<uint64_t> uDisplacedAt;
    /// Set when another took the track from it by its silence (LoseTrack), until it takes the track again or its
    /// stream begins afresh; once it has said goodbye, it brings nothing back.
    std::optional<SilentLoss> silentLoss;
    /// Its latest packet goes on with its numbers (no more than kYqMaxResumeGap ahead) after it lost the track, and
    /// either ends the pause in which it lost it, its timestamp lying further after that of the packet before than
    /// its next was due and than packets of two senders may cross (kReorderPatience), or, having lost it by its
    /// silence, lies further after the furthest timestamp then than SilentLoss::uReach: it was held or lost by the
    /// network and goes on. A late packet of a stream that has stopped lies closer.
    bool bReturns = false;
};

/// What becomes of a packet of audio or video that is not a duplicate.
enum class Choice {
    Deliver,   ///< Of the followed source.
    TakeOver,  ///< Its source is followed from here on: what the channel kept of it plays first, then this packet.
    Keep,      ///< Set aside, and kept while its source may still take over.
    SetAside,  ///< Counted and set aside, not copied: its source cannot take over now.
};

/// A track plays one stream of audio or video at a time, and which source it follows changes only thus (`source` is
/// the one whose packet has just come, after NoteArrival; F is the followed one):
///
/// | the source and F                                                 | it takes the track                       |
/// |------------------------------------------------------------------|------------------------------------------|
/// | F is none, or said goodbye                                       | at once                                  |
/// | it lost the track in a pause, and comes back (bReturns) a stream | at once, whether F goes on or not        |
/// | it lost the track by its silence, longer than its pace, and goes | at once, whether F goes on or not        |
/// | on a stream, its timestamps past its StopReach then (bReturns):  |                                          |
/// | the network held or lost its packets for a moment                |                                          |
/// | it is no stream yet, and F is one                                | never: kept while it may still show      |
/// |                                                                  | itself one, within kStreamPacketGap of   |
/// |                                                                  | its first packet, then set aside         |
/// | it is no stream, nor is F                                        | once F has been silent kSourceSilence    |
/// | it is a stream, and F has sent a single packet                   | once F has been silent kReorderPatience  |
/// | it is a stream, and F (of two packets or more) is none           | at once                                  |
/// | it is a stream that began after F's last packet, or no more than | once F has missed its next packet        |
/// | kReorderPatience before it, and two of its packets in a row have | (PaceMeter::Overdue), or kSourceSilence  |
/// | come since F's last: a sender that follows F without a goodbye   | if that is sooner                        |
/// | it is a stream that was already sending                          | once F has been silent kSourceSilence    |
///
/// F's pace counts gaps up to kStreamPacketGap for audio and kMaxPictureInterval for video, so a live stream keeps its
/// track through the interval between its pictures; a speaker that pauses and has lost the track to a stream that
/// began in the pause has it back with its first packet after it, and a stream that the network held or lost for a
/// moment once its timestamps show that it goes on. What it cannot take over from now is set aside; its
/// packets are kept only while it may (MayTakeOver), and a timer lets a kept source take over at TakeOverTime.
Choice ChooseFor(const SourceTiming* pFollowed, const SourceTiming& source, uint64_t uNow);
/// When `source` takes the track from `followed` by the other's silence alone, should no packet come first; none when
/// it never does so.
std::optional<uint64_t> TakeOverTime(const SourceTiming& followed, const SourceTiming& source);
/// Whether `source` may still take the track from `followed`, so that its packets are worth keeping.
bool MayTakeOver(const SourceTiming& followed, const SourceTiming& source, uint64_t uNow);

/// A packet of a source that a channel weighs, as it came.
struct KeptPacket {
    uint32_t uSsrc = 0;
    uint32_t uStream = 0;  ///< The number of the source's stream when it came.
    uint64_t uArrival = 0;
    uint64_t uOrder = 0;  ///< Of all that the channel kept: a later packet has a higher one.
    std::vector<uint8_t> bytes;
};

/// The packets that a channel keeps of the sources that it weighs, within the bounds of their kind and of a source that
/// has not come as a stream. They are kept by source and kind, so that keeping, taking, forgetting and giving way cost
/// what they touch, whatever else is kept. Plain data.
class KeptPackets {
public:
    /// Keeps a copy of a packet of audio or video; bStream says that its source has come as a stream. The oldest give
    /// way as the bounds say.
    void Keep(uint32_t uSsrc, uint32_t uStream, Bytes bytes, MediaKind eKind, bool bStream, uint64_t uNow);
    /// Hands over, in the order in which they came, the packets kept of a source.
    std::vector<KeptPacket> Take(uint32_t uSsrc);
    /// Drops the packets of a source.
    void Drop(uint32_t uSsrc);
    /// Drops the packets of the sources for which `drop` (taking an SSRC) says so.
    template <typename Predicate>
    void DropSources(Predicate drop) {
        std::erase_if(m_sources, [&](const Source& source) {
            const bool bDropped = drop(source.uSsrc);
            if (bDropped) {
                Uncount(source);
            }
            return bDropped;
        });
    }
    /// Whether a packet of the source is kept.
    bool Holds(uint32_t uSsrc) const { return Find(uSsrc) != nullptr; }
    bool IsEmpty() const { return m_sources.empty(); }
    /// What the packets take, by the bounds' reckoning: of one kind, or of both.
    size_t Cost(MediaKind eKind) const { return m_uCosts[IndexOf(eKind)]; }
    size_t Cost() const { return m_uCosts[0] + m_uCosts[1]; }

private:
    /// What is kept of one source, oldest first in each kind.
    struct Source {
        uint32_t uSsrc = 0;
        std::array<std::deque<KeptPacket>, 2> kinds;  ///< Audio, then video.
        size_t Count() const { return kinds[0].size() + kinds[1].size(); }
    };

    static size_t IndexOf(MediaKind eKind) { return eKind == MediaKind::Video ? 1 : 0; }
    static size_t CostOf(const KeptPacket& packet) { return packet.bytes.size() + kKeptPacketOverhead; }
    const Source* Find(uint32_t uSsrc) const;
    /// Of the source's two kinds, that of its oldest packet; it holds one.
    static size_t OldestKindOf(const Source& source);
    /// Lets the oldest packet of a kind go, whatever its source; there is one.
    void GiveWay(size_t uKind);
    void PopFront(Source& source, size_t uKind);
    void Uncount(const Source& source);
    void EraseIfEmpty(const Source& source);

    std::vector<Source> m_sources;  ///< Each holds a packet; no more than the channel's sources.
    std::array<size_t, 2> m_uCosts{};
    uint64_t m_uNextOrder = 0;
};

}  // namespace nasp
