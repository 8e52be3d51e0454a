// PCMU and PCMA are G.711. Every other speech codec of the list is carried as mu-law at that codec's RTP clock,
// which only this backend understands. Either way a sample takes one byte.
#pragma once

#include <span>

#include "platform/audio/ZubCodecTable.h"

namespace zub {

/// Null for comfort noise, redundancy and payload types outside the list.
const AudioCodecRow* FindSpeechCodec(int32_t iPayloadType);

inline uint32_t ClockRate(const AudioCodecRow& codec) {
    return static_cast<uint32_t>(codec.iClockRate);
}

void EncodeSamples(const AudioCodecRow& codec, std::span<const int16_t> samples, uint8_t* pPayload);
void DecodeSamples(const AudioCodecRow& codec, const uint8_t* pPayload, std::span<int16_t> samples);

}  // namespace zub
