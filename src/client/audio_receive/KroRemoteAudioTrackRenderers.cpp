// How the host hears and changes what a remote audio track plays.
#include "audio_receive/KroRemoteAudioMixerTrack.h"
#include "audio_receive/KroRemoteAudioTrackImp.h"
#include "core/KroOutPointer.h"
#include "platform/audio/ZubAudioEngine.h"

namespace kro {
namespace {

constexpr TapRoute kRendererRoutes[] = {
    {KroRenderKind_PlaybackToHardware, ZubTapPoint_StreamDecoded},
    {KroRenderKind_PlaybackBeforeProcessing, ZubTapPoint_StreamToMix},
};
constexpr TapRoute kProcessingRoutes[] = {
    {KroProcessLocation_PlaybackBeforeProcessing, ZubProcessingPoint_PlaybackMix},
    {KroProcessLocation_PlaybackInProcessing, ZubProcessingPoint_PlaybackMiddle},
    {KroProcessLocation_PlaybackToHardware, ZubProcessingPoint_PlaybackLate},
};
constexpr ProcessingTapRules kProcessingRules{.routes = kProcessingRoutes, .pRefusedWord = "location"};

void DescribePulledAudio(CKroExternalPlaybackDataPlatform& platform, KroAudioRawFormat& format) {
    EngineAudioFormat engineFormat;
    platform.GetDefaultFormat(&engineFormat);
    format.eRawType = KroAudioRawType_PCM;
    format.iChannels = engineFormat.nChannels;
    format.iSampleRate = static_cast<int32_t>(engineFormat.nSamplesPerSec);
    format.iBitsPerSample = engineFormat.wBitsPerSample;
}

}  // namespace

KroResult CKroRemoteAudioTrack::AddExternalRenderer(IKroExternalRenderer* pRenderer, KroAudioRawFormat* pFormat) {
    KRO_INFO_THIS("CKroRemoteAudioTrack::AddExternalRenderer, begin,pExternalRender:" << pRenderer);
    const auto pEngine = m_pEngine.LockOrNull("AddExternalRenderer");
    if (!pEngine) {
        return KRO_E_FAIL;
    }
    const KroResult result = pRenderer ? AttachRenderer(*pEngine, *pRenderer, pFormat) : KRO_E_FAIL;
    if (result == KRO_S_OK && pRenderer->GetRenderKind() == KroRenderKind_RtpData) {
        KRO_INFO_THIS("CKroRemoteAudioTrack::AddExternalRenderer, RTP data hook inserted for audio.");
    } else {
        KRO_INFO_THIS("CKroRemoteAudioTrack::AddExternalRenderer, ret is " << result);
    }
    return result;
}

KroResult CKroRemoteAudioTrack::AttachRenderer(IZubAudioEngine& engine, IKroExternalRenderer& renderer,
                                               KroAudioRawFormat* pFormat) {
    const KroRenderKind eKind = renderer.GetRenderKind();
    if (const auto point = FindTapPoint(kRendererRoutes, eKind)) {
        auto* pAdapter = AddExternalAudioDataRender(&renderer, eKind);
        return pAdapter ? CKroAudioTaps::Attach(engine, *pAdapter, *point) : KRO_E_FAIL;
    }
    return eKind == KroRenderKind_RtpData ? CKroMediaTrackBase::AddExternalRenderer(&renderer)
                                          : AttachPullingRenderer(engine, renderer, pFormat);
}

KroResult CKroRemoteAudioTrack::AttachPullingRenderer(IZubAudioEngine& engine, IKroExternalRenderer& renderer,
                                                      KroAudioRawFormat* pFormat) {
    std::unique_lock lock(m_platformLock);
    const bool bFirst = !m_pPlatform;
    if (bFirst) {
        m_pPlatform.reset(new (std::nothrow) CKroExternalPlaybackDataPlatform);
    }
    if (!m_pPlatform) {
        return KRO_E_FAIL;
    }
    m_pPlatform->SetDefaultFormat(pFormat);
    engine.SetPlaybackPlatform(m_pPlatform.get());
    // A renderer may hold a lock of its own both while it pulls and while it takes an answerer.
    lock.unlock();

    const KroResult result = renderer.RegisterRequestAnswerer(this);
    if (KroFailed(result) && bFirst) {
        RemovePlatform();  // Else the whole playback would go to nobody.
    }
    return result;
}

KroResult CKroRemoteAudioTrack::RemoveExternalRenderer(IKroExternalRenderer* pRenderer) {
    KRO_INFO_THIS("CKroRemoteAudioTrack::RemoveExternalRenderer, begin,pExternalRender:" << pRenderer);
    const auto pEngine = m_pEngine.LockOrNull("RemoveExternalRenderer");
    if (!pRenderer) {
        return KRO_E_FAIL;
    }
    // Also without an engine: a pulling renderer would go on calling the track after its release, and the RTP channel
    // a hook that the host has destroyed.
    const KroResult result = DetachRenderer(pEngine.get(), *pRenderer);
    if (!pEngine) {
        return KRO_E_FAIL;
    }
    KRO_DETAIL_THIS("CKroRemoteAudioTrack::RemoveExternalRenderer, end.");
    return result;
}

KroResult CKroRemoteAudioTrack::DetachRenderer(IZubAudioEngine* pEngine, IKroExternalRenderer& renderer) {
    const KroRenderKind eKind = renderer.GetRenderKind();
    if (const auto point = FindTapPoint(kRendererRoutes, eKind)) {
        return pEngine ? m_taps.Detach(*pEngine, &renderer, *point).value_or(KRO_E_FAIL) : KRO_E_FAIL;
    }
    if (eKind == KroRenderKind_RtpData) {
        return CKroMediaTrackBase::RemoveExternalRenderer(&renderer);
    }
    const KroResult unregistered = renderer.UnregisterRequestAnswerer();
    const auto removed = RemovePlatform();
    if (!removed) {
        KRO_DETAIL_THIS("CKroRemoteAudioTrack::RemoveExternalRenderer, failed to set playback data platform to NULL.");
    }
    return removed.value_or(unregistered);
}

std::optional<KroResult> CKroRemoteAudioTrack::RemovePlatform() {
    const auto pEngine = m_pEngine.Lock();
    const std::lock_guard lock(m_platformLock);
    if (!m_pPlatform) {
        return std::nullopt;
    }
    const KroResult result = pEngine ? pEngine->SetPlaybackPlatform(nullptr) : KRO_E_FAIL;
    m_pPlatform.reset();
    return result;
}

KroResult CKroRemoteAudioTrack::OnRequestData(uint32_t* pTimestamp, KroMediaFormatType* pFormatType,
                                              KroAudioRawFormat* pFormat, void* pData, uint32_t* pLength) {
    KRO_VERBOSE_THIS("CKroRemoteAudioTrack::OnRequestData, begin.");
    if (!pData) {
        KRO_ERROR_THIS("CKroRemoteAudioTrack::OnRequestData, Failed to request data because invalid pData pointer.");
    }
    if (!pData || !pLength) {
        return KRO_E_INVALIDPOINTER;
    }
    WriteOut(pTimestamp, 0);
    WriteOut(pFormatType, KroMediaFormatType_AudioRaw);

    const auto pEngine = m_pEngine.Lock();  // The platform's sink is a part of it.
    const std::lock_guard lock(m_platformLock);
    const bool bCanPull = pEngine && m_pPlatform;
    if (bCanPull) {
        if (pFormat) {
            DescribePulledAudio(*m_pPlatform, *pFormat);
        }
        m_pPlatform->GetPlaybackData(pData, *pLength);
    }
    KRO_VERBOSE_THIS("CKroRemoteAudioTrack::OnRequestData, end.");
    return bCanPull ? KRO_S_OK : KRO_E_FAIL;
}

KroResult CKroRemoteAudioTrack::AddMediaExternalProcessing(IKroMediaExternalProcessing* pProcessing) {
    KRO_INFO_THIS("CKroRemoteAudioTrack::AddMediaExternalProcessing(), processing:" << pProcessing);
    return m_taps.AddProcessing(kProcessingRules, pProcessing);
}

KroResult CKroRemoteAudioTrack::RemoveMediaExternalProcessing(IKroMediaExternalProcessing* pProcessing) {
    return m_taps.RemoveProcessing(kProcessingRules, pProcessing);
}

KroResult CKroRemoteAudioTrack::GetPlayMixTrack(IKroRemoteAudioMixTrack** ppTrack) {
    if (!ppTrack) {
        return KRO_E_INVALIDARG;
    }
    const auto pEngine = m_pEngine.LockOrNull("GetPlayMixTrack");
    return pEngine ? HandOut(MakeRef<CKroRemoteAudioMixerTrack>(pEngine), ppTrack) : KRO_E_FAIL;
}

}  // namespace kro
