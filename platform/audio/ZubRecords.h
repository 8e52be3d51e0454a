// Packets and statistics of the audio engine's channels. A figure that the engine does not measure is 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/// One encoded packet, on its way out of an encoder or into a jitter buffer. The payload is valid during the call.
struct ZubAudioPacket {
    uint32_t uKind = 0;           ///< The kind word of the RTP library's record.
    uint32_t uCaptureTimeMs = 0;  ///< On the sender's clock.
    uint32_t uRtpTimestamp = 0;
    uint8_t bMarker = 0;
    uint8_t reserved0[3] = {};
    uint32_t uLength = 0;  ///< Of the payload, in bytes.
    uint32_t reserved1 = 0;
    const uint8_t* pPayload = nullptr;
    uint32_t reserved2 = 0;
    uint8_t uPayloadType = 0;
    uint8_t reserved3[11] = {};
    uint16_t uSequence = 0;
    uint16_t reserved4 = 0;
    uint32_t uReceiveTimeMs = 0;
    uint32_t uSSRC = 0;
    uint32_t reserved5 = 0;
    uint64_t uTransitTimes[2] = {};  ///< Passed on from the RTP library, like the next two fields.
    uint32_t uReceiveValue = 0;      ///< The number of the source's stream: a new one begins afresh.
    uint8_t uReceiveFlag = 0;
    uint8_t bVoice = 0;  ///< The packet holds speech.
    uint8_t uLevel = 0;  ///< Seven bits: the level in -dBov (RFC 6464).
    uint8_t reserved6 = 0;
    uint8_t sendExtension[16] = {};  ///< Passed on to the RTP library.
};
static_assert(sizeof(ZubAudioPacket) == 104 && offsetof(ZubAudioPacket, uPayloadType) == 36);
static_assert(offsetof(ZubAudioPacket, uSSRC) == 56 && offsetof(ZubAudioPacket, sendExtension) == 88);

/// The most packets that wait in a play channel at once: two seconds of packets of one sample at 8000 Hz.
inline constexpr int32_t kZubMaxWaitingPackets = 16384;

/// The RTP library's view of the network that comes with a received packet.
struct ZubRecvExtraInfo {
    float fValues[2] = {};
    uint8_t reserved0 = 0;
    uint8_t uFlag = 0;
    uint8_t reserved1[2] = {};
    uint32_t uValues[2] = {};
};
static_assert(sizeof(ZubRecvExtraInfo) == 20 && offsetof(ZubRecvExtraInfo, uFlag) == 9);

/// Of a record or sharing channel. The values go to the host's uSendValue fields of the same number.
struct ZubSendStatistics {
    uint8_t byValue0 = 0;      ///< 1 when the last packet held speech.
    uint32_t uValue1 = 0;      ///< Packets sent.
    int32_t iPayloadType = 0;  ///< Of the codec in use.
    uint32_t uValue3 = 0;      ///< Its clock rate in Hz.
    uint32_t uValue4 = 0;      ///< Payload bytes sent.
    uint32_t uValue5 = 0;
    uint32_t uValue6 = 0;
};

struct ZubPlayChannelInfo {
    uint8_t bVoice = 0;    ///< The block played last held speech.
    uint8_t bPlaying = 0;  ///< Playout has begun.
    uint8_t reserved0[2] = {};
    uint32_t uPacketsReceived = 0;
    int32_t iPayloadType = -1;  ///< Of the packet received last.
    uint32_t uClockRate = 0;
    uint8_t reserved1[16] = {};
};
static_assert(sizeof(ZubPlayChannelInfo) == 32 && offsetof(ZubPlayChannelInfo, iPayloadType) == 8);

/// Counters of a jitter buffer since its creation, in the groups in which they go to the host.
struct ZubJitterStatistics {
    enum Counter { Received, Lost, Duplicated, Reordered, Late, Overflowed, CounterCount };

    uint32_t uCounters[CounterCount] = {};  ///< In packets.
    uint32_t uBufferedMs = 0;               ///< Audio waiting to be played.
    uint32_t reserved[4] = {};
    uint32_t uFrameLengthMs = 0;  ///< Of the packet received last.
    uint32_t uDetails[13] = {};
};
static_assert(sizeof(ZubJitterStatistics) == 100 && offsetof(ZubJitterStatistics, uBufferedMs) == 24);
static_assert(offsetof(ZubJitterStatistics, uFrameLengthMs) == 44);

/// Reception quality in the terms of an RTCP extended report (RFC 3611, VoIP metrics).
struct ZubReceiveState {
    uint8_t reserved0[2] = {};
    uint8_t uSignalLevel = 0;
    uint8_t uNoiseLevel = 0;
    uint8_t uEchoReturnLoss = 0;
    uint8_t uRFactor = 0;
    uint8_t reserved1 = 0;
    uint8_t uListeningQuality = 0;
    uint8_t uConversationalQuality = 0;
    uint8_t uReceiverConfig = 0;
    uint16_t uNominalBufferMs = 0;
    uint16_t uMaximumBufferMs = 0;
    uint16_t uAbsoluteMaximumBufferMs = 0;
};
static_assert(sizeof(ZubReceiveState) == 16 && offsetof(ZubReceiveState, uListeningQuality) == 7);

/// Concealment since the channel's creation in the terms of an RTCP extended report (RFC 7294).
struct ZubConcealmentState {
    uint32_t uInterruptTotalMs = 0;
    uint32_t uLossConcealmentMs = 0;
    uint32_t uBufferAdjustmentMs = 0;
    uint16_t uInterruptCount = 0;
    uint16_t reserved = 0;
    uint32_t uOnTimePlayoutMs = 0;
    uint32_t uUnimpairedSeconds = 0;
    uint32_t uConcealedSeconds = 0;
    uint16_t uSeverelyConcealedSeconds = 0;
    uint8_t uSevereThreshold = 0;
    uint8_t uConcealmentMethod = 0;
};
static_assert(sizeof(ZubConcealmentState) == 32 && offsetof(ZubConcealmentState, uOnTimePlayoutMs) == 16);

/// Concealment since the previous query. A new record is the one to query with.
struct ZubConcealmentMetrics {
    static constexpr size_t kBucketCount = 11;

    uint32_t uConcealedMs = 0;
    uint32_t uMaxConcealedMs = 0;  ///< The longest interruption.
    uint32_t uActiveSpeechMs = 0;
    uint32_t uCounter3 = 0;  ///< A sum: the number of interruptions.
    uint32_t uCounter4 = 0;  ///< A maximum: the most packets lost in a row.
    uint32_t uCounter5 = 0;
    uint32_t uCounter6 = 0;
    uint32_t uCounter7 = 0;
    uint32_t uCounter8 = 0;
    uint32_t uCounter9 = 0;
    uint32_t uCounter10 = 0;
    uint32_t uCounter11 = 0;
    uint32_t uCounter12 = 0;
    /// Interruptions by length, in steps of 20 ms; the last bucket takes all longer ones.
    std::vector<uint32_t> buckets = std::vector<uint32_t>(kBucketCount);
    uint16_t uShortCounters[6] = {};
};

/// Parameters for the gain control, opaque to the client.
struct KroAgcParamData {
    uint8_t data[1024] = {};
    uint32_t length = 0;  ///< Below sizeof(data).
};

enum ZubMetricsId : int32_t {
    ZubMetricsId_Send = 14,
    ZubMetricsId_Receive = 15,
    ZubMetricsId_Sharing = 16,
};

enum ZubMetricsEvent : uint32_t {
    ZubMetricsEvent_ReceiveBitRate = 2,
    ZubMetricsEvent_ReceiveStart = 3,
    ZubMetricsEvent_ReceiveStop = 4,
    ZubMetricsEvent_SendBitRate = 102,
    ZubMetricsEvent_SharingBitRate = 104,
};

/// What a track reports to the engine's metrics sink.
struct ZubMetricsRecord {
    uint32_t eEvent = 0;  ///< A ZubMetricsEvent.
    uint32_t reserved = 0;
    uint32_t uSendBitRate = 0;
    uint32_t uReceiveBitRate = 0;
};
static_assert(sizeof(ZubMetricsRecord) == 16);
