#pragma once

#include <atomic>
#include <optional>

#include "kro/KroVideoEffect.h"
#include "platform/video/DaxProcessing.h"
#include "track/KroMediaTrackBase.h"

namespace kro {

/// The first step of AddEffect and RemoveEffect, with its line. Nothing for a null effect.
std::optional<KroVideoEffect> ReadEffectType(const CKroMediaTrackBase& track, const char* pOperation,
                                             IKroVideoEffect* pEffect);

/// The portrait filter in a track's processing stage. It keeps the effect's filter, not the effect.
///
/// The thread that controls the track changes it; any thread may read it. A leaf lock guards the filter.
class CKroPortraitAttachment {
public:
    /// The sink, which may be null, hears the filter while that is attached.
    explicit CKroPortraitAttachment(tolan::IDaxFenraFilterSink* pSink) : m_pSink(pSink) {}

    /// Does nothing while a filter is attached, or for an effect that the host has made. The stage may be null.
    void Add(IKroVideoEffect& effect, tolan::IDaxVideoProcessing* pProcessor);
    /// Takes the attached filter out, whichever effect it came from.
    void Remove(IKroVideoEffect& effect, tolan::IDaxVideoProcessing* pProcessor);
    /// Lets go of the filter, and returns when it has left the sink.
    void Release();

    bool IsAdded() const { return m_bPortraitFilterAdded; }
    /// Can be null even when IsAdded.
    RefPtr<tolan::IDaxVideoPortraitFilter> Filter() const { return m_pPortraitFilter.Load(); }

private:
    tolan::IDaxFenraFilterSink* const m_pSink;
    std::atomic<bool> m_bPortraitFilterAdded{false};
    CYqGuarded<RefPtr<tolan::IDaxVideoPortraitFilter>> m_pPortraitFilter;
};

}  // namespace kro
