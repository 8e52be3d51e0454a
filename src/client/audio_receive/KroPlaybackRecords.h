// The records of a received stream as they pass between the RTP library, the audio engine and the host.
#pragma once

#include "kro/KroRemoteAudioTrack.h"
#include "platform/audio/ZubRecords.h"
#include "platform/rtp/RTPMediaData.h"

namespace kro {

/// What the audio engine is told for a codec that it does not know.
inline constexpr uint8_t kUnknownPayloadType = 0xFF;

struct RecvCodec {
    uint8_t uPayloadType = kUnknownPayloadType;
    /// In Hz; 0 for comfort noise and unknown codecs, whose timestamps say nothing of what is being played.
    int32_t iClockRate = 0;
};

RecvCodec MapRecvCodecType(KroCodecType eCodecType);

/// The payload is not copied.
ZubAudioPacket ToEnginePacket(const nasp::RTPMediaData& data, uint8_t uPayloadType);
/// All zero for null.
ZubRecvExtraInfo ToEngineExtraInfo(const nasp::RecvAudioExtraInfo* pExtra);

/// These leave alone what the engine has no figure for.
void FillReceiveState(const ZubReceiveState& state, nasp::AudioReceiveState& report);
void FillConcealment(const ZubConcealmentState& state, nasp::AudioConcealmentStat& stat,
                     nasp::AudioConcealedSeconds& seconds);

/// Keeps the concealment counters of released playback channels until the host asks.
class CKroConcealmentCarryOver {
public:
    void Add(const ZubConcealmentMetrics& released);
    /// Writes the metrics of the present channel together with what was kept, and forgets that.
    void Drain(const ZubConcealmentMetrics& present, KroAudioConcealmentMetrics& metrics);

    uint32_t ConcealedMs() const { return m_kept.uConcealedMs; }
    uint32_t MaxConcealedMs() const { return m_kept.uMaxConcealedMs; }
    uint32_t ActiveSpeechMs() const { return m_kept.uActiveSpeechMs; }

private:
    KroAudioConcealmentMetrics m_kept;
};

}  // namespace kro
