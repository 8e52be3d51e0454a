#pragma once

#include "kro/KroExternalMedia.h"
#include "track/KroHostPicture.h"
#include "video_encode/KroEncodingVideoTrack.h"
#include "video_send/KroPortraitAttachment.h"

namespace kro {

/// The track that sends what the host feeds it.
///
/// One host thread at a time controls it, while any number feed it: a frame takes its own references on the RTP
/// channel, the source channel and the processing stage, and is delivered with no lock of the track held but that of
/// the windows. The configuration store's thread changes the processing format. Members are atomic or have a leaf lock.
class CKroLocalVideoExternalTrack final
    : public CKroObject<Offers<IKroLocalVideoExternalTrack, IKroMediaEventNotifier, IKroRTPPackObject>,
                        WithObservers<CKroEncodingVideoTrack<IKroLocalVideoExternalTrack>, IKroLocalVideoTrackObserver,
                                      IKroVideoRenderObserver, IKroMediaCaptureObserver>,
                        IKroExternalInputter, tolan::IDaxVideoProcessingNotifySink> {
public:
    CKroLocalVideoExternalTrack();
    ~CKroLocalVideoExternalTrack() override;

    KroResult Init(uint32_t eType);

    KroResult Start(bool) override;
    KroResult Stop() override;
    KroResult Uninit() override;
    KroResult InitKroConfig(uint32_t uCallId, KroSessionType eSessionType, int32_t iDirection) override;
    KroResult SetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) override;
    KroResult GetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) override;

    KroResult GetStatistics(KroVideoStatistics* pStatistics, bool) override;
    KroResult AddEffect(IKroVideoEffect* pEffect) override;
    KroResult RemoveEffect(IKroVideoEffect* pEffect) override;
    KroResult CreateZindleEntity() override;

    KroResult GetExternalInputter(IKroExternalInputter** ppInputter) override;
    KroResult ApplyFourByThreeLayers() override;
    KroResult SetResolutionInfo(const KroVideoResolutionInfo* pInfo) override;

    KroResult InputMediaData(uint32_t uTimestamp, KroMediaFormatType eFormatType, const void* pFormat,
                             const uint8_t* pData, uint32_t uLength) override;
    KroResult InputMediaData(IKroMediaPackage* pPackage) override;

    KroResult OnProcessingOutputChanged(const KroProcessingOutputInfo*) override { return KRO_S_OK; }
    KroResult DisableDenoise(bool) override { return KRO_E_NOTIMPL; }
    KroResult OnNotifyProcessingValue(uint32_t) override { return KRO_E_NOTIMPL; }

private:
    KroVideoSourceType GetSourceType() const override { return m_eSourceType; }

    // Windows get their pictures from InputMediaData, and other renderers get none.
    KroResult appendVideoRender(tolan::IDaxVideoDeliverer*) override { return KRO_S_OK; }
    KroResult removeVideoRender(tolan::IDaxVideoDeliverer*) override { return KRO_S_OK; }
    KroResult appendExternalRender(tolan::IDaxVideoDeliverer*, KroRenderKind) override { return KRO_E_NOTIMPL; }
    KroResult removeExternalRender(tolan::IDaxVideoDeliverer*, KroRenderKind) override { return KRO_E_NOTIMPL; }

    KroResult InitProcessing();
    void ConfigureProcessing(const tolan::VideoFormat& input, KroVideoRawType eOutputType);
    void VIDEO_CONFIG_Enable3DCaptureMode(const kroStore::KroConfigEvent& event);
    KroResult InputPicture(const HostPicture& picture);

    std::atomic<KroVideoSourceType> m_eSourceType{Kro_SourceType_Unspecified};
    std::atomic<bool> m_bHasInputter{false};
    std::atomic<bool> m_bIsActiveLocalVideoExternalTrack{true};
    /// The pictures hold the views of both eyes, side by side.
    std::atomic<bool> m_bEnable3DCapture{false};
    /// That of the last picture taken.
    CYqGuarded<tolan::VideoFormat> m_stInputFormat;
    CKroPortraitAttachment m_portrait{nullptr};
};

}  // namespace kro
