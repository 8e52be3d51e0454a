#include <algorithm>

#include "screen/KroLocalScreenShareTrack.h"

namespace kro {
namespace {

void SumUpLayers(KroVideoStatistics& video, bool bVideoContent) {
    if (video.uLayerCount == 0 || video.uLayerCount > kKroMaxStatisticsLayers) {
        return;
    }
    const KroVideoLayerStatistics& top = video.layers[video.uLayerCount - 1];
    video.uWidth = top.uWidth;
    video.uHeight = top.uHeight;
    video.fFrameRate = top.fFrameRate;
    video.fBitRate = top.fBitRate;
    video.uEncodeValue = top.uEncodeValue;
    video.bVideoContent = bVideoContent;
}

}  // namespace

KroResult CKroLocalScreenShareTrackNew::CreateZindleEntity() {
    constexpr char kMethod[] = "CKroLocalScreenShareTrackNew::CreateZindleEntity";
    return AcquireStatisticsEntity(KroMediaType_ContentVideo, {kMethod, kMethod, "CKroLocalScreenShareTrackNew::Init"});
}

KroResult CKroLocalScreenShareTrackNew::GetStatistics(KroScreenShareStatistics* pStatistics) {
    if (!m_zindleEntity.Get()) {
        return KRO_E_FAIL;
    }
    const KroResult result = ReadEntityStatistics(pStatistics ? &pStatistics->video : nullptr);
    GetVideoslideMetrics(pStatistics);
    return result;
}

KroResult CKroLocalScreenShareTrackNew::GetVideoslideMetrics(KroScreenShareStatistics* pStatistics) {
    if (!pStatistics) {
        return KRO_E_INVALIDARG;
    }
    SumUpLayers(pStatistics->video, m_content.Type() == KroContentType_Video);
    KroScreenCaptureStatistics& capture = pStatistics->capture;
    if (_IsScreenCapture()) {
        TellEngine(&Engine::GetCaptureStatistics, &capture);
    } else {
        ReadCameraStatistics(capture);
    }
    ReadEncoderStatistics(capture);
    ReadContentStatistics(capture);
    return KRO_S_OK;
}

void CKroLocalScreenShareTrackNew::ReadCameraStatistics(KroScreenCaptureStatistics& statistics) {
    statistics.uDisplayWidth = statistics.uFrameWidth = static_cast<uint32_t>(m_nSourceWidth);
    statistics.uDisplayHeight = statistics.uFrameHeight = static_cast<uint32_t>(m_nSourceHeight);
    const auto count = m_cameraFrames.Lock();
    count->ClosePeriod();
    statistics.uFrameCount = count->uFrames;
    statistics.uFrameIntervalMs = count->uIntervalMs;
}

void CKroLocalScreenShareTrackNew::ReadEncoderStatistics(KroScreenCaptureStatistics& statistics) const {
    uint32_t uHardware = 0;
    if (const auto pChannel = SourceChannel()) {
        pChannel->GetParams(tolan::DAX_HARDWARE_ACCELERATOR, uHardware, nullptr, 0);
    }
    tolan::SourceChannelStatistics channel{};
    ReadBlock(tolan::DAX_SOURCE_CHANNEL_STATISTICS, channel);
    statistics.eScreenCodecMode = m_eScreenCodecMode;
    statistics.bHardwareEncoding = uHardware != 0;
    statistics.uKeyFramesSent = channel.uKeyFramesSent;
}

void CKroLocalScreenShareTrackNew::ReadContentStatistics(KroScreenCaptureStatistics& statistics) {
    const CKroContentTypeState::Delay delay = m_content.CommittedDelay();
    statistics.uContentDetectionDelayMs = delay.uDelayMs;
    statistics.uDetectedContentType = delay.uType;
    statistics.uDetectionMethod = delay.uMethod;

    SetKroConfig(KroSessionType_ScreenShare, "Metrics_trigger_videoslide", kroStore::KroConfigData(true));
    std::string figures = GetKroConfig(KroSessionType_ScreenShare, "Metrics_videoslide_content_detection").ToString();
    if (figures.size() != sizeof(statistics.contentDetection)) {
        figures.assign(sizeof(statistics.contentDetection), '\0');
    }
    std::ranges::copy(figures, statistics.contentDetection);
}

}  // namespace kro
