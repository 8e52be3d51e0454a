#include "backends/video/H264Bitstream.h"

#include <algorithm>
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

// Escaping and unescaping look at eight places at once, and take long runs of zeros (black) without searching.
using Word = uint64_t;
static_assert(std::endian::native == std::endian::little);
constexpr Word kEveryByte = ~Word{0} / 0xFF;
constexpr Word kHighBits = kEveryByte << 7;
/// What must be there to see all three bytes of a sequence that begins anywhere in a word.
constexpr size_t kWindow = sizeof(Word) + 2;
constexpr uint8_t kEscapedZeroWord[] = {0, 0, kEscape, 0, 0, kEscape, 0, 0, kEscape, 0, 0, kEscape};

Word LoadWord(const uint8_t* pBytes) {
    Word word;
    std::memcpy(&word, pBytes, sizeof(word));
    return word;
}

/// Copies a word from `pIn`, or up to the end of its first two zeros whose place has a zero in `third` too. Moves
/// both pointers on and answers whether there was such a pair. Needs a window of input and as much room.
[[gnu::always_inline]] inline bool CopyThroughZeroPair(const uint8_t*& pIn, uint8_t*& pOut, Word third) {
    const Word misses = LoadWord(pIn) | LoadWord(pIn + 1) | third;
    const Word hits = (misses - kEveryByte) & ~misses & kHighBits;  // exact up to the first zero byte
    std::memcpy(pOut, pIn, sizeof(Word));
    if (hits == 0) {
        pIn += sizeof(Word);
        pOut += sizeof(Word);
        return false;
    }
    const int iCount = std::countr_zero(hits) / 8 + 2;
    pIn += iCount;
    pOut += iCount;
    std::memset(pOut - 2, 0, 2);  // they may lie beyond the word
    return true;
}

/// Appends the bytes with their escapes, but for less than a window at the end, which it gives back. Zeros that
/// end `stream` do not count towards an escape, before or afterwards.
Bytes AppendEscaped(Bytes bytes, std::vector<uint8_t>& stream) {
    const size_t uOldSize = stream.size();
    stream.resize(uOldSize + bytes.size() + bytes.size() / 2);
    uint8_t* pOut = stream.data() + uOldSize;
    const uint8_t* pIn = bytes.data();
    const uint8_t* const pEnd = pIn + bytes.size();
    const auto hasWindow = [&] { return static_cast<size_t>(pEnd - pIn) >= kWindow; };
    const auto aboveEscape = [&] { return LoadWord(pIn + 2) & ~(kEveryByte * kEscape); };
    while (hasWindow()) {
        if (CopyThroughZeroPair(pIn, pOut, aboveEscape())) {
            *pOut++ = kEscape;
            for (; hasWindow() && (LoadWord(pIn) | aboveEscape()) == 0; pIn += sizeof(Word)) {
                std::memcpy(pOut, kEscapedZeroWord, sizeof(kEscapedZeroWord));
                pOut += sizeof(kEscapedZeroWord);
            }
        }
    }
    stream.resize(static_cast<size_t>(pOut - stream.data()));
    return {pIn, pEnd};
}

Bytes Unescape(Bytes escaped, std::vector<uint8_t>& scratch) {
    const size_t uFirstEscape = FindAfterTwoZeros(escaped, 0, kEscape);
    if (uFirstEscape == escaped.size()) {
        return escaped;
    }
    scratch.resize(escaped.size());
    std::memcpy(scratch.data(), escaped.data(), uFirstEscape);
    uint8_t* pOut = scratch.data() + uFirstEscape;
    const uint8_t* pIn = escaped.data() + uFirstEscape + 1;
    const uint8_t* const pEnd = escaped.data() + escaped.size();
    const auto hasEnough = [&] { return static_cast<size_t>(pEnd - pIn) >= sizeof(kEscapedZeroWord); };
    while (hasEnough()) {
        if (CopyThroughZeroPair(pIn, pOut, LoadWord(pIn + 2) ^ kEveryByte * kEscape)) {
            ++pIn;
            for (; hasEnough() && std::memcmp(pIn, kEscapedZeroWord, sizeof(kEscapedZeroWord)) == 0;
                 pOut += sizeof(Word)) {
                std::memset(pOut, 0, sizeof(Word));
                pIn += sizeof(kEscapedZeroWord);
            }
        }
    }
    for (uint32_t uZeroRun = 0; pIn != pEnd; ++pIn) {
        if (uZeroRun < 2 || *pIn != kEscape) {
            *pOut++ = *pIn;
        }
        uZeroRun = *pIn == 0 ? uZeroRun + 1 : 0;
    }
    return {scratch.data(), pOut};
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

size_t MostEscapes(Bytes bytes) {
    // Each byte of `zeros` counts the zeros in its place of the words, up to the most that a byte holds.
    constexpr size_t kMostWords = 0xFF;
    size_t uZeros = 2;
    size_t i = 0;
    while (i + sizeof(Word) <= bytes.size()) {
        Word zeros = 0;
        for (size_t uWords = 0; uWords < kMostWords && i + sizeof(Word) <= bytes.size(); ++uWords, i += sizeof(Word)) {
            const Word word = LoadWord(bytes.data() + i);
            const Word nonZeroLow = (word & ~kHighBits) + ~kHighBits;  // exact for every byte
            zeros += (~(nonZeroLow | word) & kHighBits) >> 7;
        }
        uZeros += static_cast<size_t>(zeros * kEveryByte >> (8 * (sizeof(Word) - 1)));
    }
    uZeros += static_cast<size_t>(std::count(bytes.begin() + static_cast<ptrdiff_t>(i), bytes.end(), 0));
    return uZeros / 2;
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
    // First see the end of the zeros that are written already.
    while (!bytes.empty() && m_state.uZeroRun != 0 && !EscapeBefore(bytes.front())) {
        PutByte(bytes.front());
        bytes = bytes.subspan(1);
    }
    for (const uint8_t uByte : AppendEscaped(bytes, m_stream)) {
        PutByte(uByte);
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

bool CNalWriter::EscapeBefore(uint8_t uByte) {
    if (m_state.uZeroRun < 2 || uByte > kEscape) {
        return false;
    }
    m_stream.push_back(kEscape);
    m_state.uZeroRun = 0;
    return true;
}

void CNalWriter::PutByte(uint8_t uByte) {
    EscapeBefore(uByte);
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
