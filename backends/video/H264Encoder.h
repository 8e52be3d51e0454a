#pragma once

#include "backends/video/H264Macroblock.h"
#include "backends/video/H264ParameterSets.h"

namespace tolan::h264 {

struct EncodedPicture {
    /// One access unit in Annex B form, valid until the encoder's next call.
    Bytes stream;
    uint32_t uWidth = 0;
    uint32_t uHeight = 0;
    bool bKeyFrame = false;
    uint32_t uChangedMacroblocks = 0;
};

/// Lossless Constrained Baseline H.264: a macroblock is sent uncompressed, or skipped when it has not changed.
/// Has no lock; one thread at a time.
class CEncoder {
public:
    /// Encodes a planar 4:2:0 picture; the first one and each of a new size become key frames unasked.
    /// No NAL unit exceeds `uMaxNalSize` (0: no limit) unless a single macroblock does.
    EncodedPicture Encode(const Picture& picture, bool bKeyFrame, uint32_t uMaxNalSize);

private:
    Sps m_sps;
    std::vector<Macroblock> m_reference;
    std::vector<uint8_t> m_stream;
    uint32_t m_uFrameNum = 0;
    uint32_t m_uIdrId = 0;
};

}  // namespace tolan::h264
