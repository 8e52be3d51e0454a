#include "backends/video/H264Bitstream.h"

#include <bit>
#include <cstring>

namespace tolan::h264 {
namespace {

constexpr uint8_t kStartCode[] = {0, 0, 0, 1};
constexpr uint8_t kStartCodeEnd = 1;
constexpr uint8_t kEscape = 3;
constexpr uint8_t kHighestReferencePriority = 3 << 5;

/// The index of the first byte of that value at or after `uFrom`, or the size.
size_t Find(Bytes bytes, size_t uFrom, uint8_t uValue) {
    if (uFrom >= bytes.size()) {
        return bytes.size();
    }
    const void* pFound = std::memchr(bytes.data() + uFrom, uValue, bytes.size() - uFrom);
    return pFound ? static_cast<size_t>(static_cast<const uint8_t*>(pFound) - bytes.data()) : bytes.size();
}

/// The index of the last byte of the first 00 00 `uLast` that begins at or after `uFrom`, or the size.
size_t FindAfterTwoZeros(Bytes bytes, size_t uFrom, uint8_t uLast) {
    size_t uAt = Find(bytes, uFrom + 2, uLast);
    while (uAt < bytes.size() && (bytes[uAt - 1] != 0 || bytes[uAt - 2] != 0)) {
        uAt = Find(bytes, uAt + 3, uLast);
    }
    return uAt;
}

Bytes WithoutTrailingZeros(Bytes bytes) {
    while (!bytes.empty() && bytes.back() == 0) {
        bytes = bytes.first(bytes.size() - 1);
    }
    return bytes;
}

void Append(Bytes bytes, std::vector<uint8_t>& target) {
    target.insert(target.end(), bytes.data(), bytes.data() + bytes.size());
}

Bytes Unescape(Bytes escaped, std::vector<uint8_t>& scratch) {
    size_t uEscape = FindAfterTwoZeros(escaped, 0, kEscape);
    if (uEscape == escaped.size()) {
        return escaped;
    }
    scratch.clear();
    for (size_t uFrom = 0; uFrom < escaped.size(); uEscape = FindAfterTwoZeros(escaped, uFrom, kEscape)) {
        Append(escaped.subspan(uFrom, uEscape - uFrom), scratch);
        uFrom = uEscape + 1;
    }
    return scratch;
}

}  // namespace

void SplitAnnexB(Bytes stream, std::vector<Bytes>& nals) {
    nals.clear();
    size_t uStart = FindAfterTwoZeros(stream, 0, kStartCodeEnd) + 1;
    while (uStart < stream.size()) {
        const size_t uEnd = FindAfterTwoZeros(stream, uStart, kStartCodeEnd);
        const Bytes nal = WithoutTrailingZeros(stream.subspan(uStart, uEnd - uStart));
        if (!nal.empty()) {
            nals.push_back(nal);
        }
        uStart = uEnd + 1;
    }
}

void AppendAnnexB(Bytes nal, std::vector<uint8_t>& stream) {
    Append(kStartCode, stream);
    Append(nal, stream);
}

void CNalWriter::Begin(NalType eType) {
    const uint8_t header[] = {static_cast<uint8_t>(kHighestReferencePriority | eType)};
    AppendAnnexB(header, m_stream);
    m_uNalStart = m_stream.size() - sizeof(header);
    m_state = {};
}

void CNalWriter::End() {
    Flag(true);
    Align();
}

void CNalWriter::Bits(uint32_t uValue, uint32_t uCount) {
    const uint64_t uBits = uint64_t{m_state.uPendingBits} << uCount | uValue;
    uint32_t uLeft = m_state.uPendingCount + uCount;
    for (; uLeft >= 8; uLeft -= 8) {
        PutByte(static_cast<uint8_t>(uBits >> (uLeft - 8)));
    }
    m_state.uPendingBits = static_cast<uint32_t>(uBits) & ((1U << uLeft) - 1);
    m_state.uPendingCount = uLeft;
}

void CNalWriter::Unsigned(uint32_t uValue) {
    const auto uWidth = static_cast<uint32_t>(std::bit_width(uValue + 1));
    Bits(0, uWidth - 1);
    Bits(uValue + 1, uWidth);
}

void CNalWriter::AlignedBytes(Bytes bytes) {
    Align();
    for (size_t uAt = 0; uAt < bytes.size();) {
        // Only what follows a zero can need escaping; the runs between zeros are copied whole.
        PutByte(bytes[uAt++]);
        if (m_state.uZeroRun == 0) {
            const size_t uZero = Find(bytes, uAt, 0);
            Append(bytes.subspan(uAt, uZero - uAt), m_stream);
            uAt = uZero;
        }
    }
}

CNalWriter::Position CNalWriter::Mark() const {
    Position position = m_state;
    position.uStreamSize = m_stream.size();
    return position;
}

void CNalWriter::Rewind(const Position& position) {
    m_state = position;
    m_stream.resize(position.uStreamSize);
}

void CNalWriter::Align() {
    Bits(0, (8 - m_state.uPendingCount) % 8);
}

void CNalWriter::PutByte(uint8_t uByte) {
    if (m_state.uZeroRun >= 2 && uByte <= kEscape) {
        m_stream.push_back(kEscape);
        m_state.uZeroRun = 0;
    }
    m_stream.push_back(uByte);
    m_state.uZeroRun = uByte == 0 ? m_state.uZeroRun + 1 : 0;
}

CNalReader::CNalReader(Bytes nal, std::vector<uint8_t>& scratch)
    : m_payload(WithoutTrailingZeros(Unescape(nal.subspan(1), scratch))) {
    if (!m_payload.empty()) {
        m_uStopBit = m_payload.size() * 8 - 1 - static_cast<size_t>(std::countr_zero(m_payload.back()));
    }
}

uint32_t CNalReader::Bits(uint32_t uCount) {
    if (m_bFailed || m_uBit + uCount > m_uStopBit) {
        m_bFailed = true;
        return 0;
    }
    uint32_t uValue = 0;
    for (const size_t uEnd = m_uBit + uCount; m_uBit < uEnd; ++m_uBit) {
        uValue = uValue << 1 | ((uint32_t{m_payload[m_uBit / 8]} >> (7 - m_uBit % 8)) & 1U);
    }
    return uValue;
}

uint32_t CNalReader::Unsigned() {
    uint32_t uZeros = 0;
    while (!Flag()) {
        if (m_bFailed || ++uZeros == 32) {
            m_bFailed = true;
            return 0;
        }
    }
    return (1U << uZeros) - 1 + Bits(uZeros);
}

int32_t CNalReader::Signed() {
    const uint32_t uCode = Unsigned();
    const auto iMagnitude = static_cast<int32_t>(uCode / 2 + uCode % 2);
    return uCode % 2 != 0 ? iMagnitude : -iMagnitude;
}

Bytes CNalReader::AlignedBytes(size_t uCount) {
    const size_t uFirst = (m_uBit + 7) / 8;
    if (m_bFailed || (uFirst + uCount) * 8 > m_uStopBit) {
        m_bFailed = true;
        return {};
    }
    m_uBit = (uFirst + uCount) * 8;
    return m_payload.subspan(uFirst, uCount);
}

}  // namespace tolan::h264
