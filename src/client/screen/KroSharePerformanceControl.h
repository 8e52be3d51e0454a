#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "kro/KroScreenTypes.h"
#include "kro/KroVideoEncoding.h"

namespace kro {

/// How the lines of the performance control begin.
inline constexpr char kShareDpcTag[] = "[dynperformace] shareDpcCheck ";

/// The frame rate within a limit; a limit of 0 is none.
constexpr int32_t CapFps(int32_t iFps, uint32_t uLimit) {
    return uLimit != 0 && int64_t{iFps} > uLimit ? static_cast<int32_t>(uLimit) : iFps;
}

/// What a share is doing at the moment.
struct ShareLoad {
    eKroContentType eContentType = KroContentType_Text;
    uint32_t uCaptureFps = 0;  ///< The capture engine's limits.
    uint32_t uCaptureWidth = 0;
    uint32_t uCaptureHeight = 0;
    bool bEnable1080P = false;
    bool bEnableAV1 = false;
    bool bDisableAV1Encode = false;

    // For a step.
    float fMeasuredFps = 0;
    bool bCaptureBusy = false;

    // For the question whether a step up is possible.
    int32_t nFPS = 0;
    int32_t nFPSMax = 0;
    uint32_t fpsSpc = 0;   ///< The encoder's limit; 0 for none.
    uint32_t ecLevel = 0;  ///< The encoder's present level.
};

/// Lowers and raises the load of a share in steps: the frame rate for text, the encoder's level and the frame rate for
/// video. It only decides; the track applies what it has chosen.
///
/// The encoder's thread brings one status at a time. The members are atomic, so any thread may ask.
class CKroSharePerformanceControl {
public:
    enum class Outcome { Refused, CodecDropped, TextStep, VideoStep };

    /// `pTrack` is for the log.
    explicit CKroSharePerformanceControl(const void* pTrack) : m_pTrack(pTrack) {}

    /// `uStatus` has KroShareDpcStatus bits. `disableAV1` answers whether AV1 encoding is now off.
    Outcome Step(uint32_t uStatus, const ShareLoad& load, const std::function<bool()>& disableAV1);
    bool CanDown(const ShareLoad& load) const;
    bool CanUp(const ShareLoad& load) const;

    /// The frame rate within what the steps have chosen.
    int32_t CapTextFps(int32_t iFps) const;
    int32_t CapVideoFps(int32_t iFps) const;

    uint32_t VideoLevel() const { return m_newShareDpcVideoLevel; }
    /// Whether the last step was a step down for text, which then holds video back too.
    bool SyncsTextToVideo() const { return m_syncTextDpcToVideo; }
    uint32_t UpCount() const { return m_nNewShareDpcUpCount; }
    uint32_t DownCount() const { return m_nNewShareDpcDownCount; }

private:
    Outcome StepVideo(bool bUp, bool bCpuBusy, const ShareLoad& load, const std::function<bool()>& disableAV1);
    Outcome StepText(bool bUp, bool bCpuBusy, const ShareLoad& load, const std::function<bool()>& disableAV1);
    bool CanVideoGoUp(const ShareLoad& load) const;
    bool CanTextGoUp(const ShareLoad& load) const;

    /// Both change nothing when their first argument is 0.
    void _SetNewShareDpcContextForText(uint32_t textFps, bool bIsUpGrade);
    void _SetNewShareDpcContextForVideo(uint32_t ttlMbs, bool bIsUpGrade, bool bEnable1080P, uint32_t& uLevel,
                                        uint32_t& uFps) const;

    const void* const m_pTrack;
    std::atomic<uint32_t> m_newShareDpcVideoLevel{KroVideoQuality_360P};
    std::atomic<uint32_t> m_newShareDpcVideoFps{0};  ///< 0 until a step has chosen one.
    std::atomic<uint32_t> m_newShareDpcTextFps{0};
    std::atomic<uint32_t> m_nNewShareDpcUpCount{0};
    std::atomic<uint32_t> m_nNewShareDpcDownCount{0};
    std::atomic<bool> m_syncTextDpcToVideo{false};
};

}  // namespace kro
