// The capture engine, the processing stage, and the way of a picture from the one to the other.
#include <algorithm>

#include "kro/KroRTPTypes.h"
#include "screen/KroFrameCentring.h"
#include "screen/KroLocalScreenShareTrack.h"
#include "screen/KroScreenFactories.h"
#include "screen/KroScreenTrace.h"

namespace kro {
namespace {

constexpr int32_t kSmallestEncodedSide = 64;
constexpr uint32_t kToggleWithholdSourceResolution = 184;
constexpr tolan::VideoFormat kWideI420{KroI420, 16, 9};

}  // namespace

KroResult CKroLocalScreenShareTrackNew::_CreateScreenCapturer() {
    // A host that holds the old engine's inputter keeps it alive, so it must forget the track and its renderers.
    if (ScreenEngine()) {
        removeAllRenders();
    }
    if (const RefPtr<Engine> pOld = m_pScreenCapturer.Exchange(nullptr)) {
        pOld->RemoveObserver(this);
        pOld->Stop();
    }
    const RefPtr<Engine> pEngine = m_bExternalCapturer ? NewExternalScreenCaptureEngine(this)
                                                       : RefPtr<Engine>::Adopt(KroCreateScreenCaptureEngine(this));
    if (!pEngine) {
        KRO_SHARE_ERROR("CKroLocalScreenShareTrackNew::CreateScreenCapturer, create fail");
        return KRO_E_OUTOFMEMORY;
    }
    m_pScreenCapturer.Store(pEngine);
    if (const uint32_t uCallId = GetCallId(); uCallId != kroStore::kNoCall) {
        pEngine->InitKroConfig(uCallId, KroSessionType_ScreenShare, KroStreamDirection_Send);
    }
    pEngine->AddObserver(this);
    pEngine->SetCaptureFps(_ClampNormalShareFps(m_nFPS));
    pEngine->SetShareContentType(m_content.Type());
    if (m_eKroScreenCaptureMode != KroScreenCaptureMode_Default) {
        pEngine->SetCaptureMode(m_eKroScreenCaptureMode);
    }
    pEngine->EnableCheckDup(m_bEnableCheckDup);
    pEngine->EnableWindowBaseContent(m_bWindowBaseContent);
    pEngine->DisableSystemAnimation(m_bDisableSystemAnimation);
    pEngine->EnableExcludeMenuBar(m_bExcludeMenuBar);
    pEngine->EnableCatchMagAPIException(m_bCatchMagAPIException);
    pEngine->SetMagCapturerMaxExcludeWindowCount(m_nMagCapturerMaxExcludeWindowCount);
    ApplyMaxSharingVideoQuality();
    KRO_INFO_THIS(
        "CKroLocalScreenShareTrackNew::_CreateScreenCapturer m_bExternalCapturer=" << m_bExternalCapturer.load());
    return KRO_S_OK;
}

void CKroLocalScreenShareTrackNew::ApplyMaxSharingVideoQuality() {
    constexpr auto fits = [](FrameSize size) {
        return KroVideoSizeFits(static_cast<uint32_t>(size.iWidth), static_cast<uint32_t>(size.iHeight));
    };
    static_assert(std::ranges::all_of(kMaxCaptureSizes, fits), "every capture is a picture that the library sends");
    const FrameSize size = kMaxCaptureSizes[m_eMaxSharingVideoQuality];
    TellEngine(&Engine::SetCaptureMaxFrameSize, size.iWidth, size.iHeight);
}

void CKroLocalScreenShareTrackNew::_DestroyScreenCapturer() {
    if (const RefPtr<Engine> pEngine = m_pScreenCapturer.Exchange(nullptr)) {
        pEngine->Stop();
        pEngine->RemoveObserver(this);
        KRO_INFO_THIS("CKroLocalScreenShareTrackNew::_DestroyScreenCapturer");
    }
}

KroResult CKroLocalScreenShareTrackNew::_InitScreenCapturer() {
    const RefPtr<Engine> pEngine = m_pScreenCapturer.Load();
    if (!pEngine) {
        return KRO_E_INVALIDPOINTER;
    }
    if (const KroResult result = CreateProcessor(Own("_InitScreenCapturer"), tolan::ProcessingKind_Screen);
        result != KRO_S_OK) {
        return result;
    }
    ConfigureProcessor({NominalFormat(KroBGRA32Flip), kWideI420, tolan::ResizeMethod_Screen});
    SetProcessingOption(tolan::DAX_PROCESSING_OPTION_RGB_ENCODING, m_bEnableAV1RGBEncoding.load());
    AddToOutput(m_pVideoProcessor.Load().Get(), SourceChannel().Get());
    m_selection.Load().Replay(*pEngine);
    return KRO_S_OK;
}

void CKroLocalScreenShareTrackNew::_FinitScreenCapturer() {
    ReleasePipeline();
}

KroResult CKroLocalScreenShareTrackNew::CreateProcessor(const TrackOperation& operation, tolan::ProcessingKind eKind) {
    ReleasePipeline();
    RefPtr<tolan::IDaxVideoProcessing> pProcessor;
    const KroResult result =
        Checked(operation, "tolan::TolanDaxCreateVideoProcessing(videotype, 0, &m_pVideoProcessor,false)",
                tolan::TolanDaxCreateVideoProcessing(eKind, 0, pProcessor.Receive(), false));
    if (result != KRO_S_OK || !pProcessor) {
        return FailTrack(result != KRO_S_OK ? result : Missing(operation, "m_pVideoProcessor"));
    }
    pProcessor->SetNotifySink(this);
    m_pVideoProcessor.Store(pProcessor);
    return KRO_S_OK;
}

void CKroLocalScreenShareTrackNew::ConfigureProcessor(const tolan::ProcessingConfig& config) {
    m_pVideoProcessor.Load()->Configure(&config);
    SetProcessingOption(tolan::DAX_PROCESSING_OPTION_LANDSCAPE_FORCE, m_bLandscapeForce.load());
}

tolan::VideoFormat CKroLocalScreenShareTrackNew::NominalFormat(KroVideoRawType eType) const {
    return {eType, kNominalSize.iWidth, kNominalSize.iHeight, static_cast<float>(m_nFPS)};
}

void CKroLocalScreenShareTrackNew::ReleasePipeline() {
    StopCamera();
    std::unique_lock lock(m_videoProcessorMutex);
    const auto pProcessor = m_pVideoProcessor.Exchange(nullptr);
    RemoveFromOutput(pProcessor.Get(), SourceChannel().Get());
    lock.unlock();

    if (const auto pCamera = m_pVideoCapEngine.Load()) {
        pCamera->RemoveRender(pProcessor.Get());
        pCamera->SetSink(nullptr);
        m_pVideoCapEngine.Store(nullptr);
    }
}

KroResult CKroLocalScreenShareTrackNew::DeliverImage(tolan::IDaxVideoSample* pSample) {
    if (!pSample) {
        return NullArgument("CKroLocalScreenShareTrackNew::DeliverImage", "pSample");
    }
    if (!SourceChannel()) {
        return KRO_S_OK;
    }
    tolan::VideoFormat format{};
    if (pSample->GetVideoFormat(&format) == KRO_S_OK) {
        KRO_DETAIL_THIS("CKroLocalScreenShareTrackNew::DeliverImage CaptureSize>>CaptureDeliver w="
                        << format.iWidth << ",h=" << format.iHeight);
    }
    const RefPtr<tolan::IDaxVideoSample> pAdapted = AdaptFrame(*pSample, format);
    if (!GetFeatureToggle(kToggleWithholdSourceResolution).ToBool()) {
        SendSourceResolution(format, pAdapted.Get());
    }

    std::unique_lock lock(m_videoProcessorMutex);
    auto pProcessor = m_pVideoProcessor.Load();
    const bool bRefused = pProcessor && pProcessor->DeliverImage(pAdapted ? pAdapted.Get() : pSample) != KRO_S_OK;
    // Let go of the stage before the lock, so that one that ReleasePipeline takes away ends there and not later here.
    pProcessor.Reset();
    lock.unlock();

    m_sync.ReportTimestamp(format.uTimestamp);
    return bRefused ? KRO_E_FAIL : KRO_S_OK;
}

RefPtr<tolan::IDaxVideoSample> CKroLocalScreenShareTrackNew::AdaptFrame(tolan::IDaxVideoSample& sample,
                                                                        const tolan::VideoFormat& format) const {
    FrameSize size{std::max(format.iWidth, kSmallestEncodedSide), std::max(format.iHeight, kSmallestEncodedSide)};
    if (m_bLandscapeForce) {
        size = (m_bShareOverVideoPipeline ? m_encodeMaxSize : m_requiredCaptureSize).Load();
    }
    return CenterCapturedSample(sample, size.iWidth, size.iHeight, this);
}

void CKroLocalScreenShareTrackNew::SendSourceResolution(tolan::VideoFormat format, tolan::IDaxVideoSample* pAdapted) {
    if (pAdapted) {
        pAdapted->GetVideoFormat(&format);
    }
    const uint32_t uWidth = static_cast<uint16_t>(format.iWidth);
    const uint32_t uHeight = static_cast<uint16_t>(format.iHeight);
    const uint32_t uInfo = uWidth << 16 | uHeight;
    if (m_uSourceCapturerInfo.exchange(uInfo) != uInfo &&
        SendBlock(tolan::DAX_SOURCE_CAPTURER_SOURCE_INFO, uInfo) == KRO_S_OK) {
        _UpdateMaxFrameSizeFpsToCapture(false);
        KRO_INFO_THIS("CKroLocalScreenShareTrackNew::DAX_SOURCE_CAPTURER_SOURCE_INFO,width="
                      << format.iWidth << ",height=" << format.iHeight << ",Resolution=" << uWidth << "x" << uHeight
                      << ", pSampleCrop=" << pAdapted);
    }
}

KroResult CKroLocalScreenShareTrackNew::appendVideoRender(tolan::IDaxVideoDeliverer* pRender) {
    TellEngine(&Engine::AppendVideoDeliverer, pRender);
    return KRO_S_OK;
}

KroResult CKroLocalScreenShareTrackNew::removeVideoRender(tolan::IDaxVideoDeliverer* pRender) {
    TellEngine(&Engine::RemoveVideoDeliverer, pRender);
    return KRO_S_OK;
}

KroResult CKroLocalScreenShareTrackNew::ConfigVideoRenderMinInterval(tolan::IDaxVideoDeliverer* pRender,
                                                                     uint32_t uInterval) {
    KRO_INFO_THIS("CKroLocalScreenShareTrackNew::ConfigVideoRenderMinInterval render=" << pRender
                                                                                       << ",interval=" << uInterval);
    TellEngine(&Engine::ConfigVideoDeliverInterval, pRender, uInterval);
    if (const auto pOutput = Query<tolan::IDaxVideoRenderOutput>(m_pVideoProcessor.Load())) {
        pOutput->SetRenderInterval(pRender, uInterval);
    }
    return KRO_S_OK;
}

}  // namespace kro
