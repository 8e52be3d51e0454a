#pragma once

#include <cstddef>
#include <cstdint>

namespace kro {

/// One encoded layer of a sending track, as the call's statistics entity reports it.
struct KroVideoLayerStatistics {
    uint32_t uWidth;
    uint32_t uHeight;
    uint8_t reserved1[20];
    uint32_t uEncodeValue;
    uint8_t reserved2[8];
    float fBitRate;
    uint8_t reserved3[4];
    float fFrameRate;
    uint8_t reserved4[156];
};
static_assert(sizeof(KroVideoLayerStatistics) == 208 && offsetof(KroVideoLayerStatistics, uEncodeValue) == 28);
static_assert(offsetof(KroVideoLayerStatistics, fBitRate) == 40 && offsetof(KroVideoLayerStatistics, fFrameRate) == 48);

/// The most layers that KroVideoStatistics describes.
inline constexpr uint32_t kKroMaxStatisticsLayers = 5;

/// One record serves sending and receiving tracks. A track writes the fields of its own kind and leaves the rest as
/// the caller passed them, so zero the record first. "Decode", "processing" and "portrait" values are the video
/// engine's, passed on as they are; the number in such a name is the value's position in the engine's own record.
struct KroVideoStatistics {
    KroVideoLayerStatistics layers[kKroMaxStatisticsLayers];  ///< Sending.
    uint32_t uLayerCount;                                     ///< Sending: the valid entries of `layers`.

    /// Receiving: the decoded stream. Screen share: its top layer.
    uint32_t uWidth;
    uint32_t uHeight;
    float fFrameRate;
    float fBitRate;

    /// Receiving only, unless said otherwise.
    float fDecodeValue16;
    uint32_t uFramesReceived;
    uint32_t uFramesLost;
    float frame_drop_ratio;  ///< In percent.
    uint8_t reserved1[8];
    uint32_t uDecodeValue32;
    uint8_t reserved2[4];
    uint32_t uDecodeValue36;
    uint32_t uDecodeValue40;
    uint8_t byDecodeValue61;
    uint8_t reserved3[3];
    uint32_t uDecodeValue56;
    uint32_t uDecodeValue52;
    uint32_t uAvgEcRatio;  ///< Mean error concealment, in percent.
    uint8_t byDecodeValue60;
    uint8_t reserved4[35];
    uint32_t uEncodeValue;  ///< Screen share: that of its top layer.
    uint8_t reserved5[16];
    uint32_t uDecodeValue64;
    uint8_t reserved6[4];
    uint32_t uDecodeValue68;
    uint32_t uAlwaysZero;
    uint32_t uDecodeValue88;
    uint8_t reserved7[4];
    uint32_t uProcessingValues0[12];  ///< Camera.
    uint8_t reserved8[16];
    uint32_t uDecodeValues72[4];
    uint8_t bVideoContent;  ///< Receiving and screen share: the content is moving video, not text.
    uint8_t reserved9[3];
    uint32_t uDecodeValue96;
    uint32_t uPortraitValue0;  ///< Camera.
    uint8_t reserved10[8];
    uint32_t uDecodeValue100;
    uint32_t uDecodeValue104;
    uint32_t uPortraitValue48;     ///< Camera.
    int32_t iProcessingPeak;       ///< Camera: only ever raised above the value that the caller passed.
    uint32_t uProcessingValue64;   ///< Camera.
    uint32_t uDecDepthBufferX100;  ///< How full the decoder's buffer is, in percent.
    uint32_t uDecodeValues112[7];
    uint8_t byDecodeValue140;
    uint8_t reserved11[3];
    uint32_t uRenderMacroblocks;  ///< The 16x16 blocks that cover the window of the first external renderer.
    uint8_t byPortraitValue60;    ///< Camera.
    uint8_t reserved12[3];
    uint32_t uPortraitValue52;  ///< Camera.
    uint32_t uPortraitValue56;  ///< Camera.
    uint32_t uDecodeValues144[6];
    uint8_t byDecodeValue168;
    uint8_t reserved13[3];
    uint32_t uDecodeValue172;
    float fDecodeValue176;
    float fDecodeValue180;
    uint32_t uDecodeValues184[4];
};
static_assert(sizeof(KroVideoStatistics) == 1424);
static_assert(offsetof(KroVideoStatistics, uWidth) == 1044 && offsetof(KroVideoStatistics, frame_drop_ratio) == 1072);
static_assert(offsetof(KroVideoStatistics, uAvgEcRatio) == 1112 && offsetof(KroVideoStatistics, uEncodeValue) == 1152);
static_assert(offsetof(KroVideoStatistics, uProcessingValues0) == 1196);
static_assert(offsetof(KroVideoStatistics, bVideoContent) == 1276);
static_assert(offsetof(KroVideoStatistics, uDecDepthBufferX100) == 1316);
static_assert(offsetof(KroVideoStatistics, uRenderMacroblocks) == 1352);

}  // namespace kro
