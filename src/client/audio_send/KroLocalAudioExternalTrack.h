#pragma once

#include "audio_send/KroLocalAudioTrackImp.h"
#include "audio_send/KroPushedAudio.h"
#include "platform/audio/ZubPlatforms.h"

namespace kro {

/// The track whose audio the host pushes in. To the audio engine it is a capture device; it reports nothing to the
/// media engine, and sends whether or not it is started.
///
/// One thread at a time pushes; the drift, the converter and the input count belong to it. The audio engine calls the
/// platform's operations on any thread; the format has a leaf lock and the sink is atomic.
class CKroLocalAudioExternalTrack final
    : public CKroObject<Offers<>, CKroLocalAudioTrack, IKroExternalInputter, IZubAeAudioCapturePlatform> {
public:
    explicit CKroLocalAudioExternalTrack(std::weak_ptr<IZubAudioEngine> pEngine);
    ~CKroLocalAudioExternalTrack() override;

    KroResult QueryInterface(const _tagUUID& iid, void** ppInterface) override;

    KroResult Init(bool bEnableAcousticProcessing);
    KroResult Uninit() override;
    KroResult Start(bool bStartDevice) override;
    KroResult Stop() override;
    KroResult StartCaptureEngine() override { return KRO_E_NOTIMPL; }
    KroResult StopCaptureEngine() override { return KRO_E_NOTIMPL; }
    KroResult DisposeAudioUnit4IOS() override { return KRO_E_NOTIMPL; }
    KroResult MandatoryStartOrStopAudioUnit(bool) override { return KRO_E_NOTIMPL; }
    KroResult SetCodec(IKroMediaCodec* pCodec) override;
    KroResult SwitchCodec(IKroMediaCodec* pCodec) override;
    KroResult GetExternalInputter(IKroExternalInputter** ppInputter) override;

    KroResult InputMediaData(uint32_t uTimestamp, KroMediaFormatType eFormatType, const void* pFormat,
                             const uint8_t* pData, uint32_t uLength) override;
    KroResult InputMediaData(IKroMediaPackage*) override { return KRO_E_NOTIMPL; }

    ZubResult GetDefaultFormat(EngineAudioFormat* pFormat) override;
    ZubResult OpenDevice(const AudioDeviceDescriptor* pDevice) override;
    ZubResult CloseDevice() override { return StopCapture(); }
    ZubResult StartCapture() override;
    ZubResult StopCapture() override;
    ZubResult SetDevice(const AudioDeviceDescriptor* pDevice) override;
    ZubResult SetSink(IZubAeAudioCaptureSink* pSink) override;

private:
    /// These two only open and close the transport's gate; the record channel stays.
    void OpenMediaDevice();
    KroResult CloseMediaDevice() override;
    void SetGate(bool bOpen, const char* pText);

    /// The engine while this track is its capture device. The engine's capture calls name no track, so one that a
    /// newer track has replaced must not make them.
    AudioEnginePtr CapturingEngine() const;
    int32_t CreateChannel(IZubAudioEngine& engine, bool bEnableAcousticProcessing);
    void ChangeFormat(const AudioEnginePtr& pEngine, const EngineAudioFormat& format);
    void RebaseTransport(uint32_t uTimestamp);
    /// KRO_E_INVALIDARG for every block of a format that the engine refused (see CKroPushedFormat::Judge).
    KroResult Deliver(std::span<const uint8_t> samples, const EngineAudioFormat& format, KroAudioRawType eRawType);

    CYqGuarded<CKroPushedFormat> m_format;
    std::atomic<IZubAeAudioCaptureSink*> m_pCaptureSink{nullptr};
    CKroTimestampDrift m_drift;
    CKroPcmConverter m_converter;
    CallCounter m_uInputCount;
};

}  // namespace kro
