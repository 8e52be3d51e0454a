#include "video_encode/KroEncoderRecords.h"

#include <algorithm>

namespace kro {

void CopyCapability(KroVideoCapabilityRecord& to, const KroVideoCapabilityRecord& from, uint32_t uFields) {
    to.ProfileLevelID = from.ProfileLevelID;
    to.MaxMBPS = from.MaxMBPS;
    to.MaxFS = from.MaxFS;
    to.MaxFPS = from.MaxFPS;
    to.MaxBitRate = from.MaxBitRate;
    to.MaxNalUnitSize = from.MaxNalUnitSize;
    to.uMaxDPB = from.uMaxDPB;
    to.nNumVids = std::min(from.nNumVids, KRO_MAX_VIDS);
    std::copy_n(from.vids, to.nNumVids, to.vids);
    to.MaxWidth = from.MaxWidth;
    to.MaxHeight = from.MaxHeight;
    if (uFields & kCapabilityReferences) {
        to.bMAvatar = from.bMAvatar;
        to.MaxNumRef = from.MaxNumRef;
    }
    if (uFields & kCapabilityAv1Profile) {
        to.uTier = from.uTier;
        to.uProfile = from.uProfile;
        to.uLevel = from.uLevel;
    }
    if (uFields & kCapabilityAv1Limits) {
        to.maxHSize = from.maxHSize;
        to.maxVSize = from.maxVSize;
        to.maxPicSize = from.maxPicSize;
        to.maxDecodeRate = from.maxDecodeRate;
        to.uExtension = from.uExtension;
    }
}

CYqTextFormator& operator<<(CYqTextFormator& line, CapabilityLimitsText text) {
    const KroVideoCapabilityRecord& record = text.record;
    return line << ", MaxBitRate = " << record.MaxBitRate << ", MaxFPS = " << record.MaxFPS
                << ", MaxFS = " << record.MaxFS << ", MaxMBPS = " << record.MaxMBPS
                << ", MaxNalUnitSize = " << record.MaxNalUnitSize << ", ProfileLevelID = " << record.ProfileLevelID;
}

CYqTextFormator& operator<<(CYqTextFormator& line, SubscribedStreamText text) {
    const KroVideoCapabilityRecord& record = text.record;
    line << CapabilityLimitsText{record} << ", bMAvatar = " << record.bMAvatar << ", nNumVids = " << record.nNumVids
         << ", MaxWidth = " << record.MaxWidth << ", MaxHeight = " << record.MaxHeight
         << ", MaxNumRef = " << record.MaxNumRef;
    if (text.uFields & kCapabilityAv1Profile) {
        line << ", uTier = " << record.uTier << ", uProfile = " << record.uProfile << ", uLevel = " << record.uLevel;
    }
    if (text.uFields & kCapabilityAv1Limits) {
        line << ", maxHSize = " << record.maxHSize << ", maxVSize = " << record.maxVSize
             << ", maxPicSize = " << record.maxPicSize << ", maxDecodeRate = " << record.maxDecodeRate;
    }
    return line;
}

void SetEncoderLayers(tolan::EncoderConfig& config, uint32_t eEngineCodec, std::span<const EncoderLayer> layers) {
    config.uLayerCount = 0;
    for (const EncoderLayer& row : layers) {
        tolan::VideoLayerConfig& layer = config.layers[config.uLayerCount++];
        layer.eCodec = eEngineCodec;
        layer.uWidth = row.uWidth;
        layer.uHeight = row.uHeight;
        layer.fFrameRate = row.fFrameRate;
        if (row.uBitRate != EncoderLayer::kKeepBitRate) {
            layer.uMaxBitRate = row.uBitRate;
        }
    }
}

KroVideoEncodeConfiguration TopLayerOf(const tolan::EncoderConfig& config) {
    const tolan::VideoLayerConfig& top = config.layers[config.uLayerCount - 1];
    return {static_cast<int32_t>(top.uWidth), static_cast<int32_t>(top.uHeight),
            static_cast<int32_t>(config.uLayerCount), top.fFrameRate};
}

KroVideoEncodeConfiguration LargestLayerOf(const tolan::EncodedParameters& report) {
    const int32_t iCount = std::min(report.iLayerCount, static_cast<int32_t>(KRO_MAX_VIDEO_STREAMS));
    EncoderLayer best{};
    for (int32_t i = 0; i < iCount; ++i) {
        if (report.uWidths[i] > best.uWidth || report.uHeights[i] > best.uHeight) {
            best = {report.uWidths[i], report.uHeights[i], report.fFrameRates[i]};
        }
    }
    return {static_cast<int32_t>(best.uWidth), static_cast<int32_t>(best.uHeight), iCount, best.fFrameRate};
}

KroEncodedStreamBandwidth ToStreamBandwidth(uint32_t uLabel, uint32_t uNumStreams,
                                            const tolan::EncodedStreamInfo* pStreams) {
    KroEncodedStreamBandwidth record{uLabel, pStreams ? std::min(uNumStreams, KRO_MAX_VIDEO_STREAMS) : 0};
    for (uint32_t i = 0; i < record.uNumStreams; ++i) {
        const tolan::EncodedStreamInfo& stream = pStreams[i];
        record.streams[i] = {.DID = stream.DID,
                             .uMaxBandwidth = stream.uMaxBandwidth,
                             .uMinBandwidth = stream.uMinBandwidth,
                             .uVidCount = stream.uVidCount,
                             .uVids = stream.uVids,
                             .uWidth = stream.uWidth,
                             .uHeight = stream.uHeight};
    }
    return record;
}

}  // namespace kro
