#include "backends/rtp/H264Payload.h"

#include <cstring>

namespace nasp {
namespace {

constexpr uint8_t kTypeMask = 0x1F;
constexpr uint8_t kTypeSlice = 1;
constexpr uint8_t kTypeIdrSlice = 5;
constexpr uint8_t kTypeSei = 6;
constexpr uint8_t kTypeSps = 7;
constexpr uint8_t kTypeDelimiter = 9;
constexpr uint8_t kTypeStapA = 24;
constexpr uint8_t kTypeFuA = 28;

/// A NAL unit and an RTP payload begin with a header of one byte; a fragment's own header follows it.
constexpr size_t kUnitHeaderSize = 1;
constexpr size_t kFragmentHeaderAt = kUnitHeaderSize;
/// An aggregation packet's first unit follows its header and the unit's 16-bit size.
constexpr size_t kFirstAggregatedUnitAt = kUnitHeaderSize + sizeof(uint16_t);

constexpr uint8_t kFragmentStart = 0x80;
constexpr uint8_t kFragmentEnd = 0x40;
constexpr size_t kFragmentHeaderSize = 2;
constexpr uint8_t kFirstMacroblockIsZero = 0x80;  // The first bit of a slice header.
constexpr std::array<uint8_t, 4> kStartCode = {0, 0, 0, 1};

uint8_t TypeOf(uint8_t uHeader) {
    return uHeader & kTypeMask;
}

/// Type 0 and the types from STAP-A up mean something else in an RTP payload.
bool IsUnitHeader(uint8_t uHeader) {
    return TypeOf(uHeader) != 0 && TypeOf(uHeader) < kTypeStapA;
}

uint8_t WithType(uint8_t uHeader, uint8_t uType) {
    return static_cast<uint8_t>((uHeader & ~kTypeMask) | TypeOf(uType));
}

/// The offset of the 01 that ends the next start code; the size when there is none.
size_t FindStartCodeEnd(Bytes stream) {
    for (size_t uFrom = 2; uFrom < stream.size();) {
        const auto* pOne = static_cast<const uint8_t*>(std::memchr(&stream[uFrom], 1, stream.size() - uFrom));
        if (pOne == nullptr) {
            break;
        }
        const auto uAt = static_cast<size_t>(pOne - stream.data());
        if (stream[uAt - 1] == 0 && stream[uAt - 2] == 0) {
            return uAt;
        }
        uFrom = uAt + 3;
    }
    return stream.size();
}

/// Cuts the front of Annex B data off up to the end of the next start code, or all of it, and gives what came before
/// that start code, less the zeros that lead it.
Bytes TakeUnit(Bytes& rest) {
    const size_t uEnd = FindStartCodeEnd(rest);
    Bytes unit = rest.first(uEnd);
    const bool bStartCodeFollows = uEnd < rest.size();
    rest = rest.subspan(bStartCodeFollows ? uEnd + 1 : uEnd);
    while (bStartCodeFollows && !unit.empty() && unit.back() == 0) {
        unit = unit.first(unit.size() - 1);
    }
    return unit;
}

bool BeginsWithStartCode(Bytes stream) {
    const auto first = std::find_if(stream.begin(), stream.end(), [](uint8_t uByte) { return uByte != 0; });
    return first != stream.end() && *first == 1 && first - stream.begin() >= 2;
}

/// Gives each unit of an aggregation packet; false when their sizes do not add up.
template <class Visit>
bool ForEachAggregatedUnit(Bytes payload, Visit visit) {
    WireReader reader(payload.subspan(kUnitHeaderSize));
    do {
        const Bytes unit = reader.Take(reader.Read<uint16_t>());
        if (unit.empty()) {
            return false;
        }
        visit(unit);
    } while (!reader.AtEnd());
    return true;
}

bool CanBeginPicture(uint8_t uHeader, Bytes body) {
    const uint8_t uType = TypeOf(uHeader);
    if (uType == kTypeSlice || uType == kTypeIdrSlice) {
        return !body.empty() && (body[0] & kFirstMacroblockIsZero) != 0;
    }
    return uType >= kTypeSei && uType <= kTypeDelimiter;  // SEI, parameter sets and the delimiter precede all slices.
}

/// The type of the unit that a valid payload carries, begins or continues, or of the first that it aggregates.
uint8_t FirstUnitType(Bytes payload) {
    switch (TypeOf(payload[0])) {
        case kTypeFuA:
            return TypeOf(payload[kFragmentHeaderAt]);
        case kTypeStapA:
            return TypeOf(payload[kFirstAggregatedUnitAt]);
        default:
            return TypeOf(payload[0]);
    }
}

bool IsSliceType(uint8_t uType) {
    return uType >= kTypeSlice && uType <= kTypeIdrSlice;
}

void AppendBytes(std::vector<uint8_t>& stream, Bytes bytes) {
    stream.insert(stream.end(), bytes.begin(), bytes.end());
}

}  // namespace

H264Packetizer::H264Packetizer(Bytes stream, size_t uMaxPayloadSize, std::vector<Bytes>& units)
    : m_uMaxPayloadSize(uMaxPayloadSize), m_units(units) {
    m_units.clear();
    if (BeginsWithStartCode(stream)) {
        for (Bytes rest = stream; !rest.empty();) {
            const Bytes unit = TakeUnit(rest);
            if (!unit.empty() && IsUnitHeader(unit[0])) {
                m_units.push_back(unit);
            }
        }
    } else if (!stream.empty() && IsUnitHeader(stream[0])) {
        m_units.push_back(stream);
    }
}

size_t H264Packetizer::CountPackets(bool bMayFragment) const {
    size_t uCount = 0;
    for (const Bytes unit : m_units) {
        if (unit.size() <= m_uMaxPayloadSize) {
            ++uCount;
        } else if (bMayFragment) {
            uCount += (unit.size() - kUnitHeaderSize + FragmentSize() - 1) / FragmentSize();
        } else {
            return 0;
        }
    }
    return uCount;
}

size_t H264Packetizer::JoinedSize() const {
    size_t uSize = 0;
    for (const Bytes unit : m_units) {
        uSize += kStartCode.size() + unit.size();
    }
    return uSize;
}

std::optional<PayloadPiece> H264Packetizer::Next() {
    if (m_uUnit == m_units.size()) {
        return std::nullopt;
    }
    const Bytes unit = m_units[m_uUnit];
    PayloadPiece piece{{}, unit, false};
    if (unit.size() > m_uMaxPayloadSize) {
        // The unit's own header byte travels in the two bytes that lead each fragment.
        const Bytes unsent = unit.subspan(kUnitHeaderSize + m_uSentOfUnit);
        const bool bEnd = unsent.size() <= FragmentSize();
        const auto uFlags = static_cast<uint8_t>((m_uSentOfUnit == 0 ? kFragmentStart : 0) | (bEnd ? kFragmentEnd : 0));
        m_fragmentHeader = {WithType(unit[0], kTypeFuA), WithType(uFlags, unit[0])};
        piece.prefix = m_fragmentHeader;
        piece.data = bEnd ? unsent : unsent.first(FragmentSize());
        m_uSentOfUnit += piece.data.size();
        if (!bEnd) {
            return piece;
        }
    }
    ++m_uUnit;
    m_uSentOfUnit = 0;
    piece.bLast = m_uUnit == m_units.size();
    return piece;
}

bool IsValidH264Payload(Bytes payload) {
    if (payload.empty()) {
        return false;
    }
    switch (TypeOf(payload[0])) {
        case kTypeStapA:
            return ForEachAggregatedUnit(payload, [](Bytes) {});
        case kTypeFuA:
            return payload.size() >= kFragmentHeaderSize && IsUnitHeader(payload[kFragmentHeaderAt]);
        default:
            return IsUnitHeader(payload[0]);
    }
}

bool CanBeginH264Picture(Bytes payload) {
    if (TypeOf(payload[0]) == kTypeFuA) {
        return (payload[kFragmentHeaderAt] & kFragmentStart) != 0 &&
               CanBeginPicture(payload[kFragmentHeaderAt], payload.subspan(kFragmentHeaderSize));
    }
    const Bytes unit = TypeOf(payload[0]) == kTypeStapA ? payload.subspan(kFirstAggregatedUnitAt) : payload;
    return CanBeginPicture(unit[0], unit.subspan(kUnitHeaderSize));
}

bool OpensH264AccessUnit(Bytes payload) {
    const bool bWhole = TypeOf(payload[0]) != kTypeFuA || (payload[kFragmentHeaderAt] & kFragmentStart) != 0;
    return bWhole && (FirstUnitType(payload) == kTypeDelimiter || FirstUnitType(payload) == kTypeSps);
}

bool CarriesH264Slice(Bytes payload) {
    if (TypeOf(payload[0]) != kTypeStapA) {
        return IsSliceType(FirstUnitType(payload));
    }
    bool bSlice = false;
    ForEachAggregatedUnit(payload, [&](Bytes unit) { bSlice = bSlice || IsSliceType(TypeOf(unit[0])); });
    return bSlice;
}

bool EndsH264Unit(Bytes payload) {
    return TypeOf(payload[0]) != kTypeFuA || (payload[kFragmentHeaderAt] & kFragmentEnd) != 0;
}

H264Slices H264SlicesOf(Bytes payload) {
    H264Slices eSlices = H264Slices::None;
    const auto note = [&](uint8_t uType) {
        if (uType == kTypeIdrSlice && eSlices == H264Slices::None) {
            eSlices = H264Slices::Key;
        } else if (IsSliceType(uType) && uType != kTypeIdrSlice) {
            eSlices = H264Slices::Other;
        }
    };
    if (TypeOf(payload[0]) == kTypeStapA) {
        ForEachAggregatedUnit(payload, [&](Bytes unit) { note(TypeOf(unit[0])); });
    } else {
        note(FirstUnitType(payload));
    }
    return eSlices;
}

bool H264Depacketizer::Append(Bytes payload, std::vector<uint8_t>& stream) {
    const uint8_t uType = TypeOf(payload[0]);
    const bool bContinues = uType == kTypeFuA && (payload[kFragmentHeaderAt] & kFragmentStart) == 0;
    if (bContinues != m_bInsideUnit) {
        return false;
    }
    const auto appendUnit = [&stream](Bytes unit) {
        AppendBytes(stream, kStartCode);
        AppendBytes(stream, unit);
    };
    if (uType == kTypeFuA) {
        if (!bContinues) {
            appendUnit(std::array{WithType(payload[0], payload[kFragmentHeaderAt])});
        }
        AppendBytes(stream, payload.subspan(kFragmentHeaderSize));
        m_bInsideUnit = (payload[kFragmentHeaderAt] & kFragmentEnd) == 0;
    } else if (uType == kTypeStapA) {
        ForEachAggregatedUnit(payload, appendUnit);
    } else {
        appendUnit(payload);
    }
    return true;
}

}  // namespace nasp
