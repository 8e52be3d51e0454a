#pragma once

#include "backends/video/Sample.h"
#include "backends/video/SourceFeedback.h"
#include "platform/rtp/RTPChannel.h"
#include "platform/util/YqMutex.h"

namespace tolan {

/// Encodes and sends on the thread that delivers the picture, so no picture waits or is dropped.
///
/// Any thread may call it. Only DeliverImage takes m_encodeMutex, which guards the encoder and keeps frames in order
/// while they are sent; whatever a transport or a renderer may call meanwhile uses members that lock for themselves.
class CSourceChannel final : public CVxObject<Offers<IDaxVideoDeliverer, IDaxVideoRenderOutput>, IDaxVideoSourceChannel,
                                              IDaxVideoRenderOutput> {
public:
    CSourceChannel(uint32_t uId, uint32_t eSourceType, IDaxVideoSampleAllocator* pAllocator);

    /// Stops for good and lets go of everything that it was given.
    void Close();

    KroResult DeliverImage(IDaxVideoSample* pSample) override;
    KroResult AddRender(IDaxVideoDeliverer* pRender) override;
    KroResult RemoveRender(IDaxVideoDeliverer* pRender) override;
    KroResult GetMetrics(uint32_t eType, void* pBuffer, uint32_t uSize) override;
    uint32_t GetChannelId() override { return m_uId; }
    KroResult StartSend() override;
    KroResult StopSend() override;
    KroResult SetNotifySink(IDaxVideoSourceChannelNotifySink* pSink) override;
    KroResult ForceKeyFrame(bool bInstant, uint32_t uResolutionIndex, uint32_t uTimestamp, int32_t iReason) override;
    KroResult SetConfigParams(const EncoderConfig* pConfig) override;
    KroResult GetConfigParams(EncoderConfig* pConfig) override;
    KroResult SetParams(uint32_t eParam, uint32_t uValue, void* pData, uint32_t uSize) override;
    KroResult GetParams(uint32_t eParam, uint32_t& uValue, void* pData, uint32_t uSize) override;
    KroResult UpdateUpLinkStat(const UpLinkStat* pStat, uint32_t uReserved) override;
    KroResult UpdateStreamInfo(const StreamInfo* pInfo) override;
    KroResult UpdateSendingFilterInfo(uint32_t eType, uint32_t uTotalLength, const void* pInfo,
                                      uint32_t uInfoLength) override;
    KroResult UpdateSendingBufferStatus(uint32_t uUsedSize, uint32_t uFrames, uint32_t uTotalSize,
                                        uint32_t uDid) override;
    KroResult SetCaptureCameraCapability(uint32_t uCount, const KroVideoCapability* pList) override;
    KroResult GetCaptureCapability(uint32_t uCount, const KroVideoCapability* pList,
                                   KroVideoCapability* pChoice) override;
    KroResult SetRTPChannel(nasp::IRTPChannel* pChannel) override;
    KroResult SetCallId(uint32_t uCallId) override;
    KroResult InitKroConfig(uint32_t uCallId, uint32_t eSessionType, uint32_t eDirection) override;

    bool Raise(const daxControl::Raise<IDaxVideoSourceChannelNotifySink>& raise);
    daxControl::StageState Inspect() const;

private:
    void OnReferenceDestory() override { m_worker.Retire(this); }
    KroResult EncodeAndSend(IDaxVideoSample& sample);
    bool IsKeyFrameDue();
    void HandToRenderers(const h264::EncodedPicture& picture, VideoFormat description);
    KroResult Subscribe(void* pData, uint32_t uSize);

    const uint32_t m_uId;
    const CSampleSource m_samples;
    SourceSettings m_settings;
    CGate m_gate;
    std::atomic<bool> m_bClosed{false};
    std::atomic<bool> m_bKeyFrameWanted{true};
    CYqGuarded<RefPtr<nasp::IRTPChannel>> m_pRtpChannel;
    CYqSinkList<RefPtr<IDaxVideoTransport>> m_renderers;

    CYqMutexThreadRecursive m_encodeMutex;
    bool m_bEncoding = false;
    h264::CEncoder m_encoder;
    uint32_t m_uSinceKeyFrame = 0;

    CWorker m_worker{"dax-source", [this] { m_feedback.Report(); }};
    CSourceFeedback m_feedback{m_uId, m_settings, m_worker};
    CListed<CSourceChannel> m_listed{this};
};

}  // namespace tolan
