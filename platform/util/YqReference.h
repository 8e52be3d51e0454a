#pragma once

#include <atomic>
#include <cstdint>

#include "kro/KroUnknown.h"
#include "platform/util/YqMutex.h"

/// A reference count that starts at 0 and may be changed from any thread. The count is atomic whatever the mutex.
template <typename Mutex>
class CYqReferenceControlT {
public:
    CYqReferenceControlT() = default;
    CYqReferenceControlT(const CYqReferenceControlT&) = delete;
    CYqReferenceControlT& operator=(const CYqReferenceControlT&) = delete;
    virtual ~CYqReferenceControlT() = default;

    uint32_t AddReference() { return m_uReferences.fetch_add(1, std::memory_order_relaxed) + 1; }

    /// For callers that know the object without owning it: adds a reference unless the last one has gone.
    [[nodiscard]] bool TryAddReference() {
        uint32_t uCount = GetReference();
        while (uCount != 0 && !m_uReferences.compare_exchange_weak(uCount, uCount + 1, std::memory_order_relaxed)) {
        }
        return uCount != 0;
    }

    /// Kept out of line: inlined, the destruction bloats every holder and misleads the compiler's checks.
    [[gnu::noinline]] uint32_t ReleaseReference() {
        const uint32_t uCount = m_uReferences.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (uCount == 0) {
            OnReferenceDestory();
        }
        return uCount;
    }

    uint32_t GetReference() const { return m_uReferences.load(std::memory_order_acquire); }

protected:
    /// Runs once when the count reaches 0, on the releasing thread, with no lock held.
    virtual void OnReferenceDestory() { delete this; }

private:
    std::atomic<uint32_t> m_uReferences{0};
};

namespace kro {

/// The end of every chain of QueryInterface: it offers nothing.
class CKroUnknownImpl : public CYqReferenceControlT<CYqMutexThread> {
public:
    virtual KroResult QueryInterface(const _tagUUID&, void**) { return KRO_E_NOTAVAILABLE; }
};

}  // namespace kro
