#pragma once

#include <map>
#include <memory>

#include "backends/audio/ZubPlayChannel.h"
#include "backends/audio/ZubTaps.h"
#include "platform/audio/ZubInfoRecords.h"
#include "platform/audio/ZubPlatforms.h"
#include "platform/util/YqGuarded.h"

namespace zub {

/// The receiving half of an engine: its playback channels and their mix, which goes to the speaker or is pulled.
/// Any thread; each guarded member has a leaf lock.
class CPlayer final : public IZubAePlaybackDataSink {
public:
    explicit CPlayer(Taps& taps) : m_taps(taps) { m_speakerTurn.Set(this); }

    int32_t CreateChannel();
    ZubResult DeleteChannel(int32_t iChannel);
    std::shared_ptr<CPlayChannel> Find(int32_t iChannel) const;
    size_t ChannelCount() const { return m_channels.Lock()->size(); }

    void Start() { ++m_uStarts; }
    void Stop();
    bool IsStarted() const { return m_uStarts != 0; }
    /// Fills the block for the speaker; false, with the block untouched, while stopped or pulled.
    bool MixForSpeaker(std::span<int16_t> block, uint32_t uRate);

    ZubResult SetPlatform(IZubAeAudioPlayPlatform* pPlatform);
    IZubAeAudioPlayPlatform* Platform() const { return m_pull.Lock()->pPlatform; }
    uint32_t RequestPlaybackData(void* pBuffer, uint32_t uLength, bool bExternal) override;

    void GetConcealmentInfo(audio_jitter_buffer::AudioConcealmentInfo& info, bool bSinceLastQuery);

    Gain gain;
    CLevelMeter level;

private:
    struct Pull {
        IZubAeAudioPlayPlatform* pPlatform = nullptr;  ///< Never called after its installation.
        EngineAudioFormat format;
    };
    struct Tallies {
        PlayoutTally total;
        PlayoutTally sinceQuery;
    };

    void Mix(std::span<int16_t> block, uint32_t uRate, Listener eListener);
    /// The channel with the lowest id above iChannel, which becomes that id.
    std::shared_ptr<CPlayChannel> NextChannel(int32_t& iChannel) const;

    Taps& m_taps;
    CYqGuarded<std::map<int32_t, std::shared_ptr<CPlayChannel>>> m_channels;
    CYqGuarded<Pull> m_pull;
    CYqGuarded<Tallies> m_tallies;
    std::atomic<uint32_t> m_uStarts = 0;
    CYqSinkSlot<CPlayer*> m_speakerTurn;  ///< Holds this player, so that Stop can wait for a mix in progress.
};

}  // namespace zub
