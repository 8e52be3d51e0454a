// Bounds-checked reading and writing of big-endian wire fields.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace nasp {

using Bytes = std::span<const uint8_t>;

inline Bytes AsBytes(std::string_view sText) {
    return {reinterpret_cast<const uint8_t*>(sText.data()), sText.size()};
}

inline std::string_view AsText(Bytes bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

/// RTP and RTCP count their lengths in words of this many bytes.
constexpr size_t kWordSize = 4;

constexpr size_t RoundUpToWord(size_t uSize) {
    return (uSize + kWordSize - 1) / kWordSize * kWordSize;
}

/// Reads fields in order. A read past the end gives zero or nothing and is remembered, so a parser
/// reads all it wants and asks Ok() once.
class WireReader {
public:
    explicit WireReader(Bytes bytes) : m_rest(bytes) {}

    Bytes Take(size_t uSize) {
        if (uSize > m_rest.size()) {
            Fail();
            return {};
        }
        const Bytes taken = m_rest.first(uSize);
        m_rest = m_rest.subspan(uSize);
        return taken;
    }

    template <class T>
    T Read() {
        uint64_t uValue = 0;
        for (const uint8_t uByte : Take(sizeof(T))) {
            uValue = uValue << 8 | uByte;
        }
        return static_cast<T>(uValue);
    }

    void Fail() {
        m_bOk = false;
        m_rest = {};
    }

    Bytes Rest() const { return m_rest; }
    bool AtEnd() const { return m_rest.empty(); }
    bool Ok() const { return m_bOk; }

private:
    Bytes m_rest;
    bool m_bOk = true;
};

/// Appends fields to a caller's buffer. What does not fit is left out and remembered.
class WireWriter {
public:
    explicit WireWriter(std::span<uint8_t> buffer) : m_buffer(buffer) {}

    template <class T>
    void Write(T value) {
        if (Claim(sizeof(T))) {
            Patch(m_uSize - sizeof(T), value);
        }
    }

    void Append(Bytes bytes) {
        if (Claim(bytes.size())) {
            std::copy(bytes.begin(), bytes.end(), m_buffer.data() + m_uSize - bytes.size());
        }
    }

    void PadToWord() {
        while (m_bOk && m_uSize % kWordSize != 0) {
            Write<uint8_t>(0);
        }
    }

    /// Overwrites a field that was written before its value was known.
    template <class T>
    void Patch(size_t uOffset, T value) {
        for (size_t i = 0; m_bOk && i < sizeof(T); ++i) {
            m_buffer[uOffset + i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * (sizeof(T) - 1 - i)));
        }
    }

    void Fail() { m_bOk = false; }

    Bytes Written() const { return m_buffer.first(m_uSize); }
    size_t Size() const { return m_uSize; }
    bool Ok() const { return m_bOk; }

private:
    bool Claim(size_t uSize) {
        m_bOk = m_bOk && uSize <= m_buffer.size() - m_uSize;
        m_uSize += m_bOk ? uSize : 0;
        return m_bOk;
    }

    std::span<uint8_t> m_buffer;
    size_t m_uSize = 0;
    bool m_bOk = true;
};

}  // namespace nasp
