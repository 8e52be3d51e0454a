#pragma once

#include <memory>

#include "core/KroTrace.h"
#include "engine/KroAudioSettings.h"
#include "platform/audio/ZubEngineWrapper.h"

namespace kro {

/// Brings up the audio engine of a call with a media engine's settings. Lives for that one start, on the media
/// engine's thread, and logs in its name.
class CKroAudioEngineStart {
public:
    CKroAudioEngineStart(const KroAudioSettings& settings, CallTag call, ThisTag owner)
        : m_settings(settings), m_call(call), m_owner(owner) {}

    /// The wrapper, with one share that the caller gives back; empty, and no share taken, when the start fails.
    std::shared_ptr<CZubAudioEngineWrapper> InitAudioEngine();

private:
    bool Initialize(CZubAudioEngineWrapper& wrapper);
    void SetStartOptions();
    KroResult SetDefaultECType();
    void RestoreDAGC();
    void RestoreOptions();

    const KroAudioSettings& m_settings;
    const CallTag m_call;
    const ThisTag m_owner;
    std::shared_ptr<IZubAudioEngine> m_pAudioEngine;
};

}  // namespace kro
