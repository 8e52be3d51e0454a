/*
 * Translates codec types and resolution indexes into the values the video engine and its callers
 * use, by fixed tables without state.
 */
#include "core/KroCodecTables.h"

#include "platform/video/DaxChannelParams.h"

namespace kro {

uint32_t MapCodecTypeToEngine(uint32_t uCodecType) {
    switch (uCodecType) {
        case KroCodecType_AVC:
            return tolan::EngineCodec_H264;
        case KroCodecType_HEVC:
            return tolan::EngineCodec_H265;
        case KroCodecType_VideoReserved:
            return tolan::EngineCodec_Extended;
        case KroCodecType_AV1:
            return tolan::EngineCodec_AV1;
        default:
            return tolan::EngineCodec_H264Svc;
    }
}

// Both pointers must be valid, as they are written once the index is accepted.
KroResult ResolutionToSize(uint32_t uIndex, uint32_t* pWidth, uint32_t* pHeight) {
    struct Size {
        uint32_t uWidth;
        uint32_t uHeight;
    };
    constexpr Size kSizes[] = {{160, 90}, {320, 180}, {640, 360}, {1280, 720}, {1920, 1080}, {4096, 2160}};
    // The table's length is the only bound: index 3 gives 1280 x 720, 6 is refused.
    if (uIndex >= std::size(kSizes)) {
        return KRO_E_INVALIDARG;
    }
    *pWidth = kSizes[uIndex].uWidth;
    *pHeight = kSizes[uIndex].uHeight;
    return KRO_S_OK;
}

}  // namespace kro
