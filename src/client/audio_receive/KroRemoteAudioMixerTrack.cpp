/*
 * Gives the host access to the engine's mixed playback as a whole: renderers that listen to the
 * mix, processing that works on it, and its level. The track holds the engine weakly and locks it
 * for the length of a call, so calls that need it fail once it is gone. Renderers are attached and
 * detached at the playback mix tap point, while processing is handed to m_taps together with a
 * fixed set of rules. What is still attached at the end is withdrawn by the destructor.
 */
#include "audio_receive/KroRemoteAudioMixerTrack.h"

#include "platform/audio/ZubAudioEngine.h"

namespace kro {
namespace {

// The one kind that this track accepts; adding and removing both refuse a renderer of another
// kind.
constexpr KroRenderKind kMixRenderKind = KroRenderKind_PlaybackBeforeProcessing;
constexpr TapRoute kProcessingRoutes[] = {{KroProcessLocation_PlaybackInProcessing, ZubProcessingPoint_PlaybackMix}};
// Adding and removing share these rules, so both work on the same route.
constexpr ProcessingTapRules kProcessingRules{
    .routes = kProcessingRoutes, .pNoun = "ExternalDataProcessing", .bIgnoresRemoveResult = true};

}  // namespace

CKroRemoteAudioMixerTrack::CKroRemoteAudioMixerTrack(std::weak_ptr<IZubAudioEngine> pEngine)
    : CKroObject("IKroRemoteAudioMixTrack", KroTrackRole_Remote),
      m_pEngine(std::move(pEngine), "CKroRemoteAudioMixerTrack", ThisTag{this}) {
    KRO_DETAIL_THIS("CKroRemoteAudioMixerTrack::CKroRemoteAudioMixerTrack begin");
    KRO_INFO_THIS("CKroRemoteAudioMixerTrack::CKroRemoteAudioMixerTrack end");
}

CKroRemoteAudioMixerTrack::~CKroRemoteAudioMixerTrack() {
    KRO_DETAIL_THIS("CKroRemoteAudioMixerTrack::~CKroRemoteAudioMixerTrack begin");
    // Both m_taps and the engine reference that it was built on still exist in the destructor's
    // body; they are destroyed only after it.
    m_taps.WithdrawAll();
    KRO_INFO_THIS("CKroRemoteAudioMixerTrack::~CKroRemoteAudioMixerTrack end");
}

KroResult CKroRemoteAudioMixerTrack::AddExternalRenderer(IKroExternalRenderer* pRenderer, KroAudioRawFormat*) {
    KRO_DETAIL_THIS("CKroRemoteAudioMixerTrack::AddExternalRenderer, begin.");
    const auto pEngine = m_pEngine.LockOrNull("AddExternalRenderer");
    if (!pEngine) {
        return KRO_E_FAIL;
    }
    // The null test comes first, because the renderer is asked for its kind. The caller's format
    // has no influence: the parameter is not even named.
    const bool bAccepted = pRenderer && pRenderer->GetRenderKind() == kMixRenderKind;
    auto* pAdapter = bAccepted ? AddExternalAudioDataRender(pRenderer, kMixRenderKind) : nullptr;
    const KroResult result =
        pAdapter ? CKroAudioTaps::Attach(*pEngine, *pAdapter, ZubTapPoint_PlaybackMix) : KRO_E_FAIL;
    KRO_DETAIL_THIS("CKroRemoteAudioMixerTrack::AddExternalRenderer, end.");
    return result;
}

KroResult CKroRemoteAudioMixerTrack::RemoveExternalRenderer(IKroExternalRenderer* pRenderer) {
    KRO_DETAIL_THIS("CKroRemoteAudioMixerTrack::RemoveExternalRenderer, begin.");
    const auto pEngine = m_pEngine.LockOrNull("RemoveExternalRenderer");
    if (!pEngine) {
        return KRO_E_FAIL;
    }
    if (!pRenderer) {
        KRO_WARNING_THIS("CKroRemoteAudioMixerTrack::RemoveExternalRenderer, pExternalRender is NULL");
        return KRO_E_FAIL;
    }
    // Detach can come back without a result, which counts as failure here, as does a renderer of
    // the wrong kind.
    const KroResult result = pRenderer->GetRenderKind() == kMixRenderKind
                                 ? m_taps.Detach(*pEngine, pRenderer, ZubTapPoint_PlaybackMix).value_or(KRO_E_FAIL)
                                 : KRO_E_FAIL;
    KRO_DETAIL_THIS("CKroRemoteAudioMixerTrack::RemoveExternalRenderer, end.");
    return result;
}

KroResult CKroRemoteAudioMixerTrack::AddMediaExternalProcessing(IKroMediaExternalProcessing* pProcessing) {
    KRO_INFO_THIS("CKroRemoteAudioMixerTrack::AddMediaExternalProcessing()");
    // The engine is not locked here, unlike in the renderer calls; m_taps has its own reference to
    // it.
    return m_taps.AddProcessing(kProcessingRules, pProcessing);
}

KroResult CKroRemoteAudioMixerTrack::RemoveMediaExternalProcessing(IKroMediaExternalProcessing* pProcessing) {
    return m_taps.RemoveProcessing(kProcessingRules, pProcessing);
}

KroResult CKroRemoteAudioMixerTrack::GetVoiceLevel(uint32_t* pLevel) {
    if (!pLevel) {
        return KRO_E_INVALIDARG;
    }
    const auto pEngine = m_pEngine.LockOrNull("GetVoiceLevel");
    if (!pEngine) {
        return KRO_E_FAIL;
    }
    // Success tells only that the engine was there to be asked.
    pEngine->GetPlaybackVoiceLevel(pLevel);
    return KRO_S_OK;
}

KroResult CKroRemoteAudioMixerTrack::GetVoiceLevel(int32_t* pLevel) {
    return GetMixLevelDb(m_pEngine, pLevel);
}

KroResult GetMixLevelDb(const CKroAudioEngineRef& engine, int32_t* pLevel) {
    if (!pLevel) {
        return KRO_E_INVALIDARG;
    }
    // Starting from silence means that the caller gets a defined level even when the engine is
    // gone and the result is KRO_E_FAIL. The conversion to whole dB drops the fraction towards
    // zero, so -35.7 becomes -35.
    float fLevelDb = kZubSilenceDb;
    const auto pEngine = engine.LockOrNull("GetVoiceLevel");
    if (pEngine) {
        pEngine->GetPlayChannelVoiceLevel(&fLevelDb, kZubMixedChannel);
    }
    *pLevel = static_cast<int32_t>(fLevelDb);
    return pEngine ? KRO_S_OK : KRO_E_FAIL;
}

}  // namespace kro
