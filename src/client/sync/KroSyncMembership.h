#pragma once

#include <optional>

#include "kro/KroMediaSync.h"
#include "platform/util/RefPtr.h"
#include "platform/util/YqMutex.h"

namespace kro {

/// What a sync box has told a track: the state behind the track's IKroMediaSyncObject.
///
/// Any thread may call it. Its recursive lock guards both fields and is held during a report, so a track that has lost
/// the source role cannot disturb the clock of its successor.
class CKroSyncMembership {
public:
    void SetSource(bool bSource) {
        const std::lock_guard lock(m_lock);
        m_bSource = bSource;
    }

    /// Null leaves the box.
    void SetController(IKroMediaSyncController* pController) {
        const std::lock_guard lock(m_lock);
        m_pController = pController;
    }

    /// Null while the track is in no box.
    RefPtr<IKroMediaSyncController> Controller() const {
        const std::lock_guard lock(m_lock);
        return m_pController;
    }

    /// Runs report(IKroMediaSyncController&) under the lock and answers its result; nothing unless the track is the
    /// source of a box.
    template <typename F>
    std::optional<KroResult> AsSource(F report) const {
        const std::lock_guard lock(m_lock);
        const RefPtr<IKroMediaSyncController> pController = m_bSource ? m_pController : nullptr;
        return pController ? std::optional<KroResult>(report(*pController)) : std::nullopt;
    }

    /// Sets the common time if the track is the source.
    void ReportTimestamp(uint32_t uTimestamp) const {
        AsSource([&](IKroMediaSyncController& controller) { return controller.SetCommonTimestamp(uTimestamp); });
    }

private:
    mutable CYqMutexThreadRecursive m_lock;
    RefPtr<IKroMediaSyncController> m_pController;
    bool m_bSource = false;
};

}  // namespace kro
