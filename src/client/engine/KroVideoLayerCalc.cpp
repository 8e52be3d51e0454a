/*
 * Turns each layer's size and one shared maximum frame rate into frame rate steps, macroblock
 * figures, an H.264 level and a size class limit. The size gives macroblocks a frame, the frame
 * rate makes that macroblocks a second, a fitted curve estimates the bitrate from it, and the
 * bitrate picks the level. Records are filled in place, independently of each other.
 */
#include "engine/KroVideoLayerCalc.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/KroSaturate.h"

namespace kro {
namespace {

struct H264Level {
    uint32_t uLevel;
    uint32_t uMaxKbps;
    uint32_t uMaxMacroblockRate;
    uint32_t uMaxFrameSize;
};

// Peers negotiate with these figures, so the ones that differ from the H.264 standard (frame size 60, level 52) stay.
constexpr H264Level H264LevelLimits[] = {
    {10, 64, 1485, 60},          {11, 192, 3000, 60},         {12, 384, 6000, 396},      {20, 2000, 11880, 396},
    {21, 4000, 19800, 792},      {22, 4000, 20250, 1620},     {30, 10000, 40500, 1620},  {31, 14000, 108000, 3600},
    {32, 20000, 216000, 5120},   {40, 20000, 245760, 8192},   {41, 50000, 245760, 8192}, {42, 50000, 522240, 8704},
    {50, 135000, 589824, 22080}, {51, 240000, 983040, 36864}, {52, 240000, 0, 0},
};

constexpr uint32_t kBaselineProfile = 0x420000;
constexpr int64_t kMacroblockSide = 16;
constexpr float kMinRateForQuarterStep = 18.0f;
constexpr uint32_t kUInt32Max = std::numeric_limits<uint32_t>::max();

uint32_t FrameSizeInMacroblocks(int32_t iWidth, int32_t iHeight) {
    // Rounds up to whole blocks: 1080 pixels give 68. Negative sizes count as 0, and 64-bit
    // arithmetic holds the product until it is capped.
    const auto blocks = [](int64_t iPixels) {
        return (std::max<int64_t>(iPixels, 0) + kMacroblockSide - 1) / kMacroblockSide;
    };
    return static_cast<uint32_t>(std::min<int64_t>(blocks(iWidth) * blocks(iHeight), kUInt32Max));
}

// The level follows the estimated bitrate alone; rate and size are raised to the level's, never cut to it.
uint32_t LookupH264Level(uint32_t& uMacroblockRate, uint32_t& uFrameSize) {
    // Taken before the loop raises the rate, so the estimate reflects the layer itself.
    const uint32_t uKbps = EstimateBitrateForMbps(static_cast<float>(uMacroblockRate));
    for (const H264Level& level : H264LevelLimits) {
        // Strictly greater, so the lowest estimate, 64, passes level 10 and takes level 11.
        if (level.uMaxKbps > uKbps) {
            uMacroblockRate = std::max(uMacroblockRate, level.uMaxMacroblockRate);
            uFrameSize = std::max(uFrameSize, level.uMaxFrameSize);
            return level.uLevel;
        }
    }
    return 0;
}

void CalcLevelForLayer(KroVideoLayerCapability& record, float fTopRate) {
    record.uMaxFrameSize = FrameSizeInMacroblocks(record.iWidth, record.iHeight);
    // Needs the layer's own frame size, which the lookup on the next line may raise.
    record.uMaxMacroblockRate = SaturatingCast<uint32_t>(static_cast<float>(record.uMaxFrameSize) * fTopRate);
    // The level is added as the low byte. 1280x720 at 30 has 3600 macroblocks, 108000 a second and
    // an estimate of 1479, which picks level 20 and gives 0x420014; rate and size already exceed
    // that level's and stay.
    record.uProfileLevelId = kBaselineProfile + LookupH264Level(record.uMaxMacroblockRate, record.uMaxFrameSize);
}

// Goes by the shorter side, so portrait and landscape are alike. The bounds are exclusive: 640x360
// is not below 360 and gets 255999.
uint32_t SizeClassLimit(int32_t iWidth, int32_t iHeight) {
    constexpr struct {
        int32_t iBelow;
        uint32_t uLimit;
    } kClasses[] = {{180, 63999}, {360, 127999}, {720, 255999}};
    constexpr uint32_t kLargestClassLimit = 639000;

    for (const auto& sizeClass : kClasses) {
        if (std::min(iWidth, iHeight) < sizeClass.iBelow) {
            return sizeClass.uLimit;
        }
    }
    return kLargestClassLimit;
}

}  // namespace

// A curve fitted in pieces. Results near a level's bound depend on the precision of each operation.
uint32_t EstimateBitrateForMbps(float fMacroblockRate) {
    const float r = fMacroblockRate;
    if (r < 844.0f) {
        return 64;
    }
    if (r < 6653.79f) {
        const float fScaled =
            (-3473.8f - r) * 0.1664f;  // A statement of its own, so that it is not fused with the sum.
        return SaturatingCast<uint32_t>(std::ceil((std::sqrt(fScaled + 2110.1162f) - 45.936f) * 0.5f / -0.0416f));
    }
    if (r < 46220.57f) {
        return SaturatingCast<uint32_t>(std::ceil(std::exp((r + 199245.0f) / 36009.0f)));
    }
    if (r < 144077.8f) {
        return SaturatingCast<uint32_t>(std::ceil(static_cast<double>(std::log(r / 11750.0f)) / 0.0015));
    }
    return 1671;
}

void CalcVideoLayerCapabilities(FrameRateLadder eLadder, float fMaxFrameRate,
                                std::span<KroVideoLayerCapability> records) {
    const float steps[] = {fMaxFrameRate / 4, fMaxFrameRate / 2, fMaxFrameRate};
    // The bound is exclusive: with Quartered, a maximum of 30 gives 750, 1500 and 3000 in
    // hundredths, one of exactly 18 gives 900 and 1800.
    const bool bWithQuarter = eLadder == FrameRateLadder::Quartered && fMaxFrameRate > kMinRateForQuarterStep;
    // False for NaN as well as for negative rates; records then get no steps and the level for
    // rate 0.
    const bool bUsable = fMaxFrameRate >= 0;

    for (KroVideoLayerCapability& record : records) {
        record.uFrameRateCount = 0;
        if (bUsable) {
            for (const float fStep : std::span(steps).subspan(bWithQuarter ? 0 : 1)) {
                record.uFrameRates[record.uFrameRateCount++] = SaturatingCast<uint32_t>(fStep * 100.0f);
            }
        }
        CalcLevelForLayer(record, bUsable ? fMaxFrameRate : 0.0f);
        record.uSizeClassLimit = SizeClassLimit(record.iWidth, record.iHeight);
    }
}

}  // namespace kro
