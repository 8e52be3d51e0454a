#include "audio_send/KroLocalAudioExternalTrack.h"

#include "core/KroOptionTable.h"
#include "core/KroOutPointer.h"
#include "platform/audio/ZubAudioEngine.h"
#include "platform/audio/ZubDevices.h"

namespace kro {
namespace {

constexpr char kClass[] = "CKroLocalAudioExternalTrack";
constexpr uint32_t kInputsPerLogLine = 1000;

}  // namespace

CKroLocalAudioExternalTrack::CKroLocalAudioExternalTrack(std::weak_ptr<IZubAudioEngine> pEngine)
    : CKroObject(std::move(pEngine)) {
    KRO_DETAIL_THIS("CKroLocalAudioExternalTrack::CKroLocalAudioExternalTrack begin");
    if (const auto pLiveEngine = m_pEngine.Lock()) {
        TakeManagers(pLiveEngine);
    }
    KRO_INFO_THIS("CKroLocalAudioExternalTrack::CKroLocalAudioExternalTrack end. m_pAudioDeviceManager="
                  << m_pAudioDeviceManager.get() << ", m_pAudioChannelManager=" << m_pAudioChannelManager.Load().get());
}

CKroLocalAudioExternalTrack::~CKroLocalAudioExternalTrack() {
    KRO_DETAIL_THIS("CKroLocalAudioExternalTrack::~CKroLocalAudioExternalTrack begin");
    Uninit();
    StopCapture();
    CloseDevice();
    m_pEngine.Reset();
    KRO_INFO_THIS("CKroLocalAudioExternalTrack::~CKroLocalAudioExternalTrack end");
}

KroResult CKroLocalAudioExternalTrack::QueryInterface(const _tagUUID& iid, void** ppInterface) {
    return CKroObject::QueryInterface(iid == KROIID_IKroLocalAudioExternalTrack ? KROIID_IKroLocalAudioTrack : iid,
                                      ppInterface);
}

KroResult CKroLocalAudioExternalTrack::GetExternalInputter(IKroExternalInputter** ppInputter) {
    if (!ppInputter) {
        KRO_ERROR_THIS("CKroLocalAudioExternalTrack::GetExternalInputter, Invalid arguments, ppInputter = NULL");
        return KRO_E_INVALIDARG;
    }
    return HandOut(RefPtr<IKroExternalInputter>(this), ppInputter);
}

KroResult CKroLocalAudioExternalTrack::Init(bool bEnableAcousticProcessing) {
    KRO_DETAIL_CID("CKroLocalAudioExternalTrack::Init(), begin");
    const auto pEngine = m_pEngine.Lock();
    if (!pEngine) {
        KRO_ERROR_THIS("CKroLocalAudioExternalTrack::Init, Audio engine [m_pEngine] is NULL");
        return KRO_E_INVALIDPOINTER;
    }
    const auto result = OpenSendPath(kClass, [&] { return CreateChannel(*pEngine, bEnableAcousticProcessing); });
    if (!result) {
        return KRO_E_FAIL;
    }
    if (pEngine->SetExternalCapturePlatform(this) != ZUB_OK) {
        KRO_ERROR_THIS(
            "CKroLocalAudioExternalTrack::Init, Audio engine [m_pEngine] failed to set external capture platform!");
    }
    if (m_pAudioDeviceManager) {
        m_pAudioDeviceManager->DeviceManagerMethod13(0);
    }
    m_bInitialized = true;
    KRO_INFO_CID("CKroLocalAudioExternalTrack::Init(), end");
    return *result;
}

int32_t CKroLocalAudioExternalTrack::CreateChannel(IZubAudioEngine& engine, bool bEnableAcousticProcessing) {
    int32_t iChannel = kZubNoChannel;
    if (bEnableAcousticProcessing) {
        iChannel = engine.CreateRecordChannel(kZubDefaultChannelFlags);
    } else if (const auto pManager = m_pAudioChannelManager.Load()) {
        iChannel = pManager->CreateChannel(kZubDefaultChannelFlags);
    }
    engine.SetAcousticProcessingForExternalCapture(bEnableAcousticProcessing);
    return iChannel;
}

AudioEnginePtr CKroLocalAudioExternalTrack::CapturingEngine() const {
    AudioEnginePtr pEngine = m_pEngine.Lock();
    return pEngine && pEngine->IsExternalCapturePlatform(this) ? pEngine : nullptr;
}

KroResult CKroLocalAudioExternalTrack::Uninit() {
    if (!m_bInitialized) {
        return KRO_S_OK;
    }
    KRO_DETAIL_CID("CKroLocalAudioExternalTrack::Uninit(), begin");
    if (m_statisticsTimer.ReleaseThread() != KRO_S_OK) {
        KRO_ERROR_THIS("CKroLocalAudioExternalTrack::Uninit(), Failed to send stop event to sending thread");
    }
    Stop();
    CloseMediaDevice();
    CloseSendPath();
    if (const auto pEngine = CapturingEngine(); pEngine && pEngine->SetExternalCapturePlatform(nullptr) != ZUB_OK) {
        KRO_ERROR_THIS(
            "CKroLocalAudioExternalTrack::Uninit, Audio engine [m_pEngine] failed to set external capture platform to "
            "NULL!");
    }
    m_pCaptureSink = nullptr;
    m_bInitialized = false;
    KRO_INFO_CID("CKroLocalAudioExternalTrack::Uninit(), end");
    m_pEngine.Reset();
    return KRO_S_OK;
}

KroResult CKroLocalAudioExternalTrack::Start(bool /*bStartDevice*/) {
    KRO_INFO_THIS("CKroLocalAudioExternalTrack::Start, Begin");
    if (m_bStoped.exchange(false)) {
        // The next block then counts as a change of format, which starts the engine's capture.
        m_format.Store({});
        m_uBitRate = 0;
        if (const KroResult result = m_statisticsTimer.SendStart(); result != KRO_S_OK) {
            KRO_ERROR_THIS(
                "CKroLocalAudioExternalTrack::Start, Failed to send start event to statics thread, ret = " << result);
        }
    }
    KRO_INFO_THIS("CKroLocalAudioExternalTrack::Start, end");
    return KRO_S_OK;
}

KroResult CKroLocalAudioExternalTrack::Stop() {
    KRO_INFO_THIS("CKroLocalAudioExternalTrack::Stop, Begin");
    if (!m_bStoped.exchange(true)) {
        if (const KroResult ret = m_statisticsTimer.SendStop(); ret != KRO_S_OK) {
            KRO_ERROR_THIS("CKroLocalAudioExternalTrack::Stop, Failed to send stop event to sending thread"
                           << KRO_PAIR(ret));
        }
        if (const auto pEngine = CapturingEngine()) {
            pEngine->StopCapture();
        }
        EndSending();
    }
    KRO_INFO_THIS("CKroLocalAudioExternalTrack::Stop, end");
    return KRO_S_OK;
}

void CKroLocalAudioExternalTrack::OpenMediaDevice() {
    SetGate(true, "CKroLocalAudioExternalTrack::OpenMediaDevice, start send");
}

KroResult CKroLocalAudioExternalTrack::CloseMediaDevice() {
    SetGate(false, "CKroLocalAudioExternalTrack::CloseMediaDevice, Stop send");
    return KRO_S_OK;
}

void CKroLocalAudioExternalTrack::SetGate(bool bOpen, const char* pText) {
    if (!HasChannel()) {
        return;
    }
    if (const TransportPtr pTransport = Transport()) {
        pTransport->m_bStopSend = !bOpen;
    }
    KRO_INFO_THIS(pText << ", m_iChannelId_Record = " << m_iChannelId_Record);
}

KroResult CKroLocalAudioExternalTrack::SetCodec(IKroMediaCodec* pCodec) {
    KroResult result = CKroLocalAudioTrack::SetCodec(pCodec);
    const AudioCodecEntry codec = SendCodec();
    if (const auto pManager = m_pAudioChannelManager.Load(); pManager && result == KRO_S_OK && CapturingEngine()) {
        result = pManager->SetSendCodec(codec);
    }
    KRO_INFO_THIS("CKroLocalAudioExternalTrack::SetCodec, payload type:" << codec.iPayloadType << ",result:" << result);
    return result;
}

KroResult CKroLocalAudioExternalTrack::SwitchCodec(IKroMediaCodec* pCodec) {
    KRO_INFO_THIS("CKroLocalAudioExternalTrack::SwitchCodec, pCodec = " << pCodec);
    const auto pEngine = m_pEngine.Lock();
    if (!pEngine) {
        KRO_ERROR_THIS("CKroLocalAudioExternalTrack::SwitchCodec, Audio engine [m_pEngine] is NULL");
        return KRO_E_INVALIDPOINTER;
    }
    if (!CapturingEngine()) {
        return SetCodec(pCodec);
    }
    pEngine->StopCapture();
    const KroResult result = SetCodec(pCodec);
    if (!m_bStoped && pEngine->StartCapture() != ZUB_OK) {
        m_bStoped = true;
    }
    return result;
}

KroResult CKroLocalAudioExternalTrack::InputMediaData(uint32_t uTimestamp, KroMediaFormatType /*eFormatType*/,
                                                      const void* pFormat, const uint8_t* pData, uint32_t uLength) {
    if (!pFormat || !pData) {
        KRO_ERROR_THIS("CKroLocalAudioExternalTrack::InputMediaData, Invalid arguments, pFormat = "
                       << pFormat << ", pData = " << static_cast<const void*>(pData));
        return KRO_E_INVALIDARG;
    }
    const auto raw = ReadValue<KroAudioRawFormat>(pFormat);
    const EngineAudioFormat format =
        DescribePcm(static_cast<uint16_t>(raw.iChannels), static_cast<uint32_t>(raw.iSampleRate),
                    static_cast<uint16_t>(raw.iBitsPerSample));
    if (m_uInputCount.Every(kInputsPerLogLine)) {
        KRO_INFO_THIS("CKroLocalAudioExternalTrack::InputMediaData(), uTimestamp = "
                      << uTimestamp << ", nChannels = " << format.nChannels << ", nSamplesPerSec = "
                      << format.nSamplesPerSec << ", wBitsPerSample = " << format.wBitsPerSample
                      << ", format.nBlockAlign = " << format.nBlockAlign
                      << ", nAvgBytesPerSec = " << format.nAvgBytesPerSec);
    }
    // Held to the end: the sink lives in the engine.
    const auto pEngine = CapturingEngine();
    if (!pEngine) {
        return KRO_E_FAIL;
    }
    const bool bNewFormat = !m_format.Lock()->IsSameWaveFormat(format) && HasChannel();
    if (bNewFormat) {
        ChangeFormat(pEngine, format);
    }
    if (!IsConvertibleWidth(format.wBitsPerSample)) {
        if (!bNewFormat) {  // Else the change has said so.
            KRO_ERROR_THIS(
                "CKroLocalAudioExternalTrack::InputMediaData, not supported wBitsPerSample:" << format.wBitsPerSample);
        }
        return KRO_E_INVALIDARG;
    }
    if (uLength == 0 || format.nAvgBytesPerSec == 0) {
        return KRO_E_FAIL;
    }
    if (uLength % format.nBlockAlign != 0) {
        KRO_ERROR_THIS("CKroLocalAudioExternalTrack::InputMediaData, Invalid arguments, uLength = "
                       << uLength << " is no whole number of frames of " << format.nBlockAlign << " bytes");
        return KRO_E_INVALIDARG;
    }
    if (m_drift.NeedsRebase(uTimestamp, static_cast<uint32_t>(uint64_t{uLength} * 1000 / format.nAvgBytesPerSec))) {
        RebaseTransport(uTimestamp);
    }
    return Deliver({pData, uLength}, format, raw.eRawType);
}

void CKroLocalAudioExternalTrack::ChangeFormat(const AudioEnginePtr& pEngine, const EngineAudioFormat& format) {
    const bool bSupported = m_format.Lock()->CopyZubWaveFormat(format);
    if (format.wBitsPerSample != 16) {
        KRO_TRACE(bSupported ? KroTraceLevel_Info : KroTraceLevel_Error,
                  "CKroLocalAudioExternalTrack::CopyZubWaveFormat, "
                      << (bSupported ? "" : "not supported ") << "wBitsPerSample:" << format.wBitsPerSample
                      << ", m_bNeedChangeDataType:" << m_format.Load().NeedsConversion() << TraceThis());
    }
    pEngine->StopCapture();
    AudioDeviceDescriptor device;
    pEngine->GetCaptureDevice(device);
    // The device manager hears of the host's format; the capture reads the converted one from GetDefaultFormat.
    if (const auto pDevices = DeviceManagerInterface::GetInterfaceV11(pEngine)) {
        pDevices->SetDeviceFormat(device, format);
    }
    pEngine->StartCapture();
}

void CKroLocalAudioExternalTrack::RebaseTransport(uint32_t uTimestamp) {
    const TransportPtr pTransport = Transport();
    if (!pTransport) {
        return;
    }
    if (ExternalTimestampScale(SendCodec().iPayloadType) != 0) {
        pTransport->SetExternalTimestampBase(uTimestamp);
    } else {
        KRO_ERROR_THIS("CKroLocalAudioExternalTrack::InputMediaData, unknown codec");
    }
}

KroResult CKroLocalAudioExternalTrack::Deliver(std::span<const uint8_t> samples, const EngineAudioFormat& format,
                                               KroAudioRawType eRawType) {
    IZubAeAudioCaptureSink* pSink = m_pCaptureSink;
    if (!pSink) {
        return KRO_E_FAIL;
    }
    const bool bConvert = m_format.Lock()->NeedsConversion();
    const auto pcm = bConvert ? m_converter.To16Bit(samples, format.wBitsPerSample, eRawType) : samples;
    if (!pcm) {
        return KRO_E_FAIL;
    }
    const ZubResult answer = pSink->OnCaptureData(pcm->data(), static_cast<uint32_t>(pcm->size()));
    const CKroPushedFormat::Verdict verdict = m_format.Lock()->Judge(answer);
    if (verdict == CKroPushedFormat::Verdict::RefusedNow) {
        KRO_ERROR_THIS("CKroLocalAudioExternalTrack::InputMediaData, the audio engine refuses nChannels = "
                       << format.nChannels << ", nSamplesPerSec = " << format.nSamplesPerSec << ", ret = " << answer);
    }
    return verdict == CKroPushedFormat::Verdict::Taken ? KRO_S_OK : KRO_E_INVALIDARG;
}

ZubResult CKroLocalAudioExternalTrack::GetDefaultFormat(EngineAudioFormat* pFormat) {
    if (!pFormat) {
        return ZUB_E_INVALID_PARAMETER;
    }
    const EngineAudioFormat stored = m_format.Lock()->Format();
    *pFormat = DescribePcm(stored.nChannels, stored.nSamplesPerSec, stored.wBitsPerSample);
    return ZUB_OK;
}

ZubResult CKroLocalAudioExternalTrack::OpenDevice(const AudioDeviceDescriptor* pDevice) {
    return pDevice ? ZUB_OK : ZUB_E_INVALID_PARAMETER;
}

ZubResult CKroLocalAudioExternalTrack::StartCapture() {
    KRO_DETAIL_THIS("CKroLocalAudioExternalTrack::StartCapture, begin.");
    OpenMediaDevice();
    KRO_INFO_THIS("CKroLocalAudioExternalTrack::StartCapture,end.");
    return ZUB_OK;
}

ZubResult CKroLocalAudioExternalTrack::StopCapture() {
    KRO_DETAIL_THIS("CKroLocalAudioExternalTrack::StopCapture, begin.");
    CloseMediaDevice();
    KRO_INFO_THIS("CKroLocalAudioExternalTrack::StopCapture,end.");
    return ZUB_OK;
}

ZubResult CKroLocalAudioExternalTrack::SetDevice(const AudioDeviceDescriptor* pDevice) {
    KRO_DETAIL_THIS("CKroLocalAudioExternalTrack::SetDevice, begin.");
    if (!pDevice) {
        KRO_ERROR_THIS("CKroLocalAudioExternalTrack::SetDevice,Set device to NULL.");
        return ZUB_E_INVALID_DEVICE;
    }
    KRO_INFO_THIS("CKroLocalAudioExternalTrack::SetDevice, end.");
    return ZUB_OK;
}

ZubResult CKroLocalAudioExternalTrack::SetSink(IZubAeAudioCaptureSink* pSink) {
    m_pCaptureSink = pSink;
    return ZUB_OK;
}

}  // namespace kro
