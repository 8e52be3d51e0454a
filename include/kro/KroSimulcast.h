// Negotiation of several streams in one session: a sender announces what it offers, a receiver subscribes.
// The library carries these records to the peer; what their values mean is agreed between the two hosts.
#pragma once

#include <cstdint>

#include "kro/KroRTPTypes.h"
#include "kro/KroResult.h"
#include "kro/KroUnknown.h"

namespace kro {

inline constexpr uint8_t kKroSimulcastLimitSlots = 8;   ///< Slots of KroSimulcastAnnounceInfo::limits.
inline constexpr uint8_t kKroSimulcastMaxIds = 8;       ///< Capacity of a KroSimulcastIdList.
inline constexpr uint8_t kKroSimulcastMaxTagSize = 10;  ///< Capacity of a KroSimulcastCodecTag.
inline constexpr uint8_t kKroSimulcastMaxRates = 4;     ///< Capacity of a KroSimulcastRateList.

/// One source that a sender offers.
struct KroSimulcastSource {
    uint8_t uVid;
    uint8_t uPriority;
    uint8_t uFlags;
    uint32_t uSourceId;
};

/// How many streams a sender can serve under one policy id.
struct KroSimulcastLimit {
    uint8_t uPolicyId;
    uint16_t uMaxStreams;
};

/// What a sender offers.
struct KroSimulcastAnnounceInfo {
    uint16_t uAvailableSources;
    uint8_t uMaxStreams;
    uint8_t uSourceCount;  ///< Entries at `pSources`; taken as 0 when that is null.
    const KroSimulcastSource* pSources;
    uint16_t uFlags;
    uint8_t uLimitCount;  ///< Entries used in `limits`: 0 to 7. Eight or more is taken as 0.
    KroSimulcastLimit limits[kKroSimulcastLimitSlots];
};

/// How a subscription picks its stream; selects the member of KroSimulcastPolicyParams.
enum KroSimulcastPolicy : uint32_t {
    KroSimulcastPolicy_Basic = 0,     ///< `basic`
    KroSimulcastPolicy_Listed = 1,    ///< `listed`
    KroSimulcastPolicy_Layered = 2,   ///< `layered`
    KroSimulcastPolicy_Reserved = 3,  ///< Sent as Basic in a batch, refused alone.
    KroSimulcastPolicy_Source = 4,    ///< `targeted`
    KroSimulcastPolicy_Flagged = 5,   ///< `flagged`
    KroSimulcastPolicy_Content = 6,   ///< `targeted`
    KroSimulcastPolicy_PresetA = 7,   ///< No parameters; in a batch only.
    KroSimulcastPolicy_PresetB = 8,   ///< No parameters; in a batch only.
    KroSimulcastPolicy_PresetC = 9,   ///< No parameters; in a batch only.
};

/// A list of one-byte ids. A count above the capacity is taken as 0.
struct KroSimulcastIdList {
    uint8_t uCount;
    uint8_t uIds[kKroSimulcastMaxIds];
};

/// Parameters of the Basic policy, and the head of most others.
struct KroSimulcastBasicParams {
    uint8_t uVid;  ///< Names the subscription: a later one with the same VID replaces it.
    uint8_t uPriority;
    uint16_t uGroupId;
    uint32_t uSourceId;
    uint32_t uMaxBitrate;
};

/// Parameters of the Listed policy.
struct KroSimulcastListedParams {
    uint8_t uVid;  ///< As in KroSimulcastBasicParams.
    uint8_t uPriority;
    uint8_t uFlags;
    uint16_t uGroupId;
    uint32_t uSourceId;
    uint32_t uMaxBitrate;
    uint32_t uTargetId;
    KroSimulcastIdList ids;
};

/// Parameters of the Layered policy.
struct KroSimulcastLayeredParams {
    KroSimulcastBasicParams basic;
    uint8_t uLayers[6];
    KroSimulcastIdList ids;
    uint8_t uFlags[3];
};

/// Parameters of the Source and Content policies.
struct KroSimulcastTargetedParams {
    KroSimulcastBasicParams basic;
    uint32_t uTargetId;
};

/// Parameters of the Flagged policy.
struct KroSimulcastFlaggedParams {
    KroSimulcastBasicParams basic;
    uint8_t uFlags;
    uint32_t uTargetId;
};

/// The parameters of a subscription; its policy says which member counts.
union KroSimulcastPolicyParams {
    KroSimulcastLayeredParams layered;  // The largest comes first, so that `{}` clears every byte.
    KroSimulcastBasicParams basic;
    KroSimulcastListedParams listed;
    KroSimulcastTargetedParams targeted;
    KroSimulcastFlaggedParams flagged;
};

/// Says which members of KroSimulcastCodecParams are carried; the others arrive as 0.
enum KroSimulcastCodec : uint32_t {
    KroSimulcastCodec_Plain = 0,          ///< `uFormat`
    KroSimulcastCodec_Tagged = 1,         ///< `uFormat`, `tags`, `uOptions` and `uFlags`
    KroSimulcastCodec_Video = 2,          ///< `video`
    KroSimulcastCodec_ExtendedVideo = 3,  ///< `video` and `extendedVideo`
    KroSimulcastCodec_Data = 4,           ///< `uFormat`
};

/// A short codec description. A length above the capacity is cut to it.
struct KroSimulcastCodecTag {
    uint8_t uKey[4];
    uint8_t uLength;
    uint8_t uText[kKroSimulcastMaxTagSize];
};

/// A list of frame rates. A count above the capacity is cut to it.
struct KroSimulcastRateList {
    uint8_t uCount;
    uint16_t uRates[kKroSimulcastMaxRates];
};

/// What a receiver can decode.
struct KroSimulcastVideoCaps {
    uint8_t uProfile[4];
    uint32_t uMaxBlockRate;
    uint16_t uMaxFrameSize;
    uint16_t uMaxFrameRate;
    KroSimulcastRateList rates;
    uint8_t uExtra[12];
};

/// What a receiver can decode with a second video codec.
struct KroSimulcastExtendedVideoCaps {
    uint8_t uProfile[6];
    uint16_t uMaxWidth;
    uint16_t uMaxHeight;
    uint16_t uMaxFrameRate;
    uint32_t uMaxPictureSize;
    uint64_t uMaxSampleRate;
    KroSimulcastRateList rates;
    uint8_t uExtra[12];
};

/// The codec side of a subscription.
struct KroSimulcastCodecParams {
    uint8_t uFormat[4];
    KroSimulcastCodecTag tags[2];
    KroSimulcastVideoCaps video;
    KroSimulcastExtendedVideoCaps extendedVideo;
    uint8_t uOptions[3];
    uint8_t uFlags;
};

/// One subscription.
struct KroSimulcastSubscribeRequest {
    KroSimulcastPolicy ePolicy;
    KroSimulcastPolicyParams params;
    KroSimulcastCodec eCodec;
    KroSimulcastCodecParams codec;
};

/// Hears the peer's announcements, usually inside IKroMediaSession::ReceiveRTCPPacket.
class KRO_INTERFACE IKroSimulcastRequestObserver {
public:
    /// `pInfo` and its source list are this observer's own copy, valid during the call. The answer is ignored.
    virtual KroResult OnAnnounce(KroSimulcastAnnounceInfo* pInfo) = 0;

protected:
    virtual ~IKroSimulcastRequestObserver() = default;
};

/// Hears the peer's subscriptions, usually inside IKroMediaSession::ReceiveRTCPPacket.
class KRO_INTERFACE IKroSimulcastResponseObserver {
public:
    /// All that the peer now subscribes to: this observer's own copy, valid during the call, null when `uCount` is
    /// 0. The answer is ignored.
    virtual KroResult OnSubscribe(KroSimulcastSubscribeRequest* pRequests, uint8_t uCount) = 0;

protected:
    virtual ~IKroSimulcastResponseObserver() = default;
};

/// Sends announcements and subscriptions; from IKroMediaSession::GetSimulcastRequester. It shares the session's
/// reference count. Records are copied during the call; a refusal of the RTP library answers KRO_E_FAIL.
class KRO_INTERFACE IKroSimulcastRequester : public IKroUnknown {
public:
    /// Gives a policy the id that was negotiated with the peer.
    virtual KroResult RegisterPolicyId(uint8_t uPolicyId, KroSimulcastPolicy ePolicy, uint32_t uParameter,
                                       KroStreamDirection eDir) = 0;

    /// Says how many streams the session carries at most in a direction.
    virtual KroResult SetMaxSubsessionChannels(uint8_t uCount, KroStreamDirection eDir) = 0;

    /// Replaces all subscriptions by `uCount` requests and tells the peer.
    virtual KroResult Subscribe(const KroSimulcastSubscribeRequest* pRequests, uint8_t uCount) = 0;

    /// Adds one subscription, or replaces the one with its VID, and tells the peer. Takes only the policies that
    /// have parameters.
    virtual KroResult Subscribe(const KroSimulcastSubscribeRequest* pRequest) = 0;

    /// Ends the subscription with this VID and tells the peer.
    virtual KroResult Unsubscribe(uint8_t uVid) = 0;

    /// Ends every subscription and tells the peer.
    virtual KroResult UnsubscribeAll() = 0;

    /// Tells the peer the present subscriptions anew.
    virtual KroResult SendRequest() = 0;

    /// Announces what this side offers: during the call when `bSendNow`, else with the next regular RTCP packet.
    virtual KroResult Announce(const KroSimulcastAnnounceInfo* pInfo, bool bSendNow) = 0;
};

}  // namespace kro
