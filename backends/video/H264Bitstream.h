// The byte and bit level of ITU-T H.264: Annex B framing, emulation prevention and Exp-Golomb codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tolan::h264 {

using Bytes = std::span<const uint8_t>;

enum NalType : uint8_t {
    Nal_Slice = 1,
    Nal_IdrSlice = 5,
    Nal_Sps = 7,
    Nal_Pps = 8,
    Nal_Delimiter = 9,
};

/// The bits of a NAL unit's first byte that hold its type.
inline constexpr uint8_t kNalTypeMask = 0x1F;

/// The type of a NAL unit, which must not be empty.
inline NalType TypeOf(Bytes nal) {
    return static_cast<NalType>(nal[0] & kNalTypeMask);
}

/// Replaces `nals` by the non-empty NAL units of an Annex B stream; they point into `stream`.
void SplitAnnexB(Bytes stream, std::vector<Bytes>& nals);

/// Appends a four-byte start code and the NAL unit.
void AppendAnnexB(Bytes nal, std::vector<uint8_t>& stream);

/// The most bytes that escaping adds to these, wherever they are written: each escape follows two zeros of its own,
/// and the zeros written before may lend it two.
size_t MostEscapes(Bytes bytes);

/// Appends NAL units to an Annex B stream, escaping as it goes so that the size on the wire is always known.
class CNalWriter {
public:
    /// A place in the current NAL unit to which the writer can return.
    struct Position {
        size_t uStreamSize = 0;
        uint32_t uZeroRun = 0;
        uint32_t uPendingBits = 0;
        uint32_t uPendingCount = 0;
    };

    explicit CNalWriter(std::vector<uint8_t>& stream) : m_stream(stream) {}

    /// Begins a NAL unit that later pictures refer to.
    void Begin(NalType eType);
    /// Writes the stop bit.
    void End();

    void Bits(uint32_t uValue, uint32_t uCount);
    void Flag(bool bValue) { Bits(bValue ? 1 : 0, 1); }
    void Unsigned(uint32_t uValue);
    /// Pads with zero bits to a byte boundary and writes the bytes.
    void AlignedBytes(Bytes bytes);

    /// The whole bytes of the current NAL unit, without its start code.
    size_t NalSize() const { return m_stream.size() - m_uNalStart; }
    Position Mark() const;
    void Rewind(const Position& position);

private:
    void Align();
    /// Writes an escape if that byte needs one, and says so.
    bool EscapeBefore(uint8_t uByte);
    void PutByte(uint8_t uByte);

    std::vector<uint8_t>& m_stream;
    size_t m_uNalStart = 0;
    Position m_state;
};

/// Reads the payload of a NAL unit from the network. Past the end it gives zeros and `Failed` turns true.
class CNalReader {
public:
    /// `nal` must not be empty. `scratch` takes the payload when it has to be unescaped; both must outlive the reader.
    CNalReader(Bytes nal, std::vector<uint8_t>& scratch);

    uint32_t Bits(uint32_t uCount);
    bool Flag() { return Bits(1) != 0; }
    uint32_t Unsigned();
    int32_t Signed();
    /// Skips to a byte boundary and gives that many bytes, or none.
    Bytes AlignedBytes(size_t uCount);

    /// Whether anything precedes the stop bit.
    bool HasMore() const { return m_uBit < m_uStopBit; }
    bool Failed() const { return m_bFailed; }

private:
    Bytes m_payload;
    size_t m_uBit = 0;
    size_t m_uStopBit = 0;
    bool m_bFailed = false;
};

}  // namespace tolan::h264
