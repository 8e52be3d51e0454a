#pragma once

#include <mutex>
#include <thread>
#include <vector>

#include "platform/util/RefPtr.h"
#include "platform/util/YqMutex.h"
#include "platform/video/DaxDeliverer.h"

namespace kro {

/// The deliverers that were appended to a screen capture engine, each served at its own minimum interval.
///
/// Any thread may call it. m_mtxDeliver guards all members and is never held while a deliverer runs or is released.
class CKroVideoDelivererList {
public:
    /// Log lines are written in the name of the engine: pszClass, and pszIntervalClass in the line of SetInterval.
    CKroVideoDelivererList(const void* pEngine, const char* pszClass, const char* pszIntervalClass)
        : m_pEngine(pEngine), m_pszClass(pszClass), m_pszIntervalClass(pszIntervalClass) {}

    KroResult Append(tolan::IDaxVideoDeliverer* pDeliverer);
    /// The deliverer gets no picture after this has returned. Deliveries are held back while it waits, for 1.2 s at
    /// most, for those that run on other threads.
    KroResult Remove(tolan::IDaxVideoDeliverer* pDeliverer);
    KroResult SetInterval(tolan::IDaxVideoDeliverer* pDeliverer, uint32_t uIntervalMs);

    void DoDeliverImage(tolan::IDaxVideoSample* pSample);

private:
    struct Entry {
        RefPtr<tolan::IDaxVideoDeliverer> pDeliverer;
        uint32_t uIntervalMs = 0;
        int64_t iLastDeliveryMs = 0;  ///< 0 for never.
    };

    std::vector<Entry>::iterator Find(tolan::IDaxVideoDeliverer* pDeliverer);
    /// False when the wait has run out.
    bool WaitForDeliverDone(std::unique_lock<CYqMutexThread>& lock);
    /// Whether the deliverer gets the present picture, which then starts its next interval.
    bool TakeTurn(tolan::IDaxVideoDeliverer* pDeliverer);

    const void* const m_pEngine;
    const char* const m_pszClass;
    const char* const m_pszIntervalClass;

    CYqMutexThread m_mtxDeliver;
    CYqConditionVariable m_deliveryEnded;
    std::vector<Entry> m_entries;
    std::vector<std::thread::id> m_deliveringThreads;
    uint32_t m_uRemovals = 0;
};

}  // namespace kro
