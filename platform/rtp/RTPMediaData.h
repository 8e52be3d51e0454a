// The record in which media goes into an RTP channel and comes out of it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kro/KroTypes.h"
#include "kro/KroUnknown.h"

namespace nasp {

enum class MediaKind : uint32_t { Audio = 1, Video = 2, Gamestate = 4 };

/// The audio level of silence, and of a packet that names none.
inline constexpr uint8_t kSilentAudioLevel = 127;

struct AudioDataTail {
    uint16_t uSequence;  ///< Received: the packet's. Sent: ignored, the channel counts by itself.
    uint16_t reserved1;
    uint32_t uReceiveTimeMs;
    /// Received: the number of the source's stream, which changes when its sender begins afresh on the same SSRC, so
    /// that the audio engine starts over with it. For the audio engine.
    uint32_t uPlayoutHint;
    uint8_t bRejected;   ///< Set by the sink when the audio engine turns the packet down.
    uint8_t bRecovered;  ///< For the audio engine.
    uint8_t bVoice;
    uint8_t uLevel;    ///< 0 to 127, in -dBov.
    uint8_t bPrimary;  ///< 1 for a frame that is no redundant copy.
    uint8_t uQSBId;
    uint8_t reserved2[2];
    uint8_t engineData[16];  ///< From the audio engine.
};

/// What a host says of its own encoded frames. The channel does not need it.
struct VideoDataTail {
    uint32_t uWidth;
    uint32_t uHeight;
    uint8_t uFrameType;
    uint8_t reserved1[3];
    uint32_t uResolution;  ///< The larger dimension in the high 16 bits, the smaller in the low.
    uint32_t uFrameIndex;
    uint8_t reserved2;
    uint8_t layerIds[2];
    uint8_t reserved3[6];
    uint8_t layerFlags[5];
    uint8_t reserved4[14];
};

/// One frame or buffer. Start from `RTPMediaData data{}`. Every pointer is valid only during the call that carries
/// the record.
struct RTPMediaData {
    MediaKind eKind;
    /// Sent: capture time in ms. Received: the sender's capture time when `bCommonTimeValid`; for gamestate the RTP
    /// timestamp.
    uint32_t uTimestamp;
    uint32_t uRTPTimestamp;
    uint8_t bCommonTimeValid;  ///< Received: a sender report has arrived.
    uint8_t reserved1[3];
    kro::KroCodecType eCodecType;  ///< Gives the payload type.
    uint8_t bMarker;
    /// Received video, with no data: a packet is overdue, so a key frame is wanted, but nothing is lost yet. The
    /// channel keeps what comes behind the packet for it: the access units that follow are whole and in order if it
    /// comes, and a lost one comes first if it does not.
    uint8_t bOverdue;
    uint8_t reserved2[2];
    uint32_t uLength;
    uint32_t reserved3;
    const uint8_t* pData;       ///< Received video: null, with length 0, reports a lost access unit.
    kro::IKroUnknown* pHolder;  ///< Null on entry; the sender releases what the channel leaves here.
    uint32_t uSSRC;             ///< Received only.
    uint8_t uCSRCCount;         ///< Received only: a sender's count is ignored, with its pointer.
    uint8_t reserved4[3];
    const uint32_t* pCSRCs;  ///< In host byte order. The first is a gamestate buffer's VID.
    uint8_t uVIDCount;       ///< Sent only.
    uint8_t reserved5[7];
    const uint8_t* pVIDs;
    uint8_t reserved6[8];
    uint64_t uEngineValues[2];  ///< Received: for the audio engine.
    union {
        VideoDataTail video;  // The larger comes first, so that `{}` clears every byte.
        AudioDataTail audio;
    };
};
static_assert(sizeof(RTPMediaData) == 152 && offsetof(RTPMediaData, pData) == 32 &&
              offsetof(RTPMediaData, pVIDs) == 72 && offsetof(RTPMediaData, audio.bVoice) == 118 &&
              offsetof(RTPMediaData, audio.engineData) == 124 && offsetof(RTPMediaData, video.layerFlags) == 133);

/// The state of the network, which may come with a received audio packet.
struct RecvAudioExtraInfo {
    float fLossRatio;
    float fResidualLoss;
    uint8_t bCongested;
    uint8_t reserved[3];
    uint32_t uJitter;
    uint32_t uRoundTripTime;
};
static_assert(sizeof(RecvAudioExtraInfo) == 20);

/// The receiver's side of a VoIP metrics report (RFC 3611, 4.7). The sink leaves the other bytes alone.
struct AudioReceiveState {
    uint8_t reserved1[12];
    uint8_t uSignalLevel;
    uint8_t uNoiseLevel;
    uint8_t uEchoReturnLoss;
    uint8_t reserved2;
    uint8_t uRFactor;
    uint8_t reserved3;
    uint8_t uListeningQuality;
    uint8_t uConversationalQuality;
    uint8_t uReceiverConfig;
    uint8_t reserved4;
    uint16_t uNominalDelay;
    uint16_t uMaximumDelay;
    uint16_t uAbsoluteMaximumDelay;
};
static_assert(sizeof(AudioReceiveState) == 28);

/// Loss concealment metrics (RFC 7294, 3).
struct AudioConcealmentStat {
    uint32_t uOnTimeDuration;
    uint32_t uConcealedDuration;
    uint32_t uAdjustedDuration;
    uint16_t uInterruptCount;
    uint16_t reserved1;
    uint32_t uMeanInterruptSize;
    uint8_t uMethod;
    uint8_t reserved2[3];
};
static_assert(offsetof(AudioConcealmentStat, uMethod) == 20);

/// Concealed seconds metrics (RFC 7294, 4).
struct AudioConcealedSeconds {
    uint32_t uUnimpairedSeconds;
    uint32_t uConcealedSeconds;
    uint16_t uSeverelyConcealedSeconds;
    uint8_t reserved1;
    uint8_t uSevereThreshold;
    uint8_t uMethod;
    uint8_t reserved2[3];
};
static_assert(offsetof(AudioConcealedSeconds, uMethod) == 12);

}  // namespace nasp
