/*
 * Finds a codec's payload type and clock rate, and the codec of a payload type. The list starts
 * with the defaults; Set moves a codec's entry to the end, where both lookups begin. SVC becomes
 * AVC when it is stored or looked up, so a payload type set for either comes back as AVC.
 */
#include "backends/rtp/PayloadTypeMap.h"

#include <algorithm>

namespace nasp {
namespace {

using namespace kro;

// No payload type occurs twice here, so order matters only after Set. G.722 samples at 16 kHz, yet
// its RTP clock is 8000 by the standard.
constexpr PayloadFormat kDefaultFormats[] = {
    {KroCodecType_G711_ULAW, 0, 8000},    {KroCodecType_G711_ALAW, 8, 8000},    {KroCodecType_iLBC, 102, 8000},
    {KroCodecType_OPUS, 101, 48000},      {KroCodecType_G722, 9, 8000},         {KroCodecType_CNG, 13, 8000},
    {KroCodecType_G729, 18, 8000},        {KroCodecType_G7221_24, 103, 16000},  {KroCodecType_G7221_32, 104, 16000},
    {KroCodecType_PELLIT_HP, 105, 16000}, {KroCodecType_PELLIT_LP, 106, 16000}, {KroCodecType_AVC, 97, 90000},
    {KroCodecType_Gamestate, 100, 90000},
};

/// Both H.264 types are plain H.264 on the wire and share one entry.
KroCodecType EntryOf(KroCodecType eCodecType) {
    return eCodecType == KroCodecType_SVC ? KroCodecType_AVC : eCodecType;
}

template <class Field>
std::optional<PayloadFormat> FindLatest(const std::vector<PayloadFormat>& formats, Field PayloadFormat::*pField,
                                        Field value) {
    const auto found =
        std::find_if(formats.rbegin(), formats.rend(), [&](const auto& format) { return format.*pField == value; });
    return found == formats.rend() ? std::nullopt : std::optional(*found);
}

}  // namespace

std::optional<MediaKind> KindOf(KroCodecType eCodecType) {
    // Rests on the enum's order: an audio codec declared outside this range would not count as
    // audio.
    if (eCodecType >= KroCodecType_G711_ULAW && eCodecType <= KroCodecType_PELLIT_LP) {
        return MediaKind::Audio;
    }
    if (EntryOf(eCodecType) == KroCodecType_AVC) {
        return MediaKind::Video;
    }
    return eCodecType == KroCodecType_Gamestate ? std::optional(MediaKind::Gamestate) : std::nullopt;
}

PayloadTypeMap::PayloadTypeMap() : m_formats(std::begin(kDefaultFormats), std::end(kDefaultFormats)) {}

void PayloadTypeMap::Set(PayloadFormat format) {
    format.eCodecType = EntryOf(format.eCodecType);
    // Only the same codec's entry goes. With OPUS set to type 0, ByPayloadType(0) finds OPUS,
    // while ByCodec still gives 0 for G711_ULAW.
    std::erase_if(m_formats, [&](const PayloadFormat& old) { return old.eCodecType == format.eCodecType; });
    m_formats.push_back(format);
}

std::optional<PayloadFormat> PayloadTypeMap::ByCodec(KroCodecType eCodecType) const {
    return FindLatest(m_formats, &PayloadFormat::eCodecType, EntryOf(eCodecType));
}

std::optional<PayloadFormat> PayloadTypeMap::ByPayloadType(uint8_t uPayloadType) const {
    return FindLatest(m_formats, &PayloadFormat::uPayloadType, uPayloadType);
}

}  // namespace nasp
