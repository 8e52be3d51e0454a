#include "screen/KroSharePerformanceControl.h"

#include <algorithm>
#include <span>

#include "core/KroSaturate.h"
#include "core/KroTrace.h"
#include "kro/KroLocalScreenShareTrack.h"

#define KRO_DPC_LOG(level, message) KRO_TRACE(KroTraceLevel_##level, kShareDpcTag << message << ThisTag{m_pTrack})

namespace kro {
namespace {

constexpr uint32_t kMbs1080P = 8160;
constexpr uint32_t kMbs720P = 3600;
constexpr uint32_t kMbs360P = 920;
constexpr uint32_t kFullFps = 30;
constexpr uint32_t kReducedFps = 20;
constexpr uint32_t kFullTextFps = 10;
constexpr uint32_t kReducedTextFps = 5;

/// Where a step leads from a rate of at least that many macroblocks per second.
struct VideoStep {
    uint32_t uFromMbs;
    bool bNeeds1080P;
    KroVideoQualityType eLevel;
    uint32_t uFps;
};

// The first row that applies holds.
// clang-format off
constexpr VideoStep kStepsUp[] = {
    {kMbs1080P * kReducedFps, true,  KroVideoQuality_1080P, kFullFps},
    {kMbs720P * kFullFps,     true,  KroVideoQuality_1080P, kReducedFps},
    {kMbs720P * kReducedFps,  false, KroVideoQuality_720P,  kFullFps},
    {kMbs360P * kFullFps,     false, KroVideoQuality_720P,  kReducedFps},
    {kMbs360P * kReducedFps,  false, KroVideoQuality_360P,  kFullFps},
    {0,                       false, KroVideoQuality_360P,  kReducedFps}};
constexpr VideoStep kStepsDown[] = {
    {kMbs1080P * kFullFps,    true,  KroVideoQuality_1080P, kReducedFps},
    {kMbs1080P * kReducedFps, true,  KroVideoQuality_720P,  kFullFps},
    {kMbs720P * kFullFps,     false, KroVideoQuality_720P,  kReducedFps},
    {kMbs720P * kReducedFps,  false, KroVideoQuality_360P,  kFullFps},
    {0,                       false, KroVideoQuality_360P,  kReducedFps}};
// clang-format on

constexpr uint64_t Macroblocks(uint64_t uSide) {
    return (uSide + 15) / 16;
}

/// Those of the 16:9 picture of that height.
constexpr uint64_t MacroblocksAtHeight(uint64_t uHeight) {
    return (uHeight + 8) / 9 * Macroblocks(uHeight);
}

/// Those of the 16:9 picture that holds the captured one.
uint64_t WideMacroblocks(const ShareLoad& load) {
    const uint64_t uWidth = load.uCaptureWidth;
    const uint64_t uHeight = load.uCaptureHeight;
    return 9 * uWidth > 16 * uHeight ? Macroblocks(uWidth) * Macroblocks((uWidth + 8) / 16 * 9)
                                     : MacroblocksAtHeight(uHeight);
}

uint32_t PerSecond(uint64_t uMacroblocks, uint32_t uFps) {
    return SaturatingCast<uint32_t>(static_cast<double>(uMacroblocks) * uFps);
}

uint32_t MeasuredFps(const ShareLoad& load) {
    return SaturatingCast<uint32_t>(double{load.fMeasuredFps} + 0.5);
}

/// A measured video rate near one of the two that the steps choose counts as that one.
constexpr uint32_t NominalVideoFps(uint32_t uMeasured) {
    return uMeasured > 25 ? kFullFps : uMeasured > 15 ? kReducedFps : uMeasured;
}

constexpr uint32_t HighestFps(uint32_t uFull, int32_t iSourceFps, uint32_t fpsSpc) {
    return static_cast<uint32_t>(CapFps(CapFps(std::max(iSourceFps, 0), uFull), fpsSpc));
}

bool EncodesAV1(const ShareLoad& load) {
    return load.bEnableAV1 && !load.bDisableAV1Encode;
}

}  // namespace

CKroSharePerformanceControl::Outcome CKroSharePerformanceControl::Step(uint32_t uStatus, const ShareLoad& load,
                                                                       const std::function<bool()>& disableAV1) {
    const auto has = [&](KroShareDpcStatus eBit) { return (uStatus & eBit) != 0; };
    const bool bCpuBusy = has(KroShareDpcStatus_CpuBusy);
    const bool bUp = !bCpuBusy && !(load.bCaptureBusy && has(KroShareDpcStatus_DownIfCaptureBusy));
    const bool bRoom =
        has(KroShareDpcStatus_RoomToGoUp) && (!load.bCaptureBusy || has(KroShareDpcStatus_UpIfCaptureBusy));

    Outcome eOutcome = Outcome::Refused;
    if (bUp && !bRoom) {
        KRO_DPC_LOG(Info, "OnNewShareDpcStatus status : " << uStatus);
    } else if (load.eContentType == KroContentType_Video) {
        eOutcome = StepVideo(bUp, bCpuBusy, load, disableAV1);
    } else if (load.eContentType == KroContentType_Text) {
        eOutcome = StepText(bUp, bCpuBusy, load, disableAV1);
    } else {
        KRO_DPC_LOG(Info, "OnNewShareDpcStatus m_eKroAutoContentType : " << load.eContentType);
    }
    // A step from a rate of 0 changes nothing, and counts all the same.
    if (eOutcome != Outcome::Refused) {
        ++(bUp ? m_nNewShareDpcUpCount : m_nNewShareDpcDownCount);
    }
    return eOutcome;
}

CKroSharePerformanceControl::Outcome CKroSharePerformanceControl::StepVideo(bool bUp, bool bCpuBusy,
                                                                            const ShareLoad& load,
                                                                            const std::function<bool()>& disableAV1) {
    m_syncTextDpcToVideo = false;
    uint32_t uPresentFps = load.uCaptureFps;
    if (!bUp) {
        const uint32_t fpsFromStat = MeasuredFps(load);
        KRO_DPC_LOG(Info, "OnNewShareDpcStatus fpsFromStat  = " << fpsFromStat);
        uPresentFps = fpsFromStat != 0 ? NominalVideoFps(fpsFromStat) : uPresentFps;
    }
    const uint32_t ttlMbs = PerSecond(WideMacroblocks(load), uPresentFps);
    uint32_t uLevel = m_newShareDpcVideoLevel;
    uint32_t uFps = m_newShareDpcVideoFps;
    _SetNewShareDpcContextForVideo(ttlMbs, bUp, load.bEnable1080P, uLevel, uFps);
    KRO_DPC_LOG(Info, "_SetNewShareDpcContextForVideo ttlMbs = " << ttlMbs << " level = " << uLevel << " fps = " << uFps
                                                                 << " bIsUpGrade = " << bUp);
    if (!bUp && EncodesAV1(load)) {
        if (!disableAV1()) {
            KRO_DPC_LOG(Info, "OnNewShareDpcStatus motion disable AV1 Fail !");
        } else {
            KRO_DPC_LOG(Info, "OnNewShareDpcStatus motion disable AV1 OK, bIsTtlCpuBusy = " << bCpuBusy);
            if (bCpuBusy) {
                return Outcome::CodecDropped;
            }
        }
    }
    m_newShareDpcVideoFps = uFps;
    m_newShareDpcVideoLevel = uLevel;
    return Outcome::VideoStep;
}

CKroSharePerformanceControl::Outcome CKroSharePerformanceControl::StepText(bool bUp, bool bCpuBusy,
                                                                           const ShareLoad& load,
                                                                           const std::function<bool()>& disableAV1) {
    m_syncTextDpcToVideo = !bUp;
    if (bCpuBusy && EncodesAV1(load) && load.uCaptureFps == 1) {
        const bool bDisabled = disableAV1();
        KRO_DPC_LOG(Info, "OnNewShareDpcStatus sharpness disable AV1 " << (bDisabled ? "OK !" : "failed !"));
        return bDisabled ? Outcome::CodecDropped : Outcome::Refused;
    }
    const uint32_t fpsFromStat = MeasuredFps(load);
    _SetNewShareDpcContextForText(bUp || fpsFromStat == 0 ? load.uCaptureFps : fpsFromStat, bUp);
    return Outcome::TextStep;
}

void CKroSharePerformanceControl::_SetNewShareDpcContextForText(uint32_t textFps, bool bIsUpGrade) {
    if (textFps == 0) {
        KRO_DPC_LOG(Warning, "_SetNewShareDpcContext textFps 0 !!!");
        return;
    }
    const uint32_t uHigher = textFps == 1 ? 2 : textFps < kReducedTextFps ? kReducedTextFps : kFullTextFps;
    m_newShareDpcTextFps = bIsUpGrade ? uHigher : std::clamp(textFps / 2, 1U, kReducedTextFps);
    KRO_DPC_LOG(Info, "_SetNewShareDpcContextForText textFps = " << textFps << " m_newShareDpcTextFps = "
                                                                 << m_newShareDpcTextFps.load()
                                                                 << " bIsUpGrade = " << bIsUpGrade);
}

void CKroSharePerformanceControl::_SetNewShareDpcContextForVideo(uint32_t ttlMbs, bool bIsUpGrade, bool bEnable1080P,
                                                                 uint32_t& uLevel, uint32_t& uFps) const {
    if (ttlMbs == 0) {
        KRO_DPC_LOG(Warning, "_SetNewShareDpcContextForVideo ttlMbs 0 !!!");
        return;
    }
    using Steps = std::span<const VideoStep>;
    const Steps steps = bIsUpGrade ? Steps(kStepsUp) : Steps(kStepsDown);
    const VideoStep& step = *std::ranges::find_if(
        steps, [&](const VideoStep& row) { return ttlMbs >= row.uFromMbs && (bEnable1080P || !row.bNeeds1080P); });
    uLevel = step.eLevel;
    uFps = step.uFps;
}

bool CKroSharePerformanceControl::CanDown(const ShareLoad& load) const {
    if (load.eContentType == KroContentType_Video) {
        const bool bCan = PerSecond(WideMacroblocks(load), load.uCaptureFps) > kMbs360P * kReducedFps;
        KRO_DPC_LOG(Info, "_GetNewShareDpcCanDown: retVal = " << bCan << " width = " << load.uCaptureWidth
                                                              << " height = " << load.uCaptureHeight
                                                              << " fpsData = " << load.uCaptureFps);
        return bCan;
    }
    if (load.eContentType == KroContentType_Text) {
        const bool bCan = load.bEnableAV1 || load.uCaptureFps > 1;
        KRO_DPC_LOG(Info, "_GetNewShareDpcCanDown: retVal = " << bCan << " m_bEnableAV1 = " << load.bEnableAV1
                                                              << " fpsData = " << load.uCaptureFps);
        return bCan;
    }
    KRO_DPC_LOG(Info, "_GetNewShareDpcCanDown false: m_eKroContentType = " << load.eContentType);
    return false;
}

bool CKroSharePerformanceControl::CanUp(const ShareLoad& load) const {
    if (load.eContentType == KroContentType_Video) {
        return CanVideoGoUp(load);
    }
    if (load.eContentType == KroContentType_Text) {
        return CanTextGoUp(load);
    }
    KRO_DPC_LOG(Info, "_GetNewShareDpcCanUp false: m_eKroContentType = " << load.eContentType);
    return false;
}

bool CKroSharePerformanceControl::CanVideoGoUp(const ShareLoad& load) const {
    const uint32_t uTopLevel = load.bEnable1080P ? KroVideoQuality_1080P : KroVideoQuality_720P;
    if (load.ecLevel == uTopLevel && m_newShareDpcVideoFps == kFullFps) {
        return false;
    }
    const uint32_t fpsMax = HighestFps(kFullFps, load.nFPSMax, load.fpsSpc);
    const uint32_t ttlMbs =
        PerSecond(MacroblocksAtHeight(std::min(load.uCaptureWidth, load.uCaptureHeight)), load.uCaptureFps);
    bool bCan = ttlMbs < (load.bEnable1080P ? kMbs1080P : kMbs720P) * fpsMax;
    if (bCan) {
        uint32_t uLevel = 0;
        uint32_t uFps = 0;
        _SetNewShareDpcContextForVideo(ttlMbs, true, load.bEnable1080P, uLevel, uFps);
        if (load.ecLevel >= uLevel && uFps == kReducedFps) {
            bCan = false;
            KRO_DPC_LOG(Info, "newShareDpcVideoLevel = " << uLevel << " encoder controller : " << load.ecLevel);
        }
    }
    KRO_DPC_LOG(Info, "_GetNewShareDpcCanUp: retVal = "
                          << bCan << " width = " << load.uCaptureWidth << " height = " << load.uCaptureHeight
                          << " fpsFromCapture = " << load.uCaptureFps << " m_bEnable1080P = " << load.bEnable1080P
                          << " fpsMax = " << fpsMax << " m_nFPSMax = " << load.nFPSMax << " fpsSpc = " << load.fpsSpc);
    return bCan;
}

bool CKroSharePerformanceControl::CanTextGoUp(const ShareLoad& load) const {
    if (m_newShareDpcTextFps >= kFullTextFps) {
        return false;
    }
    const uint32_t fpsMax = HighestFps(kFullTextFps, load.nFPS, load.fpsSpc);
    const bool bCan = load.uCaptureFps < fpsMax;
    KRO_DPC_LOG(Info, "_GetNewShareDpcCanUp: retVal = " << bCan << " fpsFromCapture = " << load.uCaptureFps
                                                        << " fpsMax = " << fpsMax << " m_nFPS = " << load.nFPS
                                                        << " fpsSpc = " << load.fpsSpc);
    return bCan;
}

int32_t CKroSharePerformanceControl::CapTextFps(int32_t iFps) const {
    return CapFps(iFps, m_newShareDpcTextFps);
}

int32_t CKroSharePerformanceControl::CapVideoFps(int32_t iFps) const {
    return CapFps(CapFps(iFps, m_syncTextDpcToVideo ? kReducedFps : 0), m_newShareDpcVideoFps);
}

}  // namespace kro
