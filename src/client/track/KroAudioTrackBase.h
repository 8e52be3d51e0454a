#pragma once

#include <atomic>

#include "core/KroStatisticsEntity.h"
#include "core/KroTrace.h"
#include "kro/KroAudioEngineTypes.h"
#include "track/KroAdapterList.h"
#include "track/KroAudioAdapters.h"

namespace kro {

/// What audio tracks share, compiled once: the adapters of the host's renderers and processing objects, and the fields
/// that every audio track drives.
///
/// Any thread may call it; each list has a lock of its own. The track withdraws an adapter from the audio engine before
/// it lets this class delete it.
class CKroAudioTrackBase {
public:
    /// The renderer's new adapter; null for a null renderer and for one that has an adapter already.
    CKroAudioDataExternalTransport* AddExternalAudioDataRender(IKroExternalRenderer* pRender, uint32_t uType);
    /// Null when the renderer has no adapter.
    CKroAudioDataExternalTransport* GetAudioExternalAudioDataTransport(IKroExternalRenderer* pRender);
    void RemoveExternalAudioDataRender(IKroExternalRenderer* pRender);
    /// Empties the list. The adapters live as long as the result, so that they can be withdrawn without a lock.
    auto ClearExternalAudioDataRenders() { return m_externalRenders.TakeAll(); }

    /// The object's adapter, made when it has none; null for a null object.
    CKroMediaExternalProcessing* GetMediaExternalProcessing(IKroMediaExternalProcessing* pProcessing);
    /// Null when the object has no adapter.
    CKroMediaExternalProcessing* FindMediaExternalProcessing(IKroMediaExternalProcessing* pProcessing);
    void DeleteMediaExternalProcessing(IKroMediaExternalProcessing* pProcessing);
    /// Like ClearExternalAudioDataRenders.
    auto ClearMediaExternalProcessings() { return m_externalProcessings.TakeAll(); }

protected:
    explicit CKroAudioTrackBase(ThisTag track) : m_track(track) {}
    ~CKroAudioTrackBase() = default;

    std::atomic<bool> m_bInitialized{false};
    /// Set while a local track does not send.
    std::atomic<bool> m_bStoped{true};
    /// For the concrete track's own engine pointers.
    CYqMutexThreadRecursive m_audioTrackLock;
    /// The send codec of a local track, under the lock above.
    AudioCodecEntry m_stCodec;
    /// Bits per second during the last tick of the statistics timer, and the bytes received since.
    std::atomic<uint32_t> m_uBitRate{0};
    std::atomic<uint32_t> m_uByteCount{0};
    CKroStatisticsEntity m_pAudioStatInfo;

private:
    const ThisTag m_track;
    CKroAdapterList<CKroAudioDataExternalTransport> m_externalRenders;
    CKroAdapterList<CKroMediaExternalProcessing> m_externalProcessings;
};

}  // namespace kro
