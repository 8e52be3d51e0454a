#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "kro/KroResult.h"
#include "kro/KroTypes.h"

namespace kro {

/// The fixed facts of a video or gamestate codec.
struct CodecDescriptor {
    KroCodecType eCodecType;
    const char* szName;  ///< Static text; null in an empty descriptor.
    uint32_t uNameLength;
    uint32_t uPayloadType;
    uint32_t uClockRate;
};

inline constexpr uint32_t kVideoClockRate = 90000;

/// `szName` is static text, of which at most 16 characters count.
constexpr CodecDescriptor MakeCodecDescriptor(KroCodecType eCodecType, const char* szName, uint32_t uPayloadType,
                                              uint32_t uClockRate = kVideoClockRate) {
    constexpr size_t kMaxNameLength = 16;
    const size_t length = std::min(std::string_view(szName).size(), kMaxNameLength);
    return {eCodecType, szName, static_cast<uint32_t>(length), uPayloadType, uClockRate};
}

inline constexpr std::array<CodecDescriptor, 3> VideoCodecTable = {
    MakeCodecDescriptor(KroCodecType_AVC, "H264", 97),
    MakeCodecDescriptor(KroCodecType_HEVC, "H265-HEVC", 99),
    MakeCodecDescriptor(KroCodecType_AV1, "AV1", 96),
};

/// Hosts are shown the three empty rows too.
inline constexpr std::array<CodecDescriptor, 4> GamestateCodecTable = {
    MakeCodecDescriptor(KroCodecType_Gamestate, "gamestate", 100),
};

/// The video engine's value for a video codec type. Any other type counts as H.264 SVC.
uint32_t MapCodecTypeToEngine(uint32_t uCodecType);

/// The frame size of a resolution index, from 0 (160 x 90) to 5 (4096 x 2160). Any other index answers
/// KRO_E_INVALIDARG and writes nothing.
KroResult ResolutionToSize(uint32_t uIndex, uint32_t* pWidth, uint32_t* pHeight);

}  // namespace kro
