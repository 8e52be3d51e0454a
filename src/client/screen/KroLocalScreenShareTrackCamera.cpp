// A camera in place of the screen. Its pictures go straight to the processing stage.
#include "camera/KroCameraLookup.h"
#include "camera/KroCaptureFormats.h"
#include "screen/KroLocalScreenShareTrack.h"

namespace kro {

KroResult CKroLocalScreenShareTrackNew::_SetCameraCaptureDevice(const std::string& strUniqueId) {
    if (!strUniqueId.empty() && strUniqueId == m_camera.Lock()->strUniqueId) {
        return KRO_S_OK;
    }
    const auto pDevice = SearchDaxCamera(strUniqueId, "CKroLocalScreenShareTrackNew::searchForDaxCaptureDevice", this);
    m_camera.Store({pDevice ? strUniqueId : std::string(), pDevice});
    if (!pDevice) {
        KRO_ERROR_THIS("CKroLocalScreenShareTrackNew::_SetCameraCaptureDevice fail find device " << strUniqueId);
    }
    return pDevice ? KRO_S_OK : KRO_S_FALSE;
}

KroResult CKroLocalScreenShareTrackNew::_InitCameraCapturer() {
    if (m_pVideoCapEngine.Load()) {
        return KRO_S_OK;
    }
    constexpr TrackOperation kOperation = Own("_InitCameraCapturer");
    KroResult result = CreateProcessor(kOperation, tolan::ProcessingKind_Camera);
    if (result == KRO_S_OK) {
        result = OpenCamera(kOperation, NominalFormat(KroNV12));
    }
    if (result != KRO_S_OK) {
        ReleasePipeline();
    }
    return result;
}

KroResult CKroLocalScreenShareTrackNew::OpenCamera(const TrackOperation& operation, const tolan::VideoFormat& format) {
    RefPtr<tolan::IDaxVideoCapEngine> pCamera;
    KroResult result = Checked(
        operation, "tolan::TolanDaxCreateVideoCapEngine(m_pCapDevice, &format, NULL, &m_pVideoCapEngine)",
        tolan::TolanDaxCreateVideoCapEngine(m_camera.Load().pDevice.Get(), &format, nullptr, pCamera.Receive()));
    if (result != KRO_S_OK || !pCamera) {
        return FailTrack(result != KRO_S_OK ? result : Missing(operation, "m_pVideoCapEngine"));
    }
    m_pVideoCapEngine.Store(pCamera);
    pCamera->SetSink(this);
    ConfigureProcessor(CropperConfig(format));
    const auto pProcessor = m_pVideoProcessor.Load();
    pCamera->AddRender(pProcessor.Get());
    AddToOutput(pProcessor.Get(), SourceChannel().Get());

    m_cameraFrames.Lock()->SetRate(static_cast<uint32_t>(format.fFrameRate));
    pCamera->SetOption(tolan::DAX_CAPENGINE_OPTION_FRAME_RATE, &format.fFrameRate, sizeof(format.fFrameRate));
    result = pCamera->Start(false);
    return result == KRO_S_FALSE || IsSoftStartResult(result) ? KRO_S_OK : result;
}

void CKroLocalScreenShareTrackNew::StopCamera() {
    const auto pCamera = m_pVideoCapEngine.Load();
    if (const KroResult result = pCamera ? pCamera->Stop() : KRO_S_OK; result != KRO_S_OK) {
        KRO_WARNING_THIS("CKroLocalScreenShareTrackNew::_FinitCameraCapturer, video capture engine stop return error - "
                         << result);
    }
}

void CKroLocalScreenShareTrackNew::_FinitCameraCapturer() {
    // Without an open camera the processing stage is the screen's.
    if (m_pVideoCapEngine.Load()) {
        ReleasePipeline();
    }
    m_camera.Store({});
}

KroResult CKroLocalScreenShareTrackNew::OnStarted(tolan::IDaxVideoCapDevice*, KroResult lResult) {
    if (lResult == KRO_S_OK) {
        m_cameraFrames.Lock()->Start();
    }
    return KRO_S_OK;
}

KroResult CKroLocalScreenShareTrackNew::OnCaptureResolutionChanged(uint32_t uWidth, uint32_t uHeight) {
    OnSourceSize(uWidth, uHeight);
    return KRO_S_OK;
}

KroResult CKroLocalScreenShareTrackNew::OnCaptureFPSChanged(uint32_t uFPS) {
    const auto count = m_cameraFrames.Lock();
    count->ClosePeriod();
    count->SetRate(uFPS);
    return KRO_S_OK;
}

}  // namespace kro
