#pragma once

#include <atomic>
#include <optional>

#include "core/KroTrace.h"
#include "kro/KroAudioTrack.h"
#include "kro/KroAudioTrackStatusSink.h"
#include "platform/audio/ZubTypes.h"

namespace kro {

/// How an audio track asks its media engine to start and stop the call's audio. Any thread may call it; its two fields
/// are atomic. It holds no reference, so an engine that goes before a track makes the track forget the sink.
class CKroAudioStatusReporter {
public:
    static constexpr uint32_t kNoCallId = 0xFFFFFFFF;

    /// The body of the SetAudioTrackStatusSink of the class `pClass`: a null sink is refused.
    KroResult SetSink(IKroAudioTrackStatusSink* pSink, const char* pClass, ThisTag track) {
        KRO_INFO(pClass << "::SetAudioTrackStatusSink, pSink = " << pSink << track);
        if (!pSink) {
            return KRO_E_INVALIDPOINTER;
        }
        m_pSink = pSink;
        return KRO_S_OK;
    }
    void ForgetSink() { m_pSink = nullptr; }
    bool HasSink() const { return m_pSink != nullptr; }

    /// The call id that goes with every report.
    void SetCallId(uint32_t uCallId) { m_uCallId = uCallId; }

    /// The engine's answer, of which all but KRO_S_OK are refusals; nothing without a sink.
    std::optional<KroResult> Report(KroAudioTrackStatus eStatus, int32_t iValue = 0) const {
        IKroAudioTrackStatusSink* pSink = m_pSink;
        return pSink ? std::optional(pSink->AudioTrackStatusChanged(eStatus, m_uCallId, iValue)) : std::nullopt;
    }
    /// KRO_S_OK when there is a sink and it agrees, else KRO_E_FAIL.
    KroResult Request(KroAudioTrackStatus eStatus, int32_t iValue = 0) const {
        return Report(eStatus, iValue) == KRO_S_OK ? KRO_S_OK : KRO_E_FAIL;
    }

private:
    std::atomic<IKroAudioTrackStatusSink*> m_pSink{nullptr};
    std::atomic<uint32_t> m_uCallId{kNoCallId};
};

/// What the host is told when the engine refuses to start. `fallback` is KRO_E_AUDIO_START_CAPTURE or
/// KRO_E_AUDIO_START_PLAYBACK.
constexpr KroResult MapStartError(KroResult refusal, KroResult fallback) {
    const bool bDenied = refusal == ZUB_E_DEVICE_ACCESS_DENIED || refusal == ZUB_E_DEVICE_BLOCKED;
    return bDenied ? KRO_E_AUDIO_ACCESS_DENIED : fallback;
}

}  // namespace kro
