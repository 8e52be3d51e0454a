#pragma once

#include <cstddef>
#include <cstdint>

namespace kro {

/// One record serves sending and receiving tracks. A track writes the fields of its own direction and leaves the rest
/// as the caller passed them, so zero the record first. Numbered values are the audio engine's, passed on as they are.
struct KroAudioStatistics {
    uint8_t bySendValue0;  ///< Both directions: first value of the engine's channel information.
    uint8_t reserved1[3];
    uint32_t uSendValue1;    ///< Both directions: second value of the engine's channel information.
    uint32_t uSendCounter5;  ///< Sending: 0. Receiving: a counter of the jitter buffer.
    uint32_t uBitRate;       ///< Payload bits per second during the last second.
    uint32_t eCodecType;     ///< The KroCodecType in use.
    uint8_t reserved2[36];
    uint32_t uSendValue3;  ///< Both directions: last value of the engine's channel information.

    /// Sending: extremes and mean of three measures since the previous query. Receiving: 0.
    float fMetricBMax;
    float fMetricBMin;
    float fMetricBAvg;
    float fMetricAMax;
    float fMetricAMin;
    float fMetricAAvg;
    float fVoiceLevelMax;  ///< In dB, as the next two.
    float fVoiceLevelMin;
    float fVoiceLevelAvg;

    /// Sending only.
    uint32_t uSendValue4;
    uint32_t uSendValue5;
    uint32_t uSendValue6;

    uint8_t byReceiveState[2];  ///< Receiving only.
    uint8_t reserved3[2];
    uint32_t uFrameLengthMs;      ///< Sending: the length of a packet. Receiving: a measure of the jitter buffer.
    uint32_t uCaptureErrorCount;  ///< Sending: seconds in which the capture ran too fast or too slowly.

    /// Receiving only, from here on.
    uint32_t uJitterValues[6];  ///< Packets received, lost, duplicated, reordered, too late, and dropped for room.
    uint32_t uJitterDetails[13];
    uint32_t uEndToEndDelay[4];  ///< The engine's third, second, first and fourth delay.
    uint32_t uConcealmentValue;
    uint16_t uConcealmentCount;
    uint8_t bySpeechEnhancement[2];
    uint32_t uSpeechEnhancement[4];
};
static_assert(sizeof(KroAudioStatistics) == 236);
static_assert(offsetof(KroAudioStatistics, uSendValue3) == 56 && offsetof(KroAudioStatistics, uSendValue4) == 96);
static_assert(offsetof(KroAudioStatistics, uFrameLengthMs) == 112 &&
              offsetof(KroAudioStatistics, uJitterDetails) == 144);
static_assert(offsetof(KroAudioStatistics, uEndToEndDelay) == 196);
static_assert(offsetof(KroAudioStatistics, bySpeechEnhancement) == 218);

}  // namespace kro
