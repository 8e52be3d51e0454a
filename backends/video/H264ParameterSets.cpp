#include "backends/video/H264ParameterSets.h"

#include <algorithm>

#include "backends/video/H264Macroblock.h"

namespace tolan::h264 {
namespace {

constexpr uint32_t kBaselineProfile = 66;
constexpr uint32_t kConstrainedBaselineFlags = 0xC0;
constexpr uint32_t kLevel52 = 52;
constexpr uint32_t kLevel52Macroblocks = 36864;
constexpr uint32_t kLevel62 = 62;
constexpr uint32_t kProfilesWithChromaInfo[] = {44, 83, 86, 100, 110, 118, 122, 128, 134, 135, 138, 139, 244};

constexpr uint32_t kMaxSpsId = 31;
constexpr uint32_t kMaxPpsId = 255;
constexpr uint32_t kMaxSideInMbs = 1055;
constexpr uint32_t kMinFrameNumBits = 4;
constexpr uint32_t kMaxFrameNumBits = 16;
constexpr uint32_t kMaxOrderCycle = 255;

enum ChromaFormat : uint32_t { Chroma_None, Chroma_420, Chroma_422, Chroma_444 };
enum OrderType : uint32_t { Order_Explicit, Order_Cycle, Order_AsDecoded };

struct ChromaInfo {
    uint32_t eFormat = Chroma_420;
    bool bEightBit = true;
};

void SkipScalingList(CNalReader& reader, uint32_t uSize) {
    uint8_t uScale = 8;
    for (uint32_t i = 0; i < uSize && uScale != 0; ++i) {
        uScale = static_cast<uint8_t>(uScale + static_cast<uint32_t>(reader.Signed()));
    }
}

ChromaInfo ReadChromaInfo(CNalReader& reader) {
    ChromaInfo info;
    info.eFormat = reader.Unsigned();
    if (info.eFormat == Chroma_444) {
        reader.Flag();  // separate_colour_plane_flag: the crop unit is one sample either way
    }
    const uint32_t uExtraLumaBits = reader.Unsigned();
    const uint32_t uExtraChromaBits = reader.Unsigned();
    info.bEightBit = uExtraLumaBits == 0 && uExtraChromaBits == 0;
    reader.Flag();        // qpprime_y_zero_transform_bypass_flag
    if (reader.Flag()) {  // seq_scaling_matrix_present_flag
        const uint32_t uLists = info.eFormat == Chroma_444 ? 12 : 8;
        for (uint32_t i = 0; i < uLists; ++i) {
            if (reader.Flag()) {
                SkipScalingList(reader, i < 6 ? 16 : 64);
            }
        }
    }
    return info;
}

std::optional<uint32_t> ReadOrderType(CNalReader& reader) {
    const uint32_t eType = reader.Unsigned();
    if (eType == Order_Explicit) {
        reader.Unsigned();  // log2_max_pic_order_cnt_lsb_minus4
    } else if (eType == Order_Cycle) {
        reader.Flag();    // delta_pic_order_always_zero_flag
        reader.Signed();  // offset_for_non_ref_pic
        reader.Signed();  // offset_for_top_to_bottom_field
        const uint32_t uCycle = reader.Unsigned();
        if (uCycle > kMaxOrderCycle) {
            return std::nullopt;
        }
        for (uint32_t i = 0; i < uCycle; ++i) {
            reader.Signed();
        }
    }
    return eType <= Order_AsDecoded ? std::optional(eType) : std::nullopt;
}

/// Reads the size and the cropping window; false when they describe no picture.
bool ReadGeometry(CNalReader& reader, uint32_t eChroma, Sps& sps) {
    const uint64_t uColumns = uint64_t{reader.Unsigned()} + 1;
    const uint64_t uMapRows = uint64_t{reader.Unsigned()} + 1;
    const uint64_t uFields = reader.Flag() ? 1 : 2;
    if (uFields == 2) {
        reader.Flag();  // mb_adaptive_frame_field_flag
    }
    reader.Flag();  // direct_8x8_inference_flag
    const bool bCropped = reader.Flag();
    const auto readCrop = [&] { return bCropped ? uint64_t{reader.Unsigned()} : 0; };
    const uint64_t uLeft = readCrop();
    const uint64_t uCropX = (uLeft + readCrop()) * (eChroma == Chroma_420 || eChroma == Chroma_422 ? 2 : 1);
    const uint64_t uTop = readCrop();
    const uint64_t uCropY = (uTop + readCrop()) * (eChroma == Chroma_420 ? 2 : 1) * uFields;
    const uint64_t uRows = uMapRows * uFields;
    if (std::max(uColumns, uRows) > kMaxSideInMbs || uCropX >= uColumns * kMbSide || uCropY >= uRows * kMbSide) {
        return false;
    }
    sps.uWidthInMbs = static_cast<uint32_t>(uColumns);
    sps.uHeightInMbs = static_cast<uint32_t>(uRows);
    sps.uWidth = static_cast<uint32_t>(uColumns * kMbSide - uCropX);
    sps.uHeight = static_cast<uint32_t>(uRows * kMbSide - uCropY);
    sps.bDecodable = sps.bDecodable && uFields == 1 && uLeft == 0 && uTop == 0;
    return true;
}

void WriteSps(const Sps& sps, CNalWriter& writer) {
    writer.Begin(Nal_Sps);
    writer.Bits(kBaselineProfile, 8);
    writer.Bits(kConstrainedBaselineFlags, 8);
    writer.Bits(sps.MacroblockCount() <= kLevel52Macroblocks ? kLevel52 : kLevel62, 8);
    writer.Unsigned(sps.uId);
    writer.Unsigned(sps.uFrameNumBits - kMinFrameNumBits);
    writer.Unsigned(Order_AsDecoded);
    writer.Unsigned(1);  // max_num_ref_frames
    writer.Flag(false);  // gaps_in_frame_num_value_allowed_flag
    writer.Unsigned(sps.uWidthInMbs - 1);
    writer.Unsigned(sps.uHeightInMbs - 1);
    writer.Flag(true);  // frame_mbs_only_flag
    writer.Flag(true);  // direct_8x8_inference_flag
    writer.Flag(true);  // frame_cropping_flag, then left, right, top and bottom
    writer.Unsigned(0);
    writer.Unsigned((sps.uWidthInMbs * kMbSide - sps.uWidth) / 2);
    writer.Unsigned(0);
    writer.Unsigned((sps.uHeightInMbs * kMbSide - sps.uHeight) / 2);
    writer.Flag(false);  // vui_parameters_present_flag
    writer.End();
}

void WritePps(const Sps& sps, CNalWriter& writer) {
    writer.Begin(Nal_Pps);
    writer.Unsigned(0);  // pic_parameter_set_id
    writer.Unsigned(sps.uId);
    writer.Flag(false);  // entropy_coding_mode_flag
    writer.Flag(false);  // bottom_field_pic_order_in_frame_present_flag
    writer.Unsigned(0);  // num_slice_groups_minus1
    writer.Unsigned(0);  // num_ref_idx_l0_default_active_minus1
    writer.Unsigned(0);  // num_ref_idx_l1_default_active_minus1
    writer.Bits(0, 3);   // weighted_pred_flag, weighted_bipred_idc
    writer.Unsigned(0);  // pic_init_qp_minus26
    writer.Unsigned(0);  // pic_init_qs_minus26
    writer.Unsigned(0);  // chroma_qp_index_offset
    writer.Flag(true);   // deblocking_filter_control_present_flag
    writer.Flag(false);  // constrained_intra_pred_flag
    writer.Flag(false);  // redundant_pic_cnt_present_flag
    writer.End();
}

}  // namespace

std::optional<Sps> ParseSps(Bytes nal) {
    std::vector<uint8_t> scratch;
    CNalReader reader(nal, scratch);
    const uint32_t uProfile = reader.Bits(8);
    reader.Bits(16);  // constraint flags and level
    Sps sps;
    sps.uId = reader.Unsigned();
    const bool bHasChromaInfo = std::ranges::count(kProfilesWithChromaInfo, uProfile) != 0;
    const ChromaInfo chroma = bHasChromaInfo ? ReadChromaInfo(reader) : ChromaInfo{};
    const uint32_t uExtraFrameNumBits = reader.Unsigned();
    const std::optional<uint32_t> order = ReadOrderType(reader);
    reader.Unsigned();  // max_num_ref_frames
    reader.Flag();      // gaps_in_frame_num_value_allowed_flag
    if (sps.uId > kMaxSpsId || chroma.eFormat > Chroma_444 || !order ||
        uExtraFrameNumBits > kMaxFrameNumBits - kMinFrameNumBits) {
        return std::nullopt;
    }
    sps.uFrameNumBits = kMinFrameNumBits + uExtraFrameNumBits;
    sps.bDecodable = chroma.eFormat == Chroma_420 && chroma.bEightBit && *order == Order_AsDecoded;
    return ReadGeometry(reader, chroma.eFormat, sps) && !reader.Failed() ? std::optional(sps) : std::nullopt;
}

std::optional<Pps> ParsePps(Bytes nal) {
    std::vector<uint8_t> scratch;
    CNalReader reader(nal, scratch);
    Pps pps;
    pps.uId = reader.Unsigned();
    pps.uSpsId = reader.Unsigned();
    if (reader.Failed() || pps.uId > kMaxPpsId || pps.uSpsId > kMaxSpsId) {
        return std::nullopt;
    }
    const bool bCabac = reader.Flag();
    reader.Flag();  // bottom_field_pic_order_in_frame_present_flag
    const bool bSliceGroups = reader.Unsigned() != 0;
    reader.Unsigned();  // num_ref_idx_l0_default_active_minus1
    reader.Unsigned();  // num_ref_idx_l1_default_active_minus1
    const bool bWeighted = reader.Bits(3) != 0;
    reader.Signed();  // pic_init_qp_minus26
    reader.Signed();  // pic_init_qs_minus26
    reader.Signed();  // chroma_qp_index_offset
    const bool bDeblockingControl = reader.Flag();
    reader.Flag();  // constrained_intra_pred_flag
    const bool bRedundant = reader.Flag();
    pps.bDecodable = !bCabac && !bSliceGroups && !bWeighted && bDeblockingControl && !bRedundant && !reader.Failed();
    return pps;
}

Sps MakeSps(uint32_t uWidth, uint32_t uHeight) {
    Sps sps;
    sps.uWidthInMbs = (uWidth + kMbSide - 1) / kMbSide;
    sps.uHeightInMbs = (uHeight + kMbSide - 1) / kMbSide;
    sps.uWidth = uWidth + uWidth % 2;
    sps.uHeight = uHeight + uHeight % 2;
    sps.uFrameNumBits = kMaxFrameNumBits;
    sps.bDecodable = true;
    return sps;
}

void WriteParameterSets(const Sps& sps, CNalWriter& writer) {
    WriteSps(sps, writer);
    WritePps(sps, writer);
}

}  // namespace tolan::h264
