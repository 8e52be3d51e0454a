/*
 * Cuts captured blocks into packets of 20 ms and hands them to the transport. Encode converts each
 * block to the codec's clock rate and gathers the samples until a packet is full, then Send
 * encodes, stamps and counts it. A codec chosen in SetCodec takes effect only between packets.
 */
#include "backends/audio/ZubSendChannel.h"

#include "backends/audio/ZubTaps.h"
#include "platform/util/YqClock.h"

namespace zub {
namespace {

constexpr uint32_t kPacketMs = 20;
constexpr uint32_t kMaxPacketSamples = kZubHDSampleRate * kPacketMs / 1000;

}  // namespace

int32_t NextChannelId() {
    static std::atomic<int32_t> s_iNext = 0;
    return s_iNext++;
}

ZubResult CSendChannel::SetCodec(const kro::AudioCodecEntry& codec) {
    const AudioCodecRow* pCodec = FindSpeechCodec(codec.iPayloadType);
    if (!pCodec) {
        return ZUB_E_INVALID_PARAMETER;
    }
    m_chosenCodec.Store(codec);
    m_pNextCodec = pCodec;
    return ZUB_OK;
}

ZubSendStatistics CSendChannel::Statistics() const {
    const AudioCodecRow& codec = *m_pNextCodec;
    return {.byValue0 = m_level.HasVoice(),
            .uValue1 = m_uPackets,
            .iPayloadType = codec.ePayloadType,
            .uValue3 = ClockRate(codec),
            .uValue4 = m_uBytes};
}

bool CSendChannel::Encode(std::span<const int16_t> block, uint32_t uRate) {
    if (m_bRestart.exchange(false)) {
        m_pending.clear();
        m_converter.Restart();
        m_bMarker = true;
    }
    // The codec changes only while nothing is pending, so all samples of a packet share one rate.
    if (m_pending.empty()) {
        m_pCodec = m_pNextCodec;
    }
    m_converter.Convert(block, uRate, ClockRate(*m_pCodec), m_pending);
    // At a clock rate of 8000 a packet takes 160 samples, so every second block of 10 ms completes
    // one. At most one leaves per call, so blocks longer than 20 ms would pile up.
    const uint32_t uPacketSamples = ClockRate(*m_pCodec) * kPacketMs / 1000;
    if (m_pending.size() < uPacketSamples) {
        return false;
    }
    Send({m_pending.data(), uPacketSamples});
    // What is left over has the old codec's rate.
    m_pending.erase(m_pending.begin(), m_pCodec == m_pNextCodec ? m_pending.begin() + uPacketSamples : m_pending.end());
    return true;
}

void CSendChannel::Send(std::span<const int16_t> samples) {
    std::array<uint8_t, kMaxPacketSamples> payload;
    EncodeSamples(*m_pCodec, samples, payload.data());
    m_level.Measure(samples);

    ZubAudioPacket packet;
    packet.uCaptureTimeMs = YqNowMs32() - kPacketMs;
    packet.uRtpTimestamp = m_uTimestamp;
    packet.bMarker = std::exchange(m_bMarker, false);
    packet.uLength = static_cast<uint32_t>(samples.size());
    // Points to the local array, so it is valid only until SendPacket returns.
    packet.pPayload = payload.data();
    packet.uPayloadType = static_cast<uint8_t>(m_pCodec->ePayloadType);
    packet.bVoice = m_level.HasVoice();
    packet.uLevel = static_cast<uint8_t>(-m_level.Decibels());
    // Moves on outside the call, so the timestamps keep pace with the audio even when no sink
    // takes the packet, while the counters below count only packets handed over.
    m_uTimestamp += packet.uLength;
    transport.Call([&](IZubAeTransport& sink) {
        ++m_uPackets;
        m_uBytes += packet.uLength;
        sink.SendPacket(static_cast<uint32_t>(m_iId), &packet);
    });
}

}  // namespace zub
