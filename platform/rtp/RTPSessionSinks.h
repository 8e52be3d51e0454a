// What a session client calls back. Calls come on any thread, with no lock of the library held, and never from inside
// SendMediaData, ReceiveRTPPacket or CreateRTPChannel. Records are valid during the call.
#pragma once

#include <cstdint>

#include "kro/KroRTPTypes.h"
#include "kro/KroResult.h"

namespace nasp {

struct NetworkStatus {
    uint32_t uCongestion;
    uint32_t uBandwidth;  ///< Estimated, in bytes per second.
    uint32_t reserved;
    uint32_t uJitter;  ///< Milliseconds.
    uint32_t uDelay;   ///< Round trip in milliseconds.
    float fLossRatio;  ///< 0 to 1.
};

/// One layer of one track.
struct StreamKey {
    uint32_t uLabel;
    uint8_t uDID;
};

struct StreamDescription {
    uint32_t uLabel;
    uint8_t uDID;
    const uint8_t* pVIDs;
    uint8_t uVIDCount;
};

/// Never unregistered: called only between EnableQoS and DisableQoS.
class INetworkStatusObserver {
public:
    virtual void OnUplinkStatus(const NetworkStatus& status) = 0;
    /// `uBandwidth` is the stream's share in bytes per second.
    virtual void NotifyStreamBandwidth(const StreamDescription& stream, uint32_t uBandwidth) = 0;
    virtual void OnReceiverBandwidthUpdate(uint32_t uBandwidth) = 0;
    virtual ~INetworkStatusObserver() = default;
};

/// The three sums are those of the first, second and third value of the local tracks' bandwidth option.
enum class BandwidthQuery : uint32_t { First = 0, Second = 1, AdaptiveConfig = 2, Third = 3 };

inline constexpr uint32_t kAdaptiveConfigSize = 12;

/// Called only between EnableQoS and DisableQoS.
class IMediaSessionFilter {
public:
    /// Writes the sum to `*pBandwidth`, or for AdaptiveConfig kAdaptiveConfigSize bytes to `pValue`.
    virtual kro::KroResult QueryTrackBandwidth(BandwidthQuery eKind, uint32_t* pBandwidth, void* pValue) = 0;
    virtual ~IMediaSessionFilter() = default;
};

struct PictureLoss {
    uint8_t bInstant;
    uint8_t bFir;
    uint8_t bMandatory;
    uint32_t uTimestamp;
    uint32_t uResolutionIndex;
};

class IRTPPayloadSpecificIndicationSink {
public:
    /// `uSourceId` is the label of the channel that sends the stream, `uStreamId` the stream's SSRC.
    virtual kro::KroResult OnPictureLossIndication(uint32_t uSourceId, uint32_t uStreamId,
                                                   const PictureLoss* pLoss) = 0;
    virtual kro::KroResult OnActiveSpeakerIndication(const kro::KroActiveSpeakerIndication* pIndication) = 0;
    virtual ~IRTPPayloadSpecificIndicationSink() = default;
};

class ISendingFilterSink {
public:
    virtual ~ISendingFilterSink() = default;
    virtual void OnSendingFilterInfo(const StreamKey& key, uint32_t uType, uint32_t uTotalLen, const uint8_t* pInfoData,
                                     uint32_t uInfoDataLen) = 0;
    virtual void OnSendingStatusChanged(const StreamKey& key, uint32_t uUsedBufferSize, uint32_t uCurrentBufferFrames,
                                        uint32_t uTotalBufferSize) = 0;
};

class IRTPSessionConfigObserver {
public:
    virtual void OnMaxRTPPayloadSizeUpdated(uint32_t uNewMaxPayloadSize) = 0;
    virtual kro::KroResult OnOrvaDredRecommended(bool bDred) = 0;
    virtual ~IRTPSessionConfigObserver() = default;
};

}  // namespace nasp
