/*
 * Receives the video of one channel from an RTP channel and passes it on to the renders that were
 * added. Media data comes in through OnRecvMediaData, and Work, which m_worker runs, takes it
 * further. Control calls may arrive on other threads meanwhile, so they meet Work only through
 * members that lock or are atomic. Tests reach live channels through CListed, which calls Raise
 * and Inspect.
 */
#pragma once

#include "backends/video/Receiver.h"
#include "backends/video/Worker.h"
#include "platform/rtp/RTPChannel.h"

namespace tolan {

/// The network's thread only copies frames into a queue; the channel's own thread makes every callback.
///
/// Any thread may call it. m_receiver belongs to the worker; every other member locks for itself or is atomic.
class CListenChannel final : public CVxObject<Offers<IDaxVideoRenderOutput>, IDaxVideoListenChannel,
                                              IDaxRenderNotifySink, nasp::IMediaDataRecvSink> {
public:
    CListenChannel(uint32_t uId, KroVideoRawType eOutputType, uint32_t eCodec, IDaxVideoSampleAllocator* pAllocator);

    /// Stops for good and lets go of everything that it was given.
    void Close();

    KroResult AddRender(IDaxVideoDeliverer* pRender) override;
    KroResult RemoveRender(IDaxVideoDeliverer* pRender) override;
    KroResult GetMetrics(uint32_t eType, void* pBuffer, uint32_t uSize) override;
    uint32_t GetChannelId() override { return m_state.uId; }
    KroResult Start() override;
    KroResult Stop() override;
    KroResult SetNotifySink(IDaxVideoListenChannelNotifySink* pSink) override;
    KroResult SetSyncListenController(IAVSyncListenController* pController, uint32_t uReserved) override;
    KroResult SetRTPChannel(nasp::IRTPChannel* pChannel) override;
    KroResult SetRenderMinInterval(IDaxVideoDeliverer* pRender, uint32_t uIntervalMs) override;
    KroResult SetExternalRender(IDaxVideoTransport* pTransport, bool bAdd) override;
    KroResult SetOption(uint32_t eOption, const void* pValue) override;
    KroResult SetParams(uint32_t eParam, uint32_t uValue, void* pData, uint32_t uSize) override;
    KroResult GetParams(uint32_t eParam, uint32_t& uValue, void* pData, uint32_t uSize) override;
    KroResult GetStatistics(uint32_t eType, void* pValue, uint32_t uSize) override;
    KroResult EnableSmoothPlay(uint8_t bEnable) override;
    KroResult SendEvent(uint8_t bEnable) override;
    KroResult SendEvent(IDaxVideoSample* pSample, uint32_t uFlags) override;
    KroResult SetCallId(uint32_t uCallId) override;
    KroResult InitKroConfig(uint32_t uCallId, uint32_t eSessionType, uint32_t eDirection) override;

    KroResult OnRenderNotify(uint32_t uLeft, uint32_t uTop, uint32_t uWidth, uint32_t uHeight,
                             const void* pRenderer) override;

    KroResult OnRecvMediaData(nasp::RTPMediaData* pData, void* pReserved,
                              const nasp::RecvAudioExtraInfo* pExtra) override;
    // Both out-parameters stay unwritten, so a caller must look at the result before using them.
    KroResult GetPlayingSSRCAndSeq(uint32_t*, uint16_t*) override { return KRO_E_NOTIMPL; }
    KroResult GetPlayingSSRCAndFlag(uint32_t*, uint8_t*) override { return KRO_E_NOTIMPL; }

    // CListed::RaiseOnAll counts the channels for which this gives true, so the result must say
    // whether there was a sink to call.
    bool Raise(const daxControl::Raise<IDaxVideoListenChannelNotifySink>& raise);
    daxControl::StageState Inspect() const;
    void ForceStatistics(const ListenChannelStatistics& statistics) { m_forcedStatistics.Store(statistics); }

private:
    void OnReferenceDestory() override { m_worker.Retire(this); }
    void Halt();
    void Connect(nasp::IRTPChannel* pChannel);
    void WakeUp();
    void Work();
    KroVideoCacheMetrics Depth() const;
    ListenChannelStatistics Statistics() const;

    ListenState m_state;
    std::atomic<bool> m_bClosed{false};
    std::atomic<bool> m_bKeyFrameWanted{false};
    std::atomic<uint32_t> m_uCallId{0};
    // Copying or replacing a RefPtr touches both the pointer and a reference count, which no
    // single atomic covers, so this one needs a lock.
    CYqGuarded<RefPtr<nasp::IRTPChannel>> m_pRtpChannel;
    std::atomic<IAVSyncListenController*> m_pController{nullptr};
    CYqGuarded<std::optional<ListenChannelStatistics>> m_forcedStatistics;
    std::optional<CReceiver> m_receiver;
    // Built after the members above and destroyed before them, so what the lambda reaches through
    // this outlives m_worker.
    CWorker m_worker{"dax-listen", [this] { Work(); }};
    // Listed once the other members are built and unlisted before any of them goes, so
    // CListed::All cannot meet a channel that lacks one. The constructor's body still runs after
    // the listing.
    CListed<CListenChannel> m_listed{this};
};

}  // namespace tolan
