#include "backends/video/H264Encoder.h"

namespace tolan::h264 {
namespace {

/// The most that ending a slice adds: a skip run, the stop bit and their escapes.
constexpr size_t kSliceTailSize = 8;

// What a picture can take at its worst, when every block has a slice of its own and all its samples are zeros, each
// pair of which must be escaped. It must fit the largest frame that a receiver takes.
/// Of a macroblock: its samples and their escapes, then its skip run, its type, the padding and their escapes.
constexpr size_t kMostMacroblockSize = sizeof(Macroblock) * 3 / 2 + 8;
/// Of a slice beside its macroblocks: the start code, the headers of the NAL unit and of the slice, and the tail.
constexpr size_t kMostSliceSize = 4 + 24 + kSliceTailSize;
constexpr size_t kMostParameterSetsSize = 64;
static_assert(size_t{kro::kKroMaxVideoMacroblocks} * (kMostMacroblockSize + kMostSliceSize) + kMostParameterSetsSize <=
              kro::kKroMaxVideoFrameBytes);

struct SliceHeader {
    bool bIdr = false;
    uint32_t uFrameNum = 0;
    uint32_t uFrameNumBits = 0;
    uint32_t uIdrId = 0;
};

/// Writes the macroblocks of one picture in order and begins a new slice whenever the next would not fit.
class CSliceWriter {
public:
    CSliceWriter(CNalWriter& writer, const SliceHeader& header, uint32_t uMaxNalSize)
        : m_writer(writer), m_header(header), m_uMaxNalSize(uMaxNalSize) {
        BeginSlice();
    }

    void Skip() {
        ++m_uSkipRun;
        ++m_uNext;
    }

    void Write(const Macroblock& block) {
        if (!TryWrite(block)) {
            EndSlice();
            BeginSlice();
            WritePcm(block);
        }
        m_uSkipRun = 0;
        ++m_uNext;
    }

    void EndSlice() {
        if (m_uSkipRun != 0) {
            m_writer.Unsigned(m_uSkipRun);
            m_uSkipRun = 0;
        }
        m_writer.End();
    }

private:
    bool HasRoomFor(size_t uBytes) const {
        const bool bFirstOfSlice = m_uNext == m_uFirst;
        return m_uMaxNalSize == 0 || bFirstOfSlice || m_writer.NalSize() + uBytes + kSliceTailSize <= m_uMaxNalSize;
    }

    // Escaping can add half as much again, so only writing tells whether a macroblock fits. The zeros of a block
    // bound its escapes, which spares the writing of most blocks that cannot fit.
    bool TryWrite(const Macroblock& block) {
        const bool bMayFit = HasRoomFor(block.size()) && (HasRoomFor(block.size() + block.size() / 2) ||
                                                          HasRoomFor(block.size() + MostEscapes(block)));
        if (!bMayFit) {
            return false;
        }
        const CNalWriter::Position before = m_writer.Mark();
        WritePcm(block);
        if (HasRoomFor(0)) {
            return true;
        }
        m_writer.Rewind(before);
        return false;
    }

    void WritePcm(const Macroblock& block) {
        if (!m_header.bIdr) {
            m_writer.Unsigned(m_uSkipRun);
        }
        m_writer.Unsigned(PcmType(m_header.bIdr));
        m_writer.AlignedBytes(block);
    }

    void BeginSlice() {
        m_uFirst = m_uNext;
        m_writer.Begin(m_header.bIdr ? Nal_IdrSlice : Nal_Slice);
        m_writer.Unsigned(m_uFirst);
        m_writer.Unsigned((m_header.bIdr ? kSliceTypeI : kSliceTypeP) + kSliceTypeCount);
        m_writer.Unsigned(0);  // pic_parameter_set_id
        m_writer.Bits(m_header.uFrameNum, m_header.uFrameNumBits);
        if (m_header.bIdr) {
            m_writer.Unsigned(m_header.uIdrId);
            m_writer.Bits(0, 2);  // no_output_of_prior_pics_flag, long_term_reference_flag
        } else {
            m_writer.Bits(0, 3);  // the default reference count, list and marking
        }
        m_writer.Unsigned(0);  // slice_qp_delta
        m_writer.Unsigned(kDeblockingOff);
    }

    CNalWriter& m_writer;
    const SliceHeader m_header;
    const uint32_t m_uMaxNalSize;
    uint32_t m_uFirst = 0;
    uint32_t m_uNext = 0;
    uint32_t m_uSkipRun = 0;
};

}  // namespace

EncodedPicture CEncoder::Encode(const Picture& picture, bool bKeyFrame, uint32_t uMaxNalSize) {
    const Sps sps = MakeSps(picture.Width(), picture.Height());
    const bool bIdr = bKeyFrame || sps != m_sps;
    m_stream.clear();
    CNalWriter writer(m_stream);
    if (bIdr) {
        m_sps = sps;
        m_reference.resize(sps.MacroblockCount());
        m_uIdrId ^= 1;  // two key frames in a row must differ in it
        WriteParameterSets(sps, writer);
    }
    m_uFrameNum = bIdr ? 0 : (m_uFrameNum + 1) % (1U << sps.uFrameNumBits);

    CSliceWriter slices(writer, {bIdr, m_uFrameNum, sps.uFrameNumBits, m_uIdrId}, uMaxNalSize);
    uint32_t uChanged = 0;
    Macroblock block;
    for (uint32_t i = 0; i < sps.MacroblockCount(); ++i) {
        LoadMacroblock(picture, i % sps.uWidthInMbs, i / sps.uWidthInMbs, block);
        const bool bChanged = block != m_reference[i];
        if (bChanged) {
            m_reference[i] = block;
            ++uChanged;
        }
        if (bChanged || bIdr) {
            slices.Write(block);
        } else {
            slices.Skip();
        }
    }
    slices.EndSlice();
    return {m_stream, sps.uWidth, sps.uHeight, bIdr, uChanged};
}

}  // namespace tolan::h264
