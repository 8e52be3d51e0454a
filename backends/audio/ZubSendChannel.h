#pragma once

#include "backends/audio/ZubCodec.h"
#include "backends/audio/ZubPcm.h"
#include "backends/audio/ZubRateConverter.h"
#include "backends/util/YqSinks.h"
#include "kro/KroAudioEngineTypes.h"
#include "platform/audio/ZubCallbacks.h"
#include "platform/audio/ZubRecords.h"
#include "platform/util/YqGuarded.h"

namespace zub {

/// Ids of record, sharing and playback channels alike.
int32_t NextChannelId();

/// A record or sharing channel: from blocks of samples to 20 ms packets. One thread at a time calls Encode, which
/// alone touches the members from m_pCodec on; everything else works from any thread.
class CSendChannel {
public:
    int32_t Id() const { return m_iId; }

    ZubResult SetCodec(const kro::AudioCodecEntry& codec);
    kro::AudioCodecEntry Codec() const { return m_chosenCodec.Load(); }
    ZubSendStatistics Statistics() const;

    /// Drops what does not fill a packet, and marks the next one as the start of a talk spurt.
    void Restart() { m_bRestart = true; }
    /// Takes at most 10 ms. Answers whether a packet left.
    bool Encode(std::span<const int16_t> block, uint32_t uRate);

    CYqSinkSlot<IZubAeTransport*> transport;

private:
    void Send(std::span<const int16_t> samples);

    const int32_t m_iId = NextChannelId();
    CYqGuarded<kro::AudioCodecEntry> m_chosenCodec;
    std::atomic<const AudioCodecRow*> m_pNextCodec = &AudioCodecTable[kZubDefaultCodecIndex];
    std::atomic<bool> m_bRestart = true;
    std::atomic<uint32_t> m_uPackets = 0;
    std::atomic<uint32_t> m_uBytes = 0;
    CLevelMeter m_level;

    const AudioCodecRow* m_pCodec = nullptr;  ///< Of the packet being gathered.
    CRateConverter m_converter;
    std::vector<int16_t> m_pending;
    uint32_t m_uTimestamp = 0;
    bool m_bMarker = false;
};

}  // namespace zub
