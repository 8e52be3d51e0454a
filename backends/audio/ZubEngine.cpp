#include "backends/audio/ZubEngine.h"

#include <cstring>

namespace zub {
namespace {

/// By ZubInfoKind.
constexpr std::array<uint32_t, ZubInfoKind_Texts + 1> kInfoSizes = {sizeof(uint32_t),
                                                                    kZubInfoBlocksSize,
                                                                    sizeof(AudioEngineInfo5Source),
                                                                    sizeof(uint32_t),
                                                                    sizeof(uint8_t),
                                                                    sizeof(AudioEngineInfoRecord),
                                                                    sizeof(uint32_t),
                                                                    sizeof(uint32_t),
                                                                    sizeof(AudioEngineDetailRecord),
                                                                    sizeof(AudioEngineInfo16Source),
                                                                    sizeof(AudioEngineDetailRecord),
                                                                    sizeof(AudioEngineDetailRecord),
                                                                    sizeof(uint16_t),
                                                                    kZubInfoTextsSize};

bool IsFlagOption(int32_t eOption, uint32_t uSize) {
    return eOption >= ZubEngineOption_Flag1001 && eOption <= ZubEngineOption_Flag1003 && uSize == 1;
}

/// A withdrawal takes place even when a test forces its answer: the caller frees the object next.
template <typename F>
ZubResult Withdraw(std::optional<ZubResult> forced, F withdraw) {
    return forced.value_or(withdraw());
}

}  // namespace

ZubResult CEngine::SetOption(int32_t eOption, const void* pValue, uint32_t uSize) {
    if (!pValue || uSize == 0) {
        return ZUB_E_INVALID_PARAMETER;
    }
    YQ_PROBE(__func__, eOption, *static_cast<const uint8_t*>(pValue), uSize);
    return IsFlagOption(eOption, uSize) ? Settings().PutBytes(__func__, eOption, pValue, uSize) : kro::KRO_E_INVALIDARG;
}

ZubResult CEngine::GetOption(int32_t eOption, void* pValue, uint32_t uSize) {
    return Settings().Report(__func__, eOption, static_cast<uint8_t*>(pValue), [&](uint8_t& uFirst) {
        if (IsFlagOption(eOption, uSize)) {
            uFirst =
                static_cast<uint8_t>(Settings().Value({"SetOption", eOption == ZubEngineOption_Flag1001, eOption}));
            return ZUB_OK;
        }
        if (eOption == ZubEngineOption_PellitEncoderVersion || eOption == ZubEngineOption_PellitDecoderVersion) {
            std::memset(pValue, 0, uSize);  // The stand-in coding has no version.
            return ZUB_OK;
        }
        return kro::KRO_E_INVALIDARG;
    });
}

// The records keep what the caller prepared, which stands for "not measured".
ZubResult CEngine::GetAudioStatus(void* pInfo, uint32_t uSize, int32_t eKind) {
    return Settings().Report(__func__, eKind, static_cast<uint8_t*>(pInfo), [&](uint8_t&) {
        if (eKind < 0 || eKind >= std::ssize(kInfoSizes) || uSize != kInfoSizes[static_cast<size_t>(eKind)]) {
            return ZUB_E_INVALID_PARAMETER;
        }
        if (uSize <= sizeof(uint32_t)) {
            const uint32_t uValue = eKind == ZubInfoKind_CaptureFrameCount ? Chain().BlockCount() : 0;
            std::memcpy(pInfo, &uValue, uSize);
        }
        return ZUB_OK;
    });
}

ZubResult CEngine::GetStateBytes(kro::AudioEngineStateRecord* pState) {
    CEngineCore& core = Core();
    return Settings().ReportValue(__func__, 0, pState,
                                  {core.sender.IsSending(), core.player.IsStarted(), core.sender.IsSharing(),
                                   core.sender.Platform() != nullptr, core.player.Platform() != nullptr});
}

ZubResult CEngine::GetConcealmentInfo(audio_jitter_buffer::AudioConcealmentInfo* pInfo, bool bSinceLastQuery) {
    return Settings().Report(__func__, bSinceLastQuery, pInfo, [&](audio_jitter_buffer::AudioConcealmentInfo& info) {
        Core().player.GetConcealmentInfo(info, bSinceLastQuery);
        return ZUB_OK;
    });
}

ZubResult CEngine::GetDAGCStatistics(int32_t eFlow, void* pValue, uint32_t uSize) {
    return Settings().Report(__func__, eFlow, static_cast<uint8_t*>(pValue), [&](uint8_t&) {
        if (uSize != sizeof(kro::KroAudioDAGCStatistics)) {
            return ZUB_E_INVALID_PARAMETER;
        }
        std::memset(pValue, 0, uSize);
        return ZUB_OK;
    });
}

ZubResult CEngine::GetCodecByIndex(int32_t iIndex, kro::AudioCodecEntry* pCodec) {
    if (iIndex < 0 || iIndex >= GetNumOfCodecs() || !pCodec) {
        return ZUB_E_NO_CODEC;
    }
    const AudioCodecRow& row = AudioCodecTable[static_cast<size_t>(iIndex)];
    return Settings().ReportValue(__func__, iIndex, pCodec,
                                  {.iPayloadType = row.ePayloadType,
                                   .sInternalName = std::string(row.internalName),
                                   .szEncodingName = row.encodingName.data(),
                                   .iEncodingNameLength = static_cast<int32_t>(row.encodingName.size()),
                                   .iClockRate = row.iClockRate,
                                   .iSamplesPerFrame = row.iSamplesPerFrame,
                                   .iChannels = 1,
                                   .iBitrate = row.iBitrate,
                                   .iIndex = iIndex});
}

ZubResult CEngine::SetAdaptiveBandwidthConfig(const kro::KroAdaptiveBandwidthConfig* pConfig) {
    if (!pConfig) {
        return ZUB_E_INVALID_PARAMETER;
    }
    YQ_PROBE(__func__, pConfig->bEnable, pConfig->uMinBW, pConfig->uMaxBW);
    m_bandwidth.Store(*pConfig);
    return ZUB_OK;
}

ZubResult CEngine::SetExternalCapturePlatform(IZubAeAudioCapturePlatform* pPlatform) {
    const auto forced = YqJournal(__func__, pPlatform != nullptr);
    return forced && pPlatform ? *forced : forced.value_or(Core().sender.SetPlatform(pPlatform));
}

bool CEngine::IsExternalCapturePlatform(const IZubAeAudioCapturePlatform* pPlatform) {
    return Core().sender.Platform() == pPlatform;
}

ZubResult CEngine::StartCapture() {
    YQ_PROBE(__func__);
    return Core().sender.StartPlatform();
}

ZubResult CEngine::StopCapture() {
    YQ_PROBE(__func__);
    return Core().sender.StopPlatform();
}

ZubResult CEngine::SetPlaybackPlatform(IZubAeAudioPlayPlatform* pPlatform) {
    YQ_PROBE(__func__, pPlatform != nullptr);
    return Core().player.SetPlatform(pPlatform);
}

ZubResult CEngine::AddAudioLocalDataTransport(IZubAeAudioDataExternalTransport* pTransport, int32_t ePoint) {
    YQ_PROBE(__func__, ePoint);
    return Core().taps.listeners.Add(pTransport, ePoint);
}

ZubResult CEngine::RemoveAudioLocalDataTransport(IZubAeAudioDataExternalTransport* pTransport, int32_t ePoint) {
    return Withdraw(YqJournal(__func__, ePoint), [&] { return Core().taps.listeners.Remove(pTransport); });
}

ZubResult CEngine::AddAudioDataExternalProcessing(IZubAeMediaExternalProcessing* pProcessing, int32_t ePoint) {
    YQ_PROBE(__func__, ePoint);
    return Core().taps.processors.Add(pProcessing, ePoint);
}

ZubResult CEngine::RemoveAudioDataExternalProcessing(IZubAeMediaExternalProcessing* pProcessing, int32_t ePoint) {
    return Withdraw(YqJournal(__func__, ePoint), [&] { return Core().taps.processors.Remove(pProcessing); });
}

ZubResult CEngine::GetDeviceEnumerator(IZubAudioDeviceEnumerator** ppEnumerator) {
    YQ_PROBE(__func__);
    if (!ppEnumerator) {
        return ZUB_E_INVALID_PARAMETER;
    }
    *ppEnumerator = kro::RefPtr(&CHardware::Instance()).Detach();
    return ZUB_OK;
}

ZubResult CEngine::SetDevice(const char* pCall, ZubFlow eFlow, const AudioDeviceDescriptor& device) {
    YQ_PROBE(pCall, CoreIdOf(device));
    return Core().ChooseDevice(eFlow, device);
}

ZubResult CEngine::GetDevice(const char* pCall, ZubFlow eFlow, AudioDeviceDescriptor& device) {
    YQ_PROBE(pCall);
    return Describe(Core().CurrentDevice(eFlow), eFlow, device);
}

ZubResult CEngine::AddAudioEngineSink(IZubAudioEngineSink* pSink) {
    YQ_PROBE(__func__);
    return Core().sinks.Add(pSink);
}

ZubResult CEngine::RemoveAudioEngineSink(IZubAudioEngineSink* pSink) {
    return Withdraw(YqJournal(__func__), [&] { return Core().sinks.Remove(pSink); });
}

ZubResult CEngine::SetVolume(uint32_t uVolume, int32_t eTarget) {
    YQ_PROBE(__func__, uVolume, eTarget);
    Gain* pGain = Core().GainOf(eTarget);
    return pGain ? pGain->SetVolume(uVolume) : ZUB_E_INVALID_PARAMETER;
}

ZubResult CEngine::GetVolume(uint32_t* puVolume, int32_t eTarget) {
    const Gain* pGain = Core().GainOf(eTarget);
    return pGain ? Settings().ReportValue(__func__, eTarget, puVolume, pGain->uVolume.load()) : ZUB_E_INVALID_PARAMETER;
}

ZubResult CEngine::SetExternalDigitalVolume(uint32_t uVolume, int32_t iType) {
    YQ_PROBE(__func__, uVolume, iType);
    return Chain().digitalGain.SetVolume(uVolume);
}

}  // namespace zub
