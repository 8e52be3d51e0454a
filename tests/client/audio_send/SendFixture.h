/*
 * Common ground for the audio send tests: an engine on a frozen clock, makers for the kinds of
 * local track, and an RTP channel that stores packets. A started track hands its packets to
 * m_channel, whose callback copies them into m_sent; SentIn empties that store, moves the clock
 * and returns what has come in. Push goes the other way and feeds samples to a track that takes
 * external input. Started must come before SentIn for packets to appear.
 */
#pragma once

#include "backends/audio/ZubControl.h"
#include "backends/config/ConfigControl.h"
#include "backends/util/YqControl.h"
#include "kro/KroExternalMedia.h"
#include "kro/KroLocalAudioTrack.h"
#include "kro/KroMediaCodec.h"
#include "support/AudioRenderers.h"
#include "support/Engine.h"
#include "support/FakeRTPChannel.h"
#include "support/Recorder.h"
#include "support/TraceRecorder.h"

namespace kro::test {

using namespace std::chrono_literals;
using Calls = std::vector<std::string>;
using TrackPtr = RefPtr<IKroLocalAudioTrack>;

/// Of that frequency, in what the renderer has got since the last time.
inline double TakeAmplitude(PushedAudio& renderer, double dHertz) {
    return AmplitudeAt(renderer.Take(), dHertz, static_cast<uint32_t>(renderer.Format().iSampleRate));
}

/// Halves every sample.
class Halver final : public IKroMediaExternalProcessing {
public:
    explicit Halver(KroProcessLocation eLocation) { SetProcessLocation(eLocation); }

    KroResult ProcessMediaData(uint32_t, const KroAudioRawFormat*, uint8_t* pData, uint32_t uLength, uint64_t,
                               uint32_t) override {
        // The length is in bytes and a sample has two, hence the division. The samples are changed
        // in place.
        for (int16_t& iSample : std::span(reinterpret_cast<int16_t*>(pData), uLength / 2)) {
            // Integer division cuts toward zero: 5 becomes 2 and -5 becomes -2.
            iSample /= 2;
        }
        return KRO_S_OK;
    }
};

/// What a track has handed to its RTP channel.
struct Sent {
    nasp::RTPMediaData record;
    // A copy of the list, because the record holds only a pointer to the sender's memory. After
    // the send, that pointer is good for a null check and no more.
    std::vector<uint8_t> vids;
};

/// An engine on a clock that only the test moves, and an RTP channel that keeps what it is sent.
class SendTest : public EngineTest {
protected:
    SendTest() {
        // Installed before a test can make a track, so the first packet is kept too.
        m_channel.onSend = [this](nasp::RTPMediaData& data) {
            m_sent.Add({data, {data.pVIDs, data.pVIDs + data.uVIDCount}});
        };
    }
    // The tracks that the engine keeps may still hold the channel.
    ~SendTest() override { m_pEngine.Reset(); }

    TrackPtr Microphone() {
        return Make([&](auto** pp) { return m_pEngine->CreateLocalAudioTrack(pp); });
    }
    TrackPtr Sharing() {
        return Make([&](auto** pp) { return m_pEngine->CreateLocalAudioSharingTrack(pp); });
    }
    TrackPtr HostFed(bool bProcessing = false) {
        return Make([&](auto** pp) { return m_pEngine->CreateLocalAudioExternalTrack(pp, bProcessing); });
    }

    RefPtr<IKroMediaCodec> Codec(KroCodecType eType, KroMediaType eMedia = KroMediaType_MainAudio) {
        RefPtr<IKroMediaCodecEnumerator> pCodecs;
        EXPECT_OK(m_pEngine->CreateMediaCodecEnumerator(eMedia, pCodecs.Receive()));
        RefPtr<IKroMediaCodec> pCodec;
        // Walks the codecs by index until the enumerator stops answering KRO_S_OK, and takes the
        // first match. One that does not tell its type is passed over.
        for (int32_t i = 0; pCodecs->GetCodec(i, pCodec.Receive()) == KRO_S_OK; ++i) {
            if (KroCodecType eFound{}; pCodec->GetCodecType(&eFound) == KRO_S_OK && eFound == eType) {
                return pCodec;
            }
        }
        // The failure has to be recorded here, because SetCodec accepts the null that is returned
        // and the test would go on with another codec.
        ADD_FAILURE() << "no codec of type " << eType;
        return nullptr;
    }

    /// Gives the track the channel and G.711, and starts it.
    TrackPtr Started(TrackPtr pTrack) {
        // Channel and codec are in place before the start, so the first packet is already G.711.
        EXPECT_OK(pTrack->SetTrackRTPChannel(&m_channel));
        EXPECT_OK(pTrack->SetCodec(Codec(KroCodecType_G711_ULAW).Get()));
        EXPECT_OK(pTrack->Start());
        yqControl::Settle();
        return pTrack;
    }

    /// The packets of that much further time.
    std::vector<Sent> SentIn(std::chrono::milliseconds duration) {
        // Throws away packets from before, so the result covers only the given duration.
        m_sent.Take();
        RunFor(duration);
        return m_sent.Take();
    }

    static KroAudioStatistics Statistics(const TrackPtr& pTrack) {
        KroAudioStatistics statistics{};
        EXPECT_OK(pTrack->GetStatistics(&statistics));
        return statistics;
    }

    template <typename T>
    static KroResult Push(const TrackPtr& pTrack, uint32_t uTimestamp, const KroAudioRawFormat& format,
                          const std::vector<T>& samples) {
        RefPtr<IKroExternalInputter> pInputter;
        EXPECT_OK(pTrack->GetExternalInputter(pInputter.Receive()));
        // The result is returned unchecked, so a test can also expect a refusal. The size is in
        // bytes: 160 samples of 16 bits are 320.
        return pInputter->InputMediaData(uTimestamp, KroMediaFormatType_AudioRaw, &format,
                                         reinterpret_cast<const uint8_t*>(samples.data()),
                                         static_cast<uint32_t>(samples.size() * sizeof(T)));
    }

    static constexpr KroAudioRawFormat kNarrowband{KroAudioRawType_PCM, 1, 8000, 16};

    // The order of these members matters: they are destroyed from the last to the first, so m_sent
    // outlives the channel whose callback fills it.
    zubControl::ScopedReset m_reset;
    yqControl::FrozenClock m_clock;
    CYqProbe m_probe;
    Recorder<Sent> m_sent;
    FakeRTPChannel m_channel;

private:
    template <typename Factory>
    static TrackPtr Make(Factory factory) {
        TrackPtr pTrack;
        // A failed creation marks the test as failed but does not end it.
        EXPECT_OK(factory(pTrack.Receive()));
        return pTrack;
    }
};

}  // namespace kro::test
