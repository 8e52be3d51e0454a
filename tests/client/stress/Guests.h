// What the host hands to the library. Each is destroyed as soon as it has been removed, so that a sanitizer sees a
// call that comes too late.
#pragma once

#include <functional>
#include <numeric>

#include "kro/Kro.h"

namespace kro::test {

/// Reads every byte.
inline void Touch(const void* pData, size_t uSize) {
    const auto* pBytes = static_cast<const uint8_t*>(pData);
    [[maybe_unused]] const volatile uint32_t uSum = std::accumulate(pBytes, pBytes + uSize, 0U);
}

class Guest {
public:
    virtual ~Guest() = default;

    /// Runs inside every callback. Set it before the guest is added.
    std::function<void()> onCall = [] {};

protected:
    KroResult Heard(const void* pData = nullptr, size_t uSize = 0) const {
        Touch(pData, uSize);
        onCall();
        return KRO_S_OK;
    }
};

/// A renderer or a processing object.
class Tap final : public Guest, public IKroExternalRenderer, public IKroMediaExternalProcessing {
public:
    KroRenderKind GetRenderKind() override { return eKind; }
    KroVideoRawType GetPreferredVideoType() override { return ePreferred; }

    KroResult RenderMediaData(uint32_t, KroMediaFormatType, const void*, const uint8_t* pData,
                              uint32_t uSize) override {
        return Heard(pData, uSize);
    }
    KroResult RenderMediaData(IKroMediaPackage* pPackage) override {
        uint8_t* pData = nullptr;
        uint32_t uSize = 0;
        pPackage->GetDataPointer(&pData);
        pPackage->GetDataLength(&uSize);
        return Heard(pData, uSize);
    }
    KroResult ProcessMediaData(uint32_t, const KroAudioRawFormat*, uint8_t* pData, uint32_t uSize, uint64_t,
                               uint32_t) override {
        return Heard(pData, uSize);
    }
    KroResult RegisterRequestAnswerer(IKroExternalRenderAnswerer* pAnswerer) override {
        onAnswerer(pAnswerer);
        return KRO_S_OK;
    }
    KroResult UnregisterRequestAnswerer() override { return RegisterRequestAnswerer(nullptr); }

    KroRenderKind eKind = KroRenderKind_Default;
    KroVideoRawType ePreferred = KroVideoUnknown;
    std::function<void(IKroExternalRenderAnswerer*)> onAnswerer = [](IKroExternalRenderAnswerer*) {};
};

/// An observer of anything.
class Listener final : public Guest,
                       public IKroMediaMessageTransmitterObserver,
                       public IKroSimulcastRequestObserver,
                       public IKroSimulcastResponseObserver,
                       public IKroRemoteVideoTrackObserver,
                       public IKroLocalVideoTrackObserver,
                       public IKroVideoRenderObserver,
                       public IKroVideoEffectObserver,
                       public IKroMediaCaptureObserver,
                       public IKroScreenCaptureEngineEventObserver,
                       public IKroScreenSourceEnumeratorEventObserver,
                       public IKroRemoteGamestateTrackObserver,
                       public IKroMediaDeviceObserver,
                       public IKroAudioVolumeObserver,
                       public IKroAudioEngineStatusObserver,
                       public IKroAudioRecordDataSink,
                       public IKroPlayStatusSink,
                       public IKroMediaFileCapturerObserver {
public:
    std::function<void(uint32_t uLabel, KroKeyFrameRequest*)> onKeyFrameWanted = [](uint32_t, KroKeyFrameRequest*) {};
    std::function<void(uint32_t uSsrc)> onKeyFrameLost = [](uint32_t) {};

private:
    using Notifier = IKroMediaEventNotifier;

    KroResult OnPictureLossIndication(IKroMediaSession*, uint32_t uLabel, uint32_t, KroKeyFrameRequest* p) override {
        onKeyFrameWanted(uLabel, p);
        return Heard();
    }
    KroResult OnActiveSpeakerIndication(const KroActiveSpeakerIndication*) override { return Heard(); }
    KroResult OnReceiverBandwidthUpdate(uint32_t) override { return Heard(); }
    KroResult OnOrvaDredRecommended(bool) override { return Heard(); }
    KroResult OnAnnounce(KroSimulcastAnnounceInfo*) override { return Heard(); }
    KroResult OnSubscribe(KroSimulcastSubscribeRequest* p, uint8_t uCount) override {
        return Heard(p, uCount * sizeof(*p));
    }

    KroResult OnKeyFrameLost(uint32_t, uint32_t uSsrc, uint32_t, bool, bool*) override {
        onKeyFrameLost(uSsrc);
        return Heard();
    }
    KroResult OnRenderBlocked(uint32_t, bool, uint32_t) override { return Heard(); }
    KroResult OnDecodeSizeChanged(uint32_t, uint32_t, uint32_t) override { return Heard(); }
    KroResult OnRenderSizeChanged(uint32_t, uint32_t, uint32_t) override { return Heard(); }
    KroResult OnVideoListenChannelError(uint32_t, KroResult, uint32_t) override { return Heard(); }
    KroResult OnRenderIndication(uint32_t) override { return Heard(); }
    KroResult OnKeyFrameLostTimeout(uint32_t) override { return Heard(); }
    KroResult OnVideoOverlapShareFramePos(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                          uint64_t) override {
        return Heard();
    }
    KroResult OnDetectFlickering(bool) override { return Heard(); }

    KroResult OnEncodedResolutionUpdate(uint32_t, uint32_t) override { return Heard(); }
    KroResult OnStreamBandwidthUpdate(const KroEncodedStreamBandwidth*) override { return Heard(); }
    KroResult OnCaptureStatusUpdate(uint32_t) override { return Heard(); }
    KroResult OnProcessingOutputChanged(const KroProcessingOutputInfo*) override { return Heard(); }
    KroResult OnRequestDC(IKroVideoTrack*, uint32_t) override { return Heard(); }
    KroResult OnEffectParamChange(uint32_t, void* pData, uint32_t uSize) override { return Heard(pData, uSize); }

    KroResult OnCaptureStarted(Notifier*, uint32_t) override { return Heard(); }
    KroResult OnCaptureResolutionChanged(Notifier*, uint32_t, uint32_t) override { return Heard(); }
    KroResult OnCameraErrorEvicted(Notifier*) override { return Heard(); }
    KroResult OnCameraRuntimeDie(Notifier*) override { return Heard(); }
    KroResult OnCapturePhotoOutput(IKroVideoSamplePackage*) override { return Heard(); }

    KroResult OnCaptureStatus(Notifier*, eKroExternalCapturerStatus) override { return Heard(); }
    KroResult OnCaptureSourceNotify(Notifier*, const uint64_t* pWindows, uint32_t uCount) override {
        return Heard(pWindows, uCount * sizeof(uint64_t));
    }
    KroResult OnCaptureSizeChanged(Notifier*, const uint32_t*) override { return Heard(); }
    KroResult OnCaptureError(Notifier*, KroResult) override { return Heard(); }
    KroResult OnCaptureRegionChanged(Notifier*, uint32_t, uint32_t, uint32_t, uint32_t) override { return Heard(); }
    KroResult OnCaptureEvent(Notifier*, uint32_t, uint32_t, void*) override { return Heard(); }
    KroResult OnScreenSourceEvent(IKroScreenSourceEnumerator*, eKroScreenSourceEvent, IKroScreenSource*) override {
        return Heard();
    }

    KroResult OnRecvMediaData(const uint8_t* pData, uint32_t uSize, uint32_t, uint32_t) override {
        return Heard(pData, uSize);
    }
    KroResult OnDeviceChanged(IKroMediaDeviceNotifier*, const KroDeviceChangeEvent* pEvent) override {
        return Heard(pEvent->szUniqueName, static_cast<size_t>(pEvent->iLen));
    }
    KroResult OnVolumeChange(IKroAudioVolumeNotifier*, const KroAudioVolumeEvent*) override { return Heard(); }
    KroResult OnVolumeDuckChange(IKroAudioVolumeNotifier*, const KroAudioVolumeEvent*) override { return Heard(); }
    KroResult OnDeviceErrorNotification(const KroAudioDeviceErrorInfo*, const KroAudioDeviceErrorDevice*) override {
        return Heard();
    }
    KroResult OnAudioEngineEvent(uint32_t, void* pData, uint32_t uSize) override { return Heard(pData, uSize); }
    KroResult OnAudioConfigData(uint32_t, void*, uint32_t*, uint32_t) override { return Heard(); }
    void OnRecordData(const uint8_t* pData, uint32_t uSize, const KroAudioRawFormat*) override { Heard(pData, uSize); }
    void OnPlayEnd() override { Heard(); }
    void OnEndOfStream(IKroMediaFileCapturer*) override { Heard(); }
};

}  // namespace kro::test
