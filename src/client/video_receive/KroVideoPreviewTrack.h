#pragma once

#include "kro/KroVideoPreviewTrack.h"
#include "platform/video/DaxCapture.h"
#include "track/KroVideoTrackImp.h"

namespace kro {

/// Shows one camera without sending it. It has a capture engine of its own, whose pictures go through a cropper into
/// the renders without passing the track.
///
/// The host controls it from one thread at a time, so the camera and the format have no lock. The capture engine is
/// guarded, because renders may come and go on other threads. The engine's callbacks touch only the observers.
class CKroVideoPreviewTrack final
    : public CKroObject<Offers<IKroVideoPreviewTrack>, CKroVideoTrack<IKroVideoPreviewTrack>,
                        tolan::IDaxVideoCapEngineSink> {
public:
    CKroVideoPreviewTrack();
    ~CKroVideoPreviewTrack() override;

    KroResult init(uint32_t uCallId);
    KroResult Start(bool bStartDevice) override;
    KroResult Stop() override;
    KroResult Uninit() override;

    KroResult SetCaptureDevice(IKroMediaDevice* pDevice) override;
    KroResult GetCaptureDevice(IKroMediaDevice** ppDevice) override;
    KroResult SetCaptureFormat(const KroVideoRawFormat* pFormat) override;
    KroResult GetCaptureFormat(KroVideoRawFormat* pFormat) override;
    KroResult SetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) override;
    KroResult GetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) override;

    KroResult AddObserver(IKroVideoRenderObserver* pObserver) override { return RegisterObserver(pObserver); }
    KroResult AddObserver(IKroRenderThreadObserver* pObserver) override { return RegisterObserver(pObserver); }
    KroResult AddObserver(IKroMediaCaptureObserver* pObserver) override { return RegisterObserver(pObserver); }
    KroResult RemoveObserver(IKroVideoRenderObserver* pObserver) override { return UnregisterObserver(pObserver); }
    KroResult RemoveObserver(IKroRenderThreadObserver* pObserver) override { return UnregisterObserver(pObserver); }
    KroResult RemoveObserver(IKroMediaCaptureObserver* pObserver) override { return UnregisterObserver(pObserver); }

    KroResult OnStarted(tolan::IDaxVideoCapDevice* pCapDevice, KroResult lResult) override;
    KroResult OnCaptureResolutionChanged(uint32_t uWidth, uint32_t uHeight) override;
    KroResult OnCaptureFPSChanged(uint32_t uFPS) override;
    KroResult OnCameraRuntimeDie(tolan::IDaxVideoCapDevice* pCapDevice) override;
    KroResult OnCameraNoAuth(tolan::IDaxVideoCapDevice* pCapDevice) override;
    KroResult OnCameraResume(tolan::IDaxVideoCapDevice* pCapDevice) override;
    KroResult OnNotifyGLRenderError(void*) override;
    KroResult OnCameraErrorEvicted(tolan::IDaxVideoCapDevice*) override;
    KroResult OnHWEncoderError(void*) override;
    KroResult OnCaptureVideoTypeChanged(int32_t) override { return KRO_S_OK; }
    KroResult OnCaptureStartTime(uint32_t) override { return KRO_S_OK; }
    KroResult OnCameraProperty(const KroCameraProperty*) override { return KRO_S_OK; }
    KroResult OnCapturePhotoOutput(tolan::IDaxVideoSample*) override { return KRO_S_OK; }

private:
    static constexpr int32_t kDefaultQualityType = 2;  ///< 640 x 360

    KroResult appendVideoRender(tolan::IDaxVideoDeliverer* pRender) override;
    KroResult removeVideoRender(tolan::IDaxVideoDeliverer* pRender) override;

    KroResult Prepare();
    KroResult StartCapture();
    /// Takes the renders, the cropper and the sink off the engine, and lets go of it.
    void ReleaseCaptureEngine(tolan::IDaxVideoCapEngine& engine);

    RefPtr<tolan::IDaxVideoCapDevice> searchForDaxCaptureDevice(IKroMediaDevice* pDevice) const;
    void searchForDefaultCaptureSize();
    KroResult CheckCaptureFormat(const KroVideoRawFormat& format) const;
    /// The common checks of the two setters.
    KroResult CheckChange(const char* pOperation, const void* pArgument, const char* pName) const;

    KroResult SetVideoQuality(void* pValue, uint32_t uSize);
    void SetAsyncStart(uint8_t bAsync);
    KroResult SetCid(void* pValue, uint32_t uSize);

    /// Calls that method of every capture observer, with the track and the arguments.
    template <typename Method, typename... Args>
    KroResult NotifyCapture(Method pMethod, Args... args);

    RefPtr<IKroMediaDevice> m_pCapDevice;
    RefPtr<tolan::IDaxVideoCapDevice> m_pDaxCapDevice;
    /// From a successful Start to Stop.
    CYqGuarded<RefPtr<tolan::IDaxVideoCapEngine>> m_pVideoCapEngine;
    KroVideoRawFormat m_CaptureFormat{};
    int32_t m_eVideoQualityType = kDefaultQualityType;
    uint8_t m_bAsyncStartCamera = 0;
};

}  // namespace kro
