#include "backends/video/SourceFeedback.h"

#include <algorithm>
#include <cmath>

#include "kro/KroVideoStatistics.h"

namespace tolan {
namespace {

constexpr int64_t kPeriodMs = 1000;
constexpr float kMaxFrameRate = 1000;
constexpr uint32_t kDetectionByComparison = 0;

template <typename T>
uint32_t Saturate(T value) {
    return value < static_cast<T>(UINT32_MAX) ? static_cast<uint32_t>(value) : UINT32_MAX;
}

}  // namespace

VideoLayerConfig SourceSettings::TopLayer() const {
    const auto encoder = config.Lock();
    return encoder->layers[encoder->uLayerCount - 1];
}

void CSourceFeedback::OnStopped() {
    const auto progress = m_progress.Lock();
    progress->uWidth = progress->uHeight = progress->uFrameRate = 0;
}

void CSourceFeedback::OnEncoded(const h264::EncodedPicture& picture, float fFrameRate, bool bSent) {
    const int64_t iNowMs = YqNowMs();
    const auto uFrameRate = static_cast<uint32_t>(std::lround(std::clamp(fFrameRate, 1.0F, kMaxFrameRate)));
    const auto progress = m_progress.Lock();
    if (progress->uWidth == 0) {
        progress->iFirstMs = progress->iNextPeriodMs = iNowMs;
        progress->uBits = 0;
        progress->bitRate = progress->frameRate = {};
    }
    if (progress->uWidth != picture.uWidth || progress->uHeight != picture.uHeight) {
        progress->uWidth = picture.uWidth;
        progress->uHeight = picture.uHeight;
        progress->bSizeChanged = progress->bLimitsChanged = true;
    } else {
        ++(picture.uChangedMacroblocks != 0 ? progress->uMovingPictures : progress->uStillPictures);
    }
    progress->bRateChanged |= std::exchange(progress->uFrameRate, uFrameRate) != uFrameRate;
    if (picture.bKeyFrame && bSent) {
        ++progress->uKeyFramesSent;
        progress->uKeyFramesPending = 0;
        progress->bKeyFramesChanged = true;
    }
    ++progress->totals.uFrames;
    progress->totals.uFramesDropped += bSent ? 0 : 1;
    progress->totals.uBytes += picture.stream.size();
    progress->uBits += picture.stream.size() * 8;
    progress->bitRate.Add(picture.stream.size() * 8, iNowMs);
    progress->frameRate.Add(1, iNowMs);
    if (progress->bSizeChanged || progress->bRateChanged || progress->bKeyFramesChanged) {
        m_worker.WakeAt(iNowMs);
    }
}

void CSourceFeedback::OnKeyFrameRequested() {
    const auto progress = m_progress.Lock();
    ++progress->uKeyFramesRequested;
    ++progress->uKeyFramesPending;
    progress->bKeyFramesChanged = true;
}

void CSourceFeedback::OnLimitsChanged() {
    const auto progress = m_progress.Lock();
    progress->bLimitsChanged = true;
    if (progress->uWidth != 0) {
        m_worker.WakeAt(YqNowMs());
    }
}

void CSourceFeedback::OnPerformanceStatus(uint32_t uStatus) {
    m_worker.Post([this, uStatus] {
        sink.Call([&](Sink& target) { target.OnNewShareDpcStatus(uStatus, static_cast<uint64_t>(YqNowMs())); });
    });
}

template <typename F>
void CSourceFeedback::Tell(F&& call) {
    if (m_progress.Lock()->uWidth != 0) {
        sink.Call(call);
    }
}

void CSourceFeedback::Report() {
    const int64_t iNowMs = YqNowMs();
    Progress due;
    {
        const auto progress = m_progress.Lock();
        if (progress->uWidth == 0) {
            return;
        }
        due = *progress;
        progress->bSizeChanged = progress->bRateChanged = progress->bLimitsChanged = progress->bKeyFramesChanged =
            false;
        if (iNowMs >= due.iNextPeriodMs) {
            progress->iNextPeriodMs = iNowMs + kPeriodMs;
            progress->uStillPictures = progress->uMovingPictures = 0;
        }
        m_worker.WakeAt(progress->iNextPeriodMs);
    }
    ReportToEntity(due, iNowMs);
    ReportFormat(due);
    if (due.bLimitsChanged) {
        ReportLimits(due);
    }
    if (due.bKeyFramesChanged) {
        Tell([&](Sink& target) {
            target.OnNotifyIDRInfo(due.uKeyFramesRequested, due.uKeyFramesSent, due.uKeyFramesPending);
        });
    }
    if (iNowMs >= due.iNextPeriodMs) {
        ReportRates(due, iNowMs);
        ReportContent(due, iNowMs);
    }
}

void CSourceFeedback::ReportFormat(const Progress& progress) {
    const auto tell = [this](SourceParameter eType, uintptr_t uValue) {
        Tell([&](Sink& target) { target.OnSourceParameterChanged(m_uChannelId, eType, uValue); });
    };
    if (progress.bSizeChanged) {
        tell(DAX_SOURCE_CHANNEL_ENCODED_PIC_SIZE, PackSize(progress.uWidth, progress.uHeight));
    }
    if (progress.bRateChanged) {
        tell(DAX_SOURCE_CHANNEL_ENCODED_FPS, progress.uFrameRate);
    }
    if (progress.bSizeChanged || progress.bRateChanged) {
        const EncodedParameters parameters{
            {}, 1, {}, {progress.uWidth}, {progress.uHeight}, {static_cast<float>(progress.uFrameRate)}};
        tell(DAX_SOURCE_CHANNEL_ENCODED_PARAMETER, reinterpret_cast<uintptr_t>(&parameters));
    }
}

void CSourceFeedback::ReportLimits(const Progress& progress) {
    const auto subscription = m_settings.params.Data<KroVideoMultiStreamSubscription>(DAX_SUBSCRIBE_MULTI_STREAM);
    const uint32_t uSubscribed =
        std::ranges::max(subscription.streams, {}, &KroVideoCapabilityRecord::MaxBitRate).MaxBitRate;
    const uint32_t uMax = m_settings.TopLayer().uMaxBitRate;
    const uint32_t uMin = std::min(uMax, m_settings.config.Lock()->layers[0].uMaxBitRate);
    Tell([&](Sink& target) { target.OnNotifySourceBitrateInfo(uMin, uMax, uSubscribed); });

    EncodedStreamInfo stream = m_settings.stream.Load();
    stream.uMaxBandwidth = stream.uMaxBandwidth != 0 ? stream.uMaxBandwidth : uMax;
    stream.uMinBandwidth = std::min(uMin, stream.uMaxBandwidth);
    stream.uWidth = progress.uWidth;
    stream.uHeight = progress.uHeight;
    Tell([&](Sink& target) { target.OnNotifyStreamBandwidthChanged(1, &stream); });
}

void CSourceFeedback::ReportRates(const Progress& progress, int64_t iNowMs) {
    const uint64_t uAverage =
        progress.uBits * 1000 / static_cast<uint64_t>(std::max(kPeriodMs, iNowMs - progress.iFirstMs));
    Tell([&](Sink& target) {
        target.OnNotifyVideoEncoderBitrateInfo(Saturate(progress.bitRate.PerSecond(iNowMs)), Saturate(uAverage));
    });
}

void CSourceFeedback::ReportContent(const Progress& progress, int64_t iNowMs) {
    const bool bAfterFirstPeriod = iNowMs - progress.iFirstMs >= kPeriodMs;
    if (m_settings.params.Value(DAX_VIDEO_CONTENT_DETECT) == 0 || !bAfterFirstPeriod) {
        return;
    }
    const int32_t eType =
        progress.uMovingPictures > progress.uStillPictures ? DetectedContent_Video : DetectedContent_Text;
    Tell([&](Sink& target) {
        target.OnNotifyVideoContentType(eType, static_cast<uint64_t>(iNowMs), kDetectionByComparison);
    });
    Tell([](Sink& target) { target.OnNotifyContentDetectionCommit(); });
}

void CSourceFeedback::ReportToEntity(const Progress& progress, int64_t iNowMs) {
    const uint32_t uCallId = m_settings.uCallId;
    const uint32_t eSourceType = m_settings.eSourceType;
    if (!m_pEntity || m_pEntity->GetCallId() != uCallId) {
        ReleaseEntity();
        const bool bShare = eSourceType == Kro_SourceType_ScreenShare || eSourceType == Kro_SourceType_ShareOverVideo;
        m_eEntityKind = bShare ? KroMediaType_ContentVideo : KroMediaType_MainVideo;
        if (KroFailed(kroStore::createZindleEntity(m_eEntityKind, uCallId, &m_pEntity))) {
            return;
        }
    }
    KroVideoStatistics statistics{};
    statistics.uLayerCount = 1;
    KroVideoLayerStatistics& layer = statistics.layers[0];
    layer.uWidth = progress.uWidth;
    layer.uHeight = progress.uHeight;
    layer.uEncodeValue = progress.totals.uFrames;
    layer.fBitRate = progress.bitRate.PerSecond(iNowMs);
    layer.fFrameRate = progress.frameRate.PerSecond(iNowMs);
    m_pEntity->ReportVideoStatistics(statistics);
}

void CSourceFeedback::ReleaseEntity() {
    if (kroStore::IZindleEntity* pEntity = std::exchange(m_pEntity, nullptr)) {
        kroStore::releaseZindleEntity(m_eEntityKind, pEntity->GetCallId(), pEntity);
    }
}

}  // namespace tolan
