/*
 * Fetches one block of statistics from the listen channel and copies it into the host's record,
 * with three ratios capped at 100 and a macroblock count worked out from the first render window.
 * The host's record is written only after the channel has reported success, so a failed call
 * leaves it untouched. A ratio above its limit does not fail the call: its raw value is logged,
 * and the capped one is delivered.
 */
#include <algorithm>

#include "video_receive/KroRemoteVideoTrack.h"

namespace kro {
namespace {

// GetStatistics logs what lies above these limits and CopyReceiveFields cuts it down to them, so
// both must use the same constants for the log to show what was cut.
constexpr uint32_t kMaxPercent = 100;
constexpr float kMaxRatio = 100.0F;

/// The record's other fields belong to sending tracks, and keep what the caller put there.
void CopyReceiveFields(const tolan::ListenChannelStatistics& from, KroVideoStatistics& to) {
    to.uWidth = from.uWidth;
    to.uHeight = from.uHeight;
    to.fFrameRate = from.fFrameRate;
    to.fBitRate = from.fBitRate;
    to.fDecodeValue16 = from.fValue16;
    to.uFramesReceived = from.uFramesReceived;
    to.uFramesLost = from.uFramesLost;
    to.frame_drop_ratio = std::min(from.frame_drop_ratio, kMaxRatio);
    to.uDecodeValue32 = from.uValue32;
    to.uDecodeValue36 = from.uValue36;
    to.uDecodeValue40 = from.uValue40;
    to.uAvgEcRatio = std::min(from.uAvgEcRatio, kMaxPercent);
    to.uDecodeValue52 = from.uValue52;
    to.uDecodeValue56 = from.uValue56;
    to.byDecodeValue60 = from.uFlag60;
    to.byDecodeValue61 = from.uFlag61;
    to.uDecodeValue64 = from.uValue64;
    to.uDecodeValue68 = from.uValue68;
    // std::ranges::copy does not check the room at the target, so each array in the host's record
    // must be at least as long as its source in the block.
    std::ranges::copy(from.uValues72, to.uDecodeValues72);
    to.uDecodeValue88 = from.uValue88;
    to.bVideoContent = from.uFlag92;
    to.uDecodeValue96 = from.uValue96;
    to.uDecodeValue100 = from.uValue100;
    to.uDecodeValue104 = from.uValue104;
    to.uDecDepthBufferX100 = std::min(from.uDecDepthBufferX100, kMaxPercent);
    std::ranges::copy(from.uValues112, to.uDecodeValues112);
    to.byDecodeValue140 = from.uFlag140;
    std::ranges::copy(from.uValues144, to.uDecodeValues144);
    to.byDecodeValue168 = from.uFlag168;
    to.uDecodeValue172 = from.uValue172;
    to.fDecodeValue176 = from.fValue176;
    to.fDecodeValue180 = from.fValue180;
    std::ranges::copy(from.uValues184, to.uDecodeValues184);
    to.uAlwaysZero = 0;
}

// Both sides are rounded up to whole blocks of 16 pixels. For 1920 x 1080 this gives (1095 / 16) *
// (1935 / 16) = 68 * 120 = 8160, where the last row of blocks is only partly covered. A window of
// 0 x 0 gives 0.
uint32_t MacroblocksCovering(const KroRenderWindowInfo& window) {
    constexpr uint32_t kSide = 16;
    return ((window.height + kSide - 1) / kSide) * ((window.width + kSide - 1) / kSide);
}

}  // namespace

KroResult CKroRemoteVideoTrack::GetStatistics(KroVideoStatistics* pStatistics, bool bFlag) {
    constexpr const char* kOperation = "CKroRemoteVideoTrack::GetStatistics";
    if (!pStatistics) {
        return NullArgument(kOperation, "pStatistics");
    }
    const ListenChannelPtr pChannel = ListenChannel();
    if (!pChannel) {
        return NoListenChannel(kOperation);
    }
    // The channel tells of success in this value, not in its result.
    uint32_t uValue = bFlag ? 1 : 0;
    // Starts zeroed, so a field that the channel does not fill reaches the host as 0 and not as
    // stack contents.
    tolan::ListenChannelStatistics block{};
    pChannel->GetParams(tolan::DAX_LISTEN_CHANNEL_STATISTICS, uValue, &block, sizeof(block));
    if (uValue == 0) {
        KRO_ERROR_CID(kOperation << ", fail to GetParams for DAX_LISTEN_CHANNEL_STATISTICS");
        return KRO_E_FAIL;
    }

    // Tested on the block before the copy, because the copy has already lost the excess.
    if (block.frame_drop_ratio > kMaxRatio || block.uDecDepthBufferX100 > kMaxPercent ||
        block.uAvgEcRatio > kMaxPercent) {
        KRO_ERROR_CID(kOperation << ", unexpected ratio: frame_drop_ratio= " << block.frame_drop_ratio
                                 << "uDecDepthBufferX100= " << block.uDecDepthBufferX100
                                 << " uAvgEcRatio= " << block.uAvgEcRatio);
    }
    CopyReceiveFields(block, *pStatistics);
    pStatistics->uRenderMacroblocks = MacroblocksCovering(FirstRenderWindowInfo());
    return KRO_S_OK;
}

}  // namespace kro
