/*
 * Works out what picture size and rate to ask of a source. ChooseCaptureFormat picks among a
 * camera's formats by area alone, under a ceiling set by two switches. RequiredSource starts from
 * the announced source, collects all limits from the settings into one Limits, shrinks the size
 * until it fits and then derives the rate from the size found. Both only read the settings and
 * keep no state.
 */
#include "backends/video/EncoderAdvice.h"

namespace tolan {
namespace {

constexpr uint64_t kArea720P = 1280 * 720;
constexpr uint64_t kArea1080P = 1920 * 1080;
constexpr uint64_t kArea4K = 4096 * 2160;
constexpr uint32_t kMbSide = 16;

uint64_t AreaOf(const KroVideoCapability& format) {
    // Widened before multiplying, so that large sides do not overflow 32 bits.
    return uint64_t{format.width} * format.height;
}

uint32_t MacroblocksOf(uint32_t uWidth, uint32_t uHeight) {
    // Each side is rounded up to whole blocks: 1920x1080 takes 120 x 68 = 8160.
    return ((uWidth + kMbSide - 1) / kMbSide) * ((uHeight + kMbSide - 1) / kMbSide);
}

/// The tightest of the limits so far, at first the largest picture that there may be; a limit of 0 is none.
struct Limits {
    uint32_t uWidth = kro::kKroMaxVideoSide;
    uint32_t uHeight = kro::kKroMaxVideoSide;
    uint32_t uMacroblocks = kro::kKroMaxVideoMacroblocks;
    uint32_t uFrameRate = UINT32_MAX;
    uint32_t uMacroblockRate = UINT32_MAX;

    static void Lower(uint32_t& uLimit, uint32_t uTo) { uLimit = uTo == 0 ? uLimit : std::min(uLimit, uTo); }

    void Add(const KroVideoCapabilityRecord& capability) {
        Lower(uWidth, capability.MaxWidth);
        Lower(uHeight, capability.MaxHeight);
        Lower(uMacroblocks, capability.MaxFS);
        Lower(uFrameRate, capability.MaxFPS);
        Lower(uMacroblockRate, capability.MaxMBPS);
    }
};

Limits LimitsOf(const CSettings& params) {
    Limits limits;
    limits.Add(params.Data<KroVideoCapabilityRecord>(DAX_MAX_ENCODER_CAPABILITY));
    // One stream serves all subscribers, so the most demanding one counts.
    const auto subscription = params.Data<KroVideoMultiStreamSubscription>(DAX_SUBSCRIBE_MULTI_STREAM);
    limits.Add(*std::ranges::max_element(subscription.streams, {}, &KroVideoCapabilityRecord::MaxFS));
    Limits::Lower(limits.uHeight, params.Data<uint32_t>(DAX_CAPTURE_DOWNSAMPLE_MAX_HEIGHT));
    Limits::Lower(limits.uMacroblocks, params.Data<uint32_t>(DAX_CAPTURE_MAX_FS));
    // The width is in the upper 16 bits and the height in the lower: 0x050002D0 means 1280x720. A
    // half that is 0 sets no limit.
    const auto uResolution = params.Data<uint32_t>(DAX_MAX_RESOLUTION);
    Limits::Lower(limits.uWidth, uResolution >> 16);
    Limits::Lower(limits.uHeight, uResolution & UINT16_MAX);
    return limits;
}

template <typename T>
T FirstPositive(T first, T second, T third) {
    return first > 0 ? first : (second > 0 ? second : third);
}

}  // namespace

std::optional<KroVideoCapability> ChooseCaptureFormat(std::span<const KroVideoCapability> formats,
                                                      const CSettings& params) {
    const uint64_t uUpTo1080P = params.Value(DAX_ENABLE_1080P) != 0 ? kArea1080P : kArea720P;
    // The 4K switch wins whatever the 1080p one says.
    const uint64_t uMaxArea = params.Value(DAX_ENABLE_4K) != 0 ? kArea4K : uUpTo1080P;
    const auto isBetter = [&](uint64_t uArea, uint64_t uBest) {
        // While the best is too large, anything smaller replaces it; after that only a larger one
        // within the ceiling does. Up to 720p, the series 1920x1080, 640x360, 1280x720 moves
        // through all three and ends at the last.
        return uBest > uMaxArea ? uArea < uBest : uArea > uBest && uArea <= uMaxArea;
    };
    std::optional<KroVideoCapability> best;
    for (const KroVideoCapability& format : formats) {
        if (format.type != KroVideoUnknown && AreaOf(format) != 0 &&
            (!best || isBetter(AreaOf(format), AreaOf(*best)))) {
            best = format;
        }
    }
    return best;
}

SourceInfo RequiredSource(const CSettings& params, const VideoLayerConfig& topLayer) {
    SourceInfo info = params.Data<SourceInfo>(DAX_SOURCE_INFO);
    const uint32_t uWidth = std::min(FirstPositive(info.uWidth, topLayer.uWidth, 1280U), kro::kKroMaxVideoSide);
    const uint32_t uHeight = std::min(FirstPositive(info.uHeight, topLayer.uHeight, 720U), kro::kKroMaxVideoSide);
    const Limits limits = LimitsOf(params);
    // Refers to info, so each call judges the size as the loop has left it.
    const auto fits = [&] {
        return info.uWidth <= limits.uWidth && info.uHeight <= limits.uHeight &&
               MacroblocksOf(info.uWidth, info.uHeight) <= limits.uMacroblocks;
    };
    info.uWidth = uWidth;
    info.uHeight = uHeight;
    // A size that fits is kept as it is. Otherwise the height goes down in even steps and the
    // width follows from the wanted ratio: 1920x1080 under a height limit of 720 becomes 1280x720
    // at the first step.
    for (uint32_t uNext = std::min(uHeight, limits.uHeight) & ~1U; !fits() && uNext >= kMbSide; uNext -= 2) {
        info.uHeight = uNext;
        info.uWidth = std::max(2U, (uWidth * uNext / uHeight) & ~1U);
    }
    // Larger pictures leave room for fewer: 108000 macroblocks a second at 1280x720, which has
    // 3600, allow 30 pictures.
    const uint32_t uMaxRate =
        std::min(limits.uFrameRate, limits.uMacroblockRate / MacroblocksOf(info.uWidth, info.uHeight));
    const float fWanted = FirstPositive(info.fFrameRate, topLayer.fFrameRate, 30.0F);
    // The division above can give 0, so the rate is held at 1 or more.
    info.fFrameRate = std::max(1.0F, std::min(fWanted, static_cast<float>(uMaxRate)));
    return info;
}

}  // namespace tolan
