/*
 * Decodes a narrow form of H.264 in which a macroblock is either skipped or sent as raw samples.
 * Decode first takes the parameter sets if the picture is an IDR one, then reads its slices in
 * order, each as a header followed by macroblocks. A single picture store serves as output and as
 * reference, so a picture is decoded over the one before it. A failure therefore sticks: later
 * pictures get the same result until an IDR picture starts afresh.
 */
#include "backends/video/H264Decoder.h"

#include <algorithm>
#include <cstring>

namespace tolan::h264 {
namespace {

constexpr uint8_t kReferencePriorityMask = 0x60;

}  // namespace

DecodeResult CDecoder::Decode(std::span<const Bytes> nals) {
    const auto largest = std::ranges::max_element(nals, {}, &Bytes::size);
    // Unescaping sizes the scratch buffer by the whole NAL unit, so the largest one sets the need.
    m_scratchNeed.Note(largest == nals.end() ? 0 : largest->size());
    m_scratchNeed.Trim(m_scratch);
    const bool bIdr = std::ranges::any_of(nals, [](Bytes nal) { return TypeOf(nal) == Nal_IdrSlice; });
    if (bIdr) {
        m_eLastResult = BeginSequence(nals);
    }
    if (m_eLastResult == DecodeResult::Complete) {
        // The number expected in each slice header goes up by one per picture and wraps: with 4
        // bits, 15 is followed by 0. A missing picture thus shows up as a mismatch.
        m_uFrameNum = bIdr ? 0 : (m_uFrameNum + 1) % (1U << m_sps.uFrameNumBits);
        m_eLastResult = DecodeSlices(nals, bIdr ? Nal_IdrSlice : Nal_Slice);
    }
    return m_eLastResult;
}

void CDecoder::CopyTo(const Picture& picture) const {
    for (uint32_t i = 0; i < m_picture.size(); ++i) {
        // Macroblocks are stored row by row: in a picture 40 wide, index 85 is column 5 of row 2.
        StoreMacroblock(m_picture[i], i % m_sps.uWidthInMbs, i / m_sps.uWidthInMbs, picture);
    }
}

DecodeResult CDecoder::BeginSequence(std::span<const Bytes> nals) {
    std::optional<Sps> sps;
    std::optional<Pps> pps;
    for (const Bytes nal : nals) {
        if (TypeOf(nal) == Nal_Sps) {
            sps = ParseSps(nal);
        } else if (TypeOf(nal) == Nal_Pps) {
            pps = ParsePps(nal);
        }
    }
    // An IDR picture must bring both parameter sets itself; those of an earlier sequence are not
    // used in their place.
    if (!sps || !pps) {
        return DecodeResult::Broken;
    }
    // A picture larger than the library takes could be shown nowhere.
    if (!sps->bDecodable || !pps->bDecodable || pps->uSpsId != sps->uId ||
        !kro::KroVideoSizeFits(sps->uWidth, sps->uHeight)) {
        return DecodeResult::Unsupported;
    }
    // Members change only after all checks have passed.
    m_sps = *sps;
    m_pps = *pps;
    m_picture.clear();
    CYqRecentNeed need;
    need.Note(m_sps.MacroblockCount());
    need.Trim(m_picture);  // The store of a larger picture than this sequence has.
    return DecodeResult::Complete;
}

DecodeResult CDecoder::DecodeSlices(std::span<const Bytes> nals, NalType eSliceType) {
    m_uNextMacroblock = 0;
    for (const Bytes nal : nals) {
        if (TypeOf(nal) != eSliceType) {
            continue;
        }
        if ((nal[0] & kReferencePriorityMask) == 0) {
            return DecodeResult::Unsupported;  // the one picture store is also the reference
        }
        CNalReader reader(nal, m_scratch);
        bool bIntra = false;
        DecodeResult eResult = ReadSliceHeader(reader, eSliceType == Nal_IdrSlice, bIntra);
        if (eResult == DecodeResult::Complete) {
            eResult = ReadSliceData(reader, bIntra);
        }
        if (eResult != DecodeResult::Complete) {
            // A reader that has run out gives zeros, so a verdict of Unsupported may rest on
            // values that were never sent; Broken takes precedence.
            return reader.Failed() ? DecodeResult::Broken : eResult;
        }
    }
    return m_uNextMacroblock == m_sps.MacroblockCount() ? DecodeResult::Complete : DecodeResult::Broken;
}

DecodeResult CDecoder::ReadSliceHeader(CNalReader& reader, bool bIdr, bool& bIntra) const {
    const uint32_t uFirstMacroblock = reader.Unsigned();
    const uint32_t eType = reader.Unsigned() % kSliceTypeCount;
    const uint32_t uPpsId = reader.Unsigned();
    const uint32_t uFrameNum = reader.Bits(m_sps.uFrameNumBits);
    bIntra = eType == kSliceTypeI;
    // Slices must follow each other without gap or overlap, each starting where the last one
    // stopped.
    if (uFirstMacroblock != m_uNextMacroblock || uFrameNum != m_uFrameNum || (bIdr && !bIntra)) {
        return DecodeResult::Broken;
    }
    if (bIdr) {
        reader.Unsigned();  // idr_pic_id
        reader.Flag();      // no_output_of_prior_pics_flag
    }
    // Each of these flags announces reference handling other than "the previous picture".
    const bool bOwnReferences = reader.Bits(bIntra ? 1 : 3) != 0;
    reader.Signed();  // slice_qp_delta
    const bool bDeblocked = reader.Unsigned() != kDeblockingOff;
    const bool bKnown = (bIntra || eType == kSliceTypeP) && uPpsId == m_pps.uId && !bOwnReferences && !bDeblocked;
    return bKnown ? DecodeResult::Complete : DecodeResult::Unsupported;
}

DecodeResult CDecoder::ReadSliceData(CNalReader& reader, bool bIntra) {
    do {
        const uint32_t uSkipRun = bIntra ? 0 : reader.Unsigned();
        // The position never passes the macroblock count, so the subtraction cannot wrap. With 100
        // macroblocks and 90 done, a run of 10 is the longest accepted.
        if (uSkipRun > m_sps.MacroblockCount() - m_uNextMacroblock) {
            return DecodeResult::Broken;
        }
        // Skipped macroblocks keep the samples of the previous picture simply by not being
        // written.
        m_uNextMacroblock += uSkipRun;
        // A slice may end with a skip run, with no macroblock after it.
        if (uSkipRun != 0 && !reader.HasMore()) {
            break;
        }
        if (reader.Unsigned() != PcmType(bIntra)) {
            return DecodeResult::Unsupported;
        }
        const Bytes samples = reader.AlignedBytes(sizeof(Macroblock));
        // The second test stops data beyond the last macroblock before it could be written past
        // the picture.
        if (samples.empty() || m_uNextMacroblock == m_sps.MacroblockCount()) {
            return DecodeResult::Broken;
        }
        // Only an IDR picture gets here, as it starts with an empty store and skips nothing. Later
        // pictures find a full store and overwrite it in place.
        if (m_uNextMacroblock == m_picture.size()) {
            m_picture.emplace_back();  // a key frame builds the store as its data arrive, not from the size it claims
        }
        std::memcpy(m_picture[m_uNextMacroblock++].data(), samples.data(), samples.size());
    } while (reader.HasMore());
    return DecodeResult::Complete;
}

}  // namespace tolan::h264
