// The records that pass between a host and the encoder: what is copied of them, and how they are logged.
#pragma once

#include <span>

#include "kro/KroLocalVideoTrack.h"
#include "platform/util/YqTrace.h"
#include "platform/video/DaxSourceChannel.h"

namespace kro {

/// The groups of fields in a KroVideoCapabilityRecord.
enum CapabilityFields : uint32_t {
    kCapabilityLimits = 0,           ///< From ProfileLevelID to nNumVids, MaxWidth and MaxHeight: always copied.
    kCapabilityReferences = 1 << 0,  ///< bMAvatar and MaxNumRef.
    kCapabilityAv1Profile = 1 << 1,  ///< uTier, uProfile and uLevel.
    kCapabilityAv1Limits = 1 << 2,   ///< From maxHSize on.
    kCapabilityAll = kCapabilityReferences | kCapabilityAv1Profile | kCapabilityAv1Limits,
};

/// Copies those fields and leaves the other bytes of `to` alone. More stream ids than fit count as eight.
void CopyCapability(KroVideoCapabilityRecord& to, const KroVideoCapabilityRecord& from, uint32_t uFields);

/// Prints ", MaxBitRate = ..." up to ", ProfileLevelID = ...".
struct CapabilityLimitsText {
    const KroVideoCapabilityRecord& record;
};

/// Prints the limits and the other fields of a subscribed stream.
struct SubscribedStreamText {
    const KroVideoCapabilityRecord& record;
    uint32_t uFields;
};

CYqTextFormator& operator<<(CYqTextFormator& line, CapabilityLimitsText text);
CYqTextFormator& operator<<(CYqTextFormator& line, SubscribedStreamText text);

/// One row of a table of layers.
struct EncoderLayer {
    static constexpr uint32_t kKeepBitRate = 0;

    uint32_t uWidth;
    uint32_t uHeight;
    float fFrameRate;
    uint32_t uBitRate = kKeepBitRate;
};

/// Replaces the layers, smallest first. What a row does not name stays as the engine gave it.
void SetEncoderLayers(tolan::EncoderConfig& config, uint32_t eEngineCodec, std::span<const EncoderLayer> layers);

/// The last layer of a configuration that has one.
KroVideoEncodeConfiguration TopLayerOf(const tolan::EncoderConfig& config);

/// The last layer that is wider or higher than the best before it.
KroVideoEncodeConfiguration LargestLayerOf(const tolan::EncodedParameters& report);

/// The first streams of the report, as many as a host's record holds.
KroEncodedStreamBandwidth ToStreamBandwidth(uint32_t uLabel, uint32_t uNumStreams,
                                            const tolan::EncodedStreamInfo* pStreams);

}  // namespace kro
