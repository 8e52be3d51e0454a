#pragma once

#include "backends/util/YqRecentNeed.h"
#include "backends/video/H264Macroblock.h"
#include "backends/video/H264ParameterSets.h"

namespace tolan::h264 {

enum class DecodeResult {
    Complete,
    /// Slices or an earlier picture are missing, or the data are malformed; a key frame mends it.
    Broken,
    /// The stream uses coding tools that this decoder lacks.
    Unsupported,
};

/// Decodes the subset of H.264 that `CEncoder` writes. Safe on any input: its picture store is never larger than
/// the key frame that filled it, and memory taken for larger pictures than the stream now has goes back. Has no lock;
/// one thread at a time.
class CDecoder {
public:
    /// Decodes the NAL units of one access unit. A key frame must bring its parameter sets, and after anything but
    /// `Complete` only a key frame can succeed.
    DecodeResult Decode(std::span<const Bytes> nals);

    /// The size of the last complete picture.
    uint32_t Width() const { return m_sps.uWidth; }
    uint32_t Height() const { return m_sps.uHeight; }

    /// Copies the last complete picture into a planar 4:2:0 one of its size.
    void CopyTo(const Picture& picture) const;

private:
    DecodeResult BeginSequence(std::span<const Bytes> nals);
    DecodeResult DecodeSlices(std::span<const Bytes> nals, NalType eSliceType);
    DecodeResult ReadSliceHeader(CNalReader& reader, bool bIdr, bool& bIntra) const;
    DecodeResult ReadSliceData(CNalReader& reader, bool bIntra);

    Sps m_sps;
    Pps m_pps;
    std::vector<Macroblock> m_picture;
    std::vector<uint8_t> m_scratch;
    CYqRecentNeed m_scratchNeed;
    uint32_t m_uFrameNum = 0;
    uint32_t m_uNextMacroblock = 0;
    DecodeResult m_eLastResult = DecodeResult::Broken;
};

}  // namespace tolan::h264
