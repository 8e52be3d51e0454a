#include "backends/audio/ZubCodec.h"

#include <algorithm>
#include <bit>

namespace zub {
namespace {

// A G.711 code is a sign, a 3-bit segment and a 4-bit step within the segment.
constexpr uint32_t kSignBit = 0x80;
constexpr uint32_t kMuLawBias = 0x84;
constexpr uint32_t kMuLawInversion = 0xFF;
constexpr uint32_t kALawInversion = 0x55;

constexpr uint32_t Magnitude(int32_t iSample) {
    return static_cast<uint32_t>(iSample < 0 ? ~iSample : iSample);
}
constexpr uint32_t SegmentOf(uint32_t uMagnitude) {
    return static_cast<uint32_t>(std::bit_width(uMagnitude >> 8));
}

constexpr uint8_t CompressMuLaw(int32_t iSample) {
    const uint32_t uBiased = std::min<uint32_t>(Magnitude(iSample) + kMuLawBias, INT16_MAX);
    const uint32_t uSegment = SegmentOf(uBiased);
    const uint32_t uStep = (uBiased >> (uSegment + 3)) & 0xF;
    return static_cast<uint8_t>(((iSample < 0 ? kSignBit : 0) | uSegment << 4 | uStep) ^ kMuLawInversion);
}

constexpr int32_t ExpandMuLaw(uint32_t uCode) {
    uCode ^= kMuLawInversion;
    const auto iMagnitude =
        static_cast<int32_t>(((((uCode & 0xF) << 3) + kMuLawBias) << (uCode >> 4 & 7)) - kMuLawBias);
    return uCode & kSignBit ? -iMagnitude : iMagnitude;
}

constexpr uint8_t CompressALaw(int32_t iSample) {
    const uint32_t uMagnitude = Magnitude(iSample);
    const uint32_t uSegment = SegmentOf(uMagnitude);
    const uint32_t uStep = (uMagnitude >> (std::max(uSegment, 1u) + 3)) & 0xF;
    return static_cast<uint8_t>(((iSample < 0 ? 0 : kSignBit) | uSegment << 4 | uStep) ^ kALawInversion);
}

constexpr int32_t ExpandALaw(uint32_t uCode) {
    uCode ^= kALawInversion;
    const uint32_t uSegment = uCode >> 4 & 7;
    const uint32_t uMiddle = ((uCode & 0xF) << 4) + 8;
    const auto iMagnitude = static_cast<int32_t>(uSegment == 0 ? uMiddle : (uMiddle + 0x100) << (uSegment - 1));
    return uCode & kSignBit ? iMagnitude : -iMagnitude;
}

/// Both directions of one law as tables. Neither law looks at a sample's two lowest bits.
struct Law {
    static constexpr uint32_t kUnusedBits = 2;

    Law(uint8_t (*compress)(int32_t), int32_t (*expand)(uint32_t)) {
        for (uint32_t i = 0; i < codes.size(); ++i) {
            codes[i] = compress(static_cast<int16_t>(i << kUnusedBits));
        }
        for (uint32_t i = 0; i < samples.size(); ++i) {
            samples[i] = static_cast<int16_t>(expand(i));
        }
    }

    std::array<uint8_t, (0x10000 >> kUnusedBits)> codes;
    std::array<int16_t, 0x100> samples;
};

const Law& LawOf(const AudioCodecRow& codec) {
    static const Law muLaw(CompressMuLaw, ExpandMuLaw);
    static const Law aLaw(CompressALaw, ExpandALaw);
    return codec.ePayloadType == ZubPayloadType_PCMA ? aLaw : muLaw;
}

}  // namespace

const AudioCodecRow* FindSpeechCodec(int32_t iPayloadType) {
    if (iPayloadType == ZubPayloadType_ComfortNoise || iPayloadType == ZubPayloadType_Redundancy) {
        return nullptr;
    }
    const auto it = std::find_if(AudioCodecTable.begin(), AudioCodecTable.end(),
                                 [&](const AudioCodecRow& row) { return row.ePayloadType == iPayloadType; });
    return it == AudioCodecTable.end() ? nullptr : &*it;
}

void EncodeSamples(const AudioCodecRow& codec, std::span<const int16_t> samples, uint8_t* pPayload) {
    const Law& law = LawOf(codec);
    for (const int16_t iSample : samples) {
        *pPayload++ = law.codes[static_cast<uint16_t>(iSample) >> Law::kUnusedBits];
    }
}

void DecodeSamples(const AudioCodecRow& codec, const uint8_t* pPayload, std::span<int16_t> samples) {
    const Law& law = LawOf(codec);
    for (int16_t& iSample : samples) {
        iSample = law.samples[*pPayload++];
    }
}

}  // namespace zub
