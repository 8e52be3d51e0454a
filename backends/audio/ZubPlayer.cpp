/*
 * Mixes all playback channels into one block, either for the speaker through MixForSpeaker or for
 * a host that pulls through RequestPlaybackData. An installed platform turns the speaker path off,
 * so the two do not compete for the same packets. Both end in Mix, which reads each channel in
 * order of id, runs the taps, and applies the player's own gain. Starting and stopping are counted
 * and govern the speaker path alone.
 */
#include "backends/audio/ZubPlayer.h"

#include <cstring>

#include "backends/audio/ZubSendChannel.h"

namespace zub {

int32_t CPlayer::CreateChannel() {
    const int32_t iId = NextChannelId();
    auto pChannel = std::make_shared<CPlayChannel>();
    m_channels.Lock()->emplace(iId, std::move(pChannel));
    return iId;
}

// Removes only the map's reference: a mix that already holds the channel finishes its block with
// it.
ZubResult CPlayer::DeleteChannel(int32_t iChannel) {
    return m_channels.Lock()->erase(iChannel) != 0 ? ZUB_OK : ZUB_E_CHANNEL_NOT_FOUND;
}

std::shared_ptr<CPlayChannel> CPlayer::Find(int32_t iChannel) const {
    const auto channels = m_channels.Lock();
    const auto it = channels->find(iChannel);
    return it == channels->end() ? nullptr : it->second;
}

// Searching by id instead of keeping an iterator lets the lock go between channels. After channel
// 2 of 2, 5 and 7 comes 5, or 7 if 5 was deleted meanwhile.
std::shared_ptr<CPlayChannel> CPlayer::NextChannel(int32_t& iChannel) const {
    const auto channels = m_channels.Lock();
    const auto it = channels->upper_bound(iChannel);
    if (it == channels->end()) {
        return nullptr;
    }
    iChannel = it->first;
    return it->second;
}

void CPlayer::Stop() {
    uint32_t uStarts = m_uStarts;
    // A failed exchange reloads uStarts, and the count stops at 0, so a surplus Stop does nothing.
    // Afterwards uStarts holds the count before this call, and 1 means that this was the last one.
    while (uStarts != 0 && !m_uStarts.compare_exchange_weak(uStarts, uStarts - 1)) {
    }
    if (uStarts == 1) {
        m_speakerTurn.Set(this);  // Replacing waits for the turn in progress, and the next one sees the count.
        level.Reset();
    }
}

bool CPlayer::MixForSpeaker(std::span<int16_t> block, uint32_t uRate) {
    bool bMixed = false;
    m_speakerTurn.Call([&](CPlayer&) {
        // Asked inside the turn, because Stop waits for turns: a check made outside could let a
        // mix begin after Stop had returned.
        bMixed = IsStarted() && !Platform();
        if (bMixed) {
            Mix(block, uRate, Listener::Speaker);
        }
    });
    return bMixed;
}

ZubResult CPlayer::SetPlatform(IZubAeAudioPlayPlatform* pPlatform) {
    Pull pull{pPlatform, {}};
    if (pPlatform) {
        pPlatform->GetDefaultFormat(&pull.format);
    }
    // Stored before SetSink, so that a platform which pulls at once finds its format in place.
    m_pull.Store(pull);
    return pPlatform ? pPlatform->SetSink(this) : ZUB_OK;
}

uint32_t CPlayer::RequestPlaybackData(void* pBuffer, uint32_t uLength, bool) {
    if (!pBuffer) {
        return 0;
    }
    const EngineAudioFormat format = m_pull.Lock()->format;
    std::span<uint8_t> rest(static_cast<uint8_t*>(pBuffer), uLength);
    // The check comes first because a rate above the maximum would overrun the buffer and a width
    // under 8 bits would give frames of 0 bytes. With 4-byte frames at 48000, a request of 4002
    // bytes is mixed as 480, 480 and 40 frames, and the last 2 bytes are zeroed below.
    if (IsUsableFormat(format)) {
        BlockBuffer buffer;
        const std::span<int16_t> whole = BlockAt(buffer, format.nSamplesPerSec);
        const size_t uFrameBytes = FrameBytes(format);
        while (rest.size() >= uFrameBytes) {
            const std::span<int16_t> block = whole.first(std::min(whole.size(), rest.size() / uFrameBytes));
            Mix(block, format.nSamplesPerSec, Listener::Host);
            WriteFrames(block, format, rest.data());
            rest = rest.subspan(block.size() * uFrameBytes);
        }
    }
    std::memset(rest.data(), 0, rest.size());
    return uLength;
}

void CPlayer::Mix(std::span<int16_t> block, uint32_t uRate, Listener eListener) {
    std::ranges::fill(block, 0);
    BlockBuffer buffer;
    const std::span<int16_t> stream(buffer.data(), block.size());
    PlayoutTally tally;
    for (int32_t iChannel = kZubNoChannel; const auto pChannel = NextChannel(iChannel);) {
        const uint32_t uSSRC = pChannel->Read(stream, uRate, eListener, tally);
        m_taps.Listen(ZubTapPoint_StreamDecoded, stream, uRate, uSSRC);
        m_taps.Listen(ZubTapPoint_StreamToMix, stream, uRate, uSSRC);
        MixInto(block, stream);
    }
    for (const ZubProcessingPoint ePoint :
         {ZubProcessingPoint_PlaybackMix, ZubProcessingPoint_PlaybackMiddle, ZubProcessingPoint_PlaybackLate}) {
        m_taps.Process(ePoint, block, uRate);
    }
    m_taps.Listen(ZubTapPoint_PlaybackMix, block, uRate);
    ApplyGain(block, gain.Factor());
    // Measured after the gain, unlike a channel's level, so a muted player shows none.
    level.Measure(block);

    const auto tallies = m_tallies.Lock();
    tallies->total.Add(tally);
    tallies->sinceQuery.Add(tally);
}

void CPlayer::GetConcealmentInfo(audio_jitter_buffer::AudioConcealmentInfo& info, bool bSinceLastQuery) {
    const auto tallies = m_tallies.Lock();
    const PlayoutTally tally = bSinceLastQuery ? std::exchange(tallies->sinceQuery, {}) : tallies->total;
    info.uWord0 = ToMilliseconds(tally.uConcealedUs);
    info.uWord1 = ToMilliseconds(tally.uLongestUs);
    info.uWord2 = ToMilliseconds(tally.uPlayedUs);
    info.uWord4 = tally.uInterruptions;
    info.concealBuckets.assign(tally.byDuration.begin(), tally.byDuration.end());
    info.burstLossCounts.assign(tally.byBurst.begin(), tally.byBurst.end());
}

}  // namespace zub
