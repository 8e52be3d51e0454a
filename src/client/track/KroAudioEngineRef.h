#pragma once

#include <memory>

#include "core/KroTrace.h"
#include "kro/KroResult.h"
#include "platform/audio/ZubRecords.h"
#include "platform/util/YqGuarded.h"

class IZubAudioEngine;

namespace kro {

using AudioEnginePtr = std::shared_ptr<IZubAudioEngine>;

/// An object's weak reference to the audio engine of its call. Any thread may call it; a leaf lock guards it.
class CKroAudioEngineRef {
public:
    /// `pClass` is a literal: the owner's name in the log.
    CKroAudioEngineRef(std::weak_ptr<IZubAudioEngine> pEngine, const char* pClass, ThisTag owner)
        : m_pEngine(std::move(pEngine)), m_pClass(pClass), m_owner(owner) {}

    /// Null when the engine is gone.
    AudioEnginePtr Lock() const { return m_pEngine.Lock()->lock(); }
    /// The same, but a missing engine is reported as "Class::Operation  m_pEngine expired!".
    AudioEnginePtr LockOrExpired(const char* pOperation) const { return LockOrLog(pOperation, "  m_pEngine expired!"); }
    /// The same with "Class::Operation, audio engine is NULL".
    AudioEnginePtr LockOrNull(const char* pOperation) const { return LockOrLog(pOperation, ", audio engine is NULL"); }
    /// The same with "Class::Operation" and any other ending.
    AudioEnginePtr LockOrLog(const char* pOperation, const char* pEnding,
                             KroTraceLevel eLevel = KroTraceLevel_Warning) const;

    std::weak_ptr<IZubAudioEngine> Weak() const { return m_pEngine.Load(); }
    void Reset() { m_pEngine.Store({}); }

    const char* OwnerClass() const { return m_pClass; }
    ThisTag Owner() const { return m_owner; }

private:
    CYqGuarded<std::weak_ptr<IZubAudioEngine>> m_pEngine;
    const char* const m_pClass;
    const ThisTag m_owner;
};

/// The usual answer of an operation whose outcome is that of one call to the engine.
constexpr KroResult OkOrFail(KroResult engineResult) {
    return engineResult == KRO_S_OK ? KRO_S_OK : KRO_E_FAIL;
}

/// Hands the record to the engine's metrics sink, if it has one.
void ReportAudioMetrics(const AudioEnginePtr& pEngine, ZubMetricsId eId, const ZubMetricsRecord& record);

/// Gives the process-wide option `eScope` the call id as decimal text.
void AnnounceCallId(int32_t eScope, uint32_t uCallId);

/// Switches the dumps of these modules, in order; switching on restarts a running dump. The last call decides between
/// KRO_S_OK and KRO_E_FAIL.
KroResult SwitchDumpGroup(IZubAudioEngine& engine, std::initializer_list<uint32_t> modules, bool bEnable);

}  // namespace kro
