#pragma once

#include <optional>
#include <vector>

#include "platform/rtp/RTPMediaData.h"

namespace nasp {

struct PayloadFormat {
    kro::KroCodecType eCodecType{};
    uint8_t uPayloadType = 0;
    uint32_t uClockRate = 0;
};

/// How a codec's frames become packets; nothing for a codec that we cannot carry.
std::optional<MediaKind> KindOf(kro::KroCodecType eCodecType);

/// The payload type of each codec in one direction. Begins with defaults, so that two instances understand each
/// other with nothing set. Plain data: the owner locks.
class PayloadTypeMap {
public:
    PayloadTypeMap();

    /// Replaces the codec's entry. Of two codecs with one payload type, the later is the one that is received.
    void Set(PayloadFormat format);

    std::optional<PayloadFormat> ByCodec(kro::KroCodecType eCodecType) const;
    std::optional<PayloadFormat> ByPayloadType(uint8_t uPayloadType) const;

private:
    std::vector<PayloadFormat> m_formats;
};

}  // namespace nasp
