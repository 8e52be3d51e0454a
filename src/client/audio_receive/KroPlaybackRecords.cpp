/*
 * Translates the records of a received stream between the layouts of the RTP library, the audio
 * engine and the host, and carries concealment counters across playback channels. The conversions
 * are plain functions that keep no state. CKroConcealmentCarryOver does keep some: Add folds in a
 * channel that goes away, and Drain folds in the present one, hands out the total and starts again
 * from nothing. It takes no lock, so calls on one object must be serialised by its user.
 */
#include "audio_receive/KroPlaybackRecords.h"

#include <algorithm>
#include <utility>

#include "platform/audio/ZubCodecTable.h"
#include "platform/audio/ZubTypes.h"
#include "track/KroAudioCodec.h"

namespace kro {
namespace {

int32_t ReceiveClockRate(const AudioCodecRow& codec) {
    switch (codec.ePayloadType) {
        case ZubPayloadType_ComfortNoise:
            return 0;
        // These two are timed at this rate when received, whatever the codec list says.
        case ZubPayloadType_PellitHP:
        case ZubPayloadType_PellitULP:
            return kZubWidebandSampleRate;
        default:
            return codec.iClockRate;
    }
}

}  // namespace

RecvCodec MapRecvCodecType(KroCodecType eCodecType) {
    // The number counts only if the engine's codec table has a row for it; the first match
    // supplies the clock rate. Without a match the defaults of RecvCodec go out: payload type 0xFF
    // and 0 Hz.
    const int32_t iPayloadType = PayloadTypeOfAudioCodec(eCodecType);
    for (const AudioCodecRow& codec : AudioCodecTable) {
        if (codec.ePayloadType == iPayloadType) {
            return {static_cast<uint8_t>(iPayloadType), ReceiveClockRate(codec)};
        }
    }
    return {};
}

ZubAudioPacket ToEnginePacket(const nasp::RTPMediaData& data, uint8_t uPayloadType) {
    // The packet points into the buffer of `data`, which must stay valid for as long as the packet
    // is used. Designated initialisers have to follow the order in which ZubAudioPacket declares
    // its fields. The level keeps only the bits that are set in kSilentAudioLevel.
    return {
        .uKind = static_cast<uint32_t>(data.eKind),
        .uCaptureTimeMs = data.uTimestamp,
        .uRtpTimestamp = data.uRTPTimestamp,
        .bMarker = data.bMarker,
        .uLength = data.uLength,
        .pPayload = data.pData,
        .uPayloadType = uPayloadType,
        .uSequence = data.audio.uSequence,
        .uReceiveTimeMs = data.audio.uReceiveTimeMs,
        .uSSRC = data.uSSRC,
        .uTransitTimes = {data.uEngineValues[0], data.uEngineValues[1]},
        .uReceiveValue = data.audio.uPlayoutHint,
        .uReceiveFlag = data.audio.bRecovered,
        .bVoice = data.audio.bVoice,
        .uLevel = static_cast<uint8_t>(data.audio.uLevel & nasp::kSilentAudioLevel),
    };
}

ZubRecvExtraInfo ToEngineExtraInfo(const nasp::RecvAudioExtraInfo* pExtra) {
    if (!pExtra) {
        return {};
    }
    return {
        .fValues = {pExtra->fLossRatio, pExtra->fResidualLoss},
        .uFlag = pExtra->bCongested,
        .uValues = {pExtra->uJitter, pExtra->uRoundTripTime},
    };
}

void FillReceiveState(const ZubReceiveState& state, nasp::AudioReceiveState& report) {
    report.uSignalLevel = state.uSignalLevel;
    report.uNoiseLevel = state.uNoiseLevel;
    report.uEchoReturnLoss = state.uEchoReturnLoss;
    report.uRFactor = state.uRFactor;
    report.uListeningQuality = state.uListeningQuality;
    report.uConversationalQuality = state.uConversationalQuality;
    report.uReceiverConfig = state.uReceiverConfig;
    report.uNominalDelay = state.uNominalBufferMs;
    report.uMaximumDelay = state.uMaximumBufferMs;
    report.uAbsoluteMaximumDelay = state.uAbsoluteMaximumBufferMs;
}

void FillConcealment(const ZubConcealmentState& state, nasp::AudioConcealmentStat& stat,
                     nasp::AudioConcealedSeconds& seconds) {
    stat.uOnTimeDuration = state.uOnTimePlayoutMs;
    stat.uConcealedDuration = state.uLossConcealmentMs;
    stat.uAdjustedDuration = state.uBufferAdjustmentMs;
    stat.uInterruptCount = state.uInterruptCount;
    // Whole milliseconds, rounded down: 3 interrupts of 200 ms in total give 66. Without
    // interrupts the mean is 0, which also avoids a division by zero.
    stat.uMeanInterruptSize = state.uInterruptCount ? state.uInterruptTotalMs / state.uInterruptCount : 0;
    stat.uMethod = state.uConcealmentMethod;

    seconds.uUnimpairedSeconds = state.uUnimpairedSeconds;
    seconds.uConcealedSeconds = state.uConcealedSeconds;
    seconds.uSeverelyConcealedSeconds = state.uSeverelyConcealedSeconds;
    seconds.uSevereThreshold = state.uSevereThreshold;
    seconds.uMethod = state.uConcealmentMethod;
}

void CKroConcealmentCarryOver::Add(const ZubConcealmentMetrics& released) {
    // Durations and counts add up, while the longest stretches keep their maximum: channels with
    // 300 ms concealed (longest 120) and 200 ms (longest 150) leave 500 and 150.
    m_kept.uConcealedMs += released.uConcealedMs;
    m_kept.uMaxConcealedMs = std::max(m_kept.uMaxConcealedMs, released.uMaxConcealedMs);
    m_kept.uActiveSpeechMs = released.uActiveSpeechMs;  // Not a sum: hosts know it as that of the last channel.
    m_kept.uInterruptions += released.uCounter3;
    m_kept.uLongestLossBurst = std::max(m_kept.uLongestLossBurst, released.uCounter4);
    for (size_t i = 0; i < std::size(m_kept.uShortCounters); ++i) {
        // The sum is cut back to 16 bits, so it wraps: 65000 + 1000 becomes 464.
        m_kept.uShortCounters[i] = static_cast<uint16_t>(m_kept.uShortCounters[i] + released.uShortCounters[i]);
    }
}

void CKroConcealmentCarryOver::Drain(const ZubConcealmentMetrics& present, KroAudioConcealmentMetrics& metrics) {
    // Add overwrites the speech time instead of summing it, so the kept value is saved here and
    // added back below. With 700 ms kept and 300 ms at present, the host gets 1000.
    const uint32_t uReleasedSpeechMs = m_kept.uActiveSpeechMs;
    Add(present);
    // Hands out the totals and resets the store in one step, so the next Drain does not count them
    // again.
    metrics = std::exchange(m_kept, {});
    metrics.uActiveSpeechMs += uReleasedSpeechMs;
    // From here on the figures are those of the present channel alone; Add does not collect them
    // from released ones.
    metrics.uCounter5 = present.uCounter5;
    metrics.uCounter6 = present.uCounter6;
    metrics.uCounter7 = present.uCounter7;
    metrics.uCounter8 = present.uCounter8;
    metrics.uCounter9 = present.uCounter9;
    metrics.uCounter10 = present.uCounter10;
    metrics.uCounter11 = present.uCounter11;
    metrics.uCounter12 = present.uCounter12;
    metrics.buckets = present.buckets;
}

}  // namespace kro
