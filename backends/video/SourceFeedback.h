#pragma once

#include "backends/video/H264Encoder.h"
#include "backends/video/Stage.h"
#include "backends/video/Worker.h"
#include "platform/config/ZindleEntity.h"

namespace tolan {

/// What a source channel has been told. Any thread may use it; each member locks for itself.
struct SourceSettings {
    CSettings params;
    CYqGuarded<EncoderConfig> config;
    /// From the last UpdateStreamInfo.
    CYqGuarded<EncodedStreamInfo> stream;
    std::atomic<uint32_t> uCallId{0};
    std::atomic<uint32_t> eSourceType{0};

    VideoLayerConfig TopLayer() const;
};

/// Counts what a source channel encodes, and tells its sink and the call's statistics entity.
///
/// Any thread may call it. m_progress has the one lock; Report and everything that it touches besides belong to the
/// worker, whose alarm must call it.
class CSourceFeedback {
public:
    using Sink = IDaxVideoSourceChannelNotifySink;

    CSourceFeedback(uint32_t uChannelId, const SourceSettings& settings, CWorker& worker)
        : m_uChannelId(uChannelId), m_settings(settings), m_worker(worker) {}
    ~CSourceFeedback() { ReleaseEntity(); }

    CYqSinkSlot<Sink*> sink;

    /// Nothing is reported from here until the next picture, and then everything anew.
    void OnStopped();
    void OnEncoded(const h264::EncodedPicture& picture, float fFrameRate, bool bSent);
    void OnKeyFrameRequested();
    void OnLimitsChanged();
    void OnPerformanceStatus(uint32_t uStatus);

    KroVideoCommonMetrics Totals() const { return m_progress.Lock()->totals; }
    uint32_t KeyFramesSent() const { return m_progress.Lock()->uKeyFramesSent; }

    void Report();

private:
    struct Progress {
        /// Of the last picture; 0 before the first and when stopped.
        uint32_t uWidth = 0;
        uint32_t uHeight = 0;
        uint32_t uFrameRate = 0;
        /// What the next report must tell.
        bool bSizeChanged = false;
        bool bRateChanged = false;
        bool bLimitsChanged = false;
        bool bKeyFramesChanged = false;
        uint32_t uKeyFramesRequested = 0;
        uint32_t uKeyFramesPending = 0;
        uint32_t uKeyFramesSent = 0;
        /// Since the last periodic report.
        uint32_t uStillPictures = 0;
        uint32_t uMovingPictures = 0;
        int64_t iNextPeriodMs = 0;
        /// Since the first picture after the start.
        int64_t iFirstMs = 0;
        uint64_t uBits = 0;
        CRateMeter bitRate;
        CRateMeter frameRate;
        KroVideoCommonMetrics totals{};
    };

    /// Calls the sink unless a handler has stopped the channel meanwhile.
    template <typename F>
    void Tell(F&& call);
    void ReportFormat(const Progress& progress);
    void ReportLimits(const Progress& progress);
    void ReportRates(const Progress& progress, int64_t iNowMs);
    void ReportContent(const Progress& progress, int64_t iNowMs);
    void ReportToEntity(const Progress& progress, int64_t iNowMs);
    void ReleaseEntity();

    const uint32_t m_uChannelId;
    const SourceSettings& m_settings;
    CWorker& m_worker;
    CYqGuarded<Progress> m_progress;
    kroStore::IZindleEntity* m_pEntity = nullptr;
    KroMediaType m_eEntityKind = KroMediaType_MainVideo;
};

}  // namespace tolan
