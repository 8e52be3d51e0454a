// What a screen-share track needs when it sends a camera.
#pragma once

#include <cstdint>
#include <string>

#include "platform/util/RefPtr.h"
#include "platform/util/YqClock.h"
#include "platform/video/DaxCapture.h"

namespace kro {

/// The camera of the next Start; an empty id stands for the screen.
struct ShareCameraChoice {
    std::string strUniqueId;
    RefPtr<tolan::IDaxVideoCapDevice> pDevice;
};

/// Estimates a camera's frames from its rate, because none of them passes through the track.
struct CameraFrameCount {
    void Start() { uStartTime = YqNowMs32(); }

    /// Counts the whole seconds since the period began, drops the rest and begins the next.
    void ClosePeriod() {
        if (const uint32_t uBegin = uStartTime; uBegin != 0) {
            Start();
            uFrames += (uStartTime - uBegin) / 1000 * uFps;
        }
    }

    void SetRate(uint32_t uNewFps) {
        uFps = uNewFps;
        uIntervalMs = uFps != 0 ? 1000 / uFps : uIntervalMs;
    }

    uint32_t uFrames = 0;
    uint32_t uStartTime = 0;  ///< 0 until the camera has started.
    uint32_t uFps = 0;
    uint32_t uIntervalMs = 0;
};

/// The reports of a camera that a screen share has no use for.
class CKroShareCameraSink : public tolan::IDaxVideoCapEngineSink {
public:
    KroResult OnCaptureVideoTypeChanged(int32_t) override { return KRO_S_OK; }
    KroResult OnCameraRuntimeDie(tolan::IDaxVideoCapDevice*) override { return KRO_S_OK; }
    KroResult OnNotifyGLRenderError(void*) override { return KRO_S_OK; }
    KroResult OnCameraNoAuth(tolan::IDaxVideoCapDevice*) override { return KRO_S_OK; }
    KroResult OnCameraErrorEvicted(tolan::IDaxVideoCapDevice*) override { return KRO_S_OK; }
    KroResult OnCaptureStartTime(uint32_t) override { return KRO_S_OK; }
    KroResult OnCameraProperty(const KroCameraProperty*) override { return KRO_S_OK; }
    KroResult OnCapturePhotoOutput(tolan::IDaxVideoSample*) override { return KRO_S_OK; }
    KroResult OnHWEncoderError(void*) override { return KRO_S_OK; }
    KroResult OnCameraResume(tolan::IDaxVideoCapDevice*) override { return KRO_S_OK; }

protected:
    ~CKroShareCameraSink() = default;
};

}  // namespace kro
