#pragma once

#include "core/KroCodecTables.h"
#include "kro/KroRemoteVideoTrack.h"
#include "platform/video/DaxEngine.h"
#include "sync/KroSyncMembership.h"
#include "track/KroVideoTrackImp.h"

namespace kro {

/// Wires an RTP channel, the host's renders and observers and a sync box to one listen channel of the video engine,
/// which does all the work: the track sees no packet and no picture.
///
/// The host's control calls come from one thread at a time; statistics, options and the sync box may come beside them.
/// The notifications and GetPlayDecision run on the listen channel's thread. The channel's pointer has a leaf lock, and
/// every caller works on a reference of its own, so deleting the channel waits for its callbacks with no lock held.
class CKroRemoteVideoTrack
    : public CKroObject<Offers<IKroRemoteVideoTrack, IKroMediaEventNotifier, IKroMediaSyncObject, IKroRTPPackObject>,
                        WithObservers<CKroVideoTrack<IKroRemoteVideoTrack>, IKroVideoRenderObserver,
                                      IKroRemoteVideoTrackObserver, IKroOcrOutputTrackObserver>,
                        tolan::IDaxVideoListenChannelNotifySink, tolan::IAVSyncListenController, IKroMediaSyncObject> {
public:
    explicit CKroRemoteVideoTrack(bool bScreenShare = false);
    ~CKroRemoteVideoTrack() override;

    /// With `eType` 0 the listen channel is asked for a thread of its own.
    KroResult Init(uint32_t eType, uint32_t uCallId);

    /// A null out-pointer is refused with KRO_E_INVALIDARG, whatever the id.
    KroResult QueryInterface(const _tagUUID& iid, void** ppInterface) override;

    KroResult SetCodec(IKroMediaCodec* pCodec) override;
    KroResult GetCodec(IKroMediaCodec** ppCodec) override;
    KroResult SendEvent(KroTrackEvent eEvent, void* pValue, uint32_t uSize) override;
    KroResult SetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) override;
    KroResult GetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) override;
    KroResult Start(bool) override;
    KroResult Stop() override;
    KroResult Uninit() override;
    KroResult InitKroConfig(uint32_t uCallId, KroSessionType eSessionType, int32_t iDirection) override;
    KroResult GetStatistics(KroVideoStatistics* pStatistics, bool bFlag) override;
    KroResult SetRTPChannel(nasp::IRTPChannel* pChannel) override;

    KroResult GetSyncObjectType(uint32_t* pPriority) override;
    KroResult SetSyncSource(bool bSyncSource) override;
    KroResult SetSyncController(IKroMediaSyncController* pController) override;
    uint32_t GetPlayDecision(uint32_t, uint32_t, uint32_t, uint32_t uTimestamp) override;

    KroResult OnKeyFrameLost(uint32_t dwTimestamp, uint32_t uiSSRC, bool bFir, bool* pMsync) override;
    KroResult OnRenderBlocked(uint32_t dwSrcID, bool bBlocked, uint32_t uiCSI) override;
    KroResult OnRenderIndication(uint32_t dwSrcID) override;
    KroResult OnListenParameterChanged(uint32_t, uint32_t eType, uint32_t uValue) override;
    KroResult OnKeyFrameLostTimeout() override;
    KroResult OnOcrOutput(uint32_t, uint32_t, uint32_t, const char*) override { return KRO_E_NOTIMPL; }
    KroResult OnVideoListenChannelError(KroResult, uint32_t) override { return KRO_E_NOTIMPL; }
    KroResult OnVideoOverlapShareFramePos(uint32_t uLeft, uint32_t uTop, uint32_t uWidth, uint32_t uHeight,
                                          uint32_t uFrameWidth, uint32_t uFrameHeight, uint32_t uFlags,
                                          uint64_t uTimestamp) override;
    KroResult OnDetectFlickering(bool bFlickering) override;

protected:
    using ListenChannelPtr = RefPtr<tolan::IDaxVideoListenChannel>;

    /// Null before Init, after Uninit and after a failed SetCodec.
    ListenChannelPtr ListenChannel() const { return m_pVideoListenChannel.Load(); }
    /// Logs that there is none, and answers KRO_E_INVALIDPOINTER.
    KroResult NoListenChannel(const char* pOperation) const { return NullPointer(pOperation, "m_pVideoListenChannel"); }
    /// Replaces the codec object and leaves the channel alone. A failure is the track's.
    KroResult HoldNewCodec(const char* pOperation, const CodecDescriptor& descriptor);
    const char* Tag() const { return m_bScreenShare ? "[ScreenShare]" : "[Video]"; }

private:
    class OptionCall;

    KroResult UpdateIdentityToInstances() override;
    KroResult appendVideoRender(tolan::IDaxVideoDeliverer* pRender) override;
    KroResult removeVideoRender(tolan::IDaxVideoDeliverer* pRender) override;
    KroResult OnRenderNotify(uint32_t uLeft, uint32_t uTop, uint32_t uWidth, uint32_t uHeight,
                             IKroExternalRenderer* pRenderer) override;
    KroResult ConfigVideoRenderMinInterval(tolan::IDaxVideoDeliverer* pRender, uint32_t uInterval) override;
    KroResult appendExternalRender(tolan::IDaxVideoDeliverer* pRender, KroRenderKind eKind) override;
    KroResult removeExternalRender(tolan::IDaxVideoDeliverer* pRender, KroRenderKind eKind) override;
    KroResult SetEncodedRender(tolan::IDaxVideoDeliverer* pRender, KroRenderKind eKind, bool bAttach);

    KroResult CreateEngine();
    KroResult CreateChannel(KroCodecType eCodecType, uint32_t eType);
    void DeleteChannel();
    KroResult EnterErrorState(KroResult result);
    /// Logs a result other than KRO_S_OK as "operation, call return code", and passes it on.
    KroResult Checked(const char* pOperation, const char* pCall, KroResult result) const;

    /// Calls notify(IKroRemoteVideoTrackObserver&) for each observer.
    template <typename F>
    KroResult Notify(const char* pOperation, F notify);

    const bool m_bScreenShare;
    uint32_t m_eType = 0;
    RefPtr<tolan::IDaxEngine> m_pEngine;
    CYqGuarded<ListenChannelPtr> m_pVideoListenChannel;
    CKroSyncMembership m_sync;

    /// The flags are the host's own bytes.
    std::atomic<uint8_t> m_bEnableDecoderMosaic{1};
    std::atomic<uint8_t> m_bEnableSuperResolution{0};
    std::atomic<uint8_t> m_bEnableExternalDecoder{0};
    std::atomic<uint8_t> m_bEnableFlickerDetection{0};
    std::atomic<uint32_t> m_uHWDecoderSupports{0};
};

}  // namespace kro
