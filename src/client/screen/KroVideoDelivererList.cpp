#include "screen/KroVideoDelivererList.h"

#include <algorithm>
#include <chrono>

#include "platform/util/YqClock.h"
#include "screen/KroScreenTrace.h"

#define KRO_ENGINE_TRACE(level, message) KRO_TRACE(level, message << kScreenShareTag << ThisTag{m_pEngine})

namespace kro {
namespace {

using tolan::IDaxVideoDeliverer;

constexpr std::chrono::milliseconds kLongestWait{1200};

}  // namespace

KroResult CKroVideoDelivererList::Append(IDaxVideoDeliverer* pDeliverer) {
    KRO_ENGINE_TRACE(KroTraceLevel_Info, m_pszClass << "::AppendVideoDeliverer, ptr=" << pDeliverer);
    if (!pDeliverer) {
        return KRO_E_INVALIDARG;
    }
    const std::lock_guard lock(m_mtxDeliver);
    if (Find(pDeliverer) == m_entries.end()) {
        m_entries.push_back({pDeliverer});
    }
    return KRO_S_OK;
}

KroResult CKroVideoDelivererList::Remove(IDaxVideoDeliverer* pDeliverer) {
    KRO_ENGINE_TRACE(KroTraceLevel_Info, m_pszClass << "::RemoveVideoDeliverer, ptr=" << pDeliverer);
    if (!pDeliverer) {
        return KRO_E_INVALIDARG;
    }
    RefPtr<IDaxVideoDeliverer> pRemoved;
    std::unique_lock lock(m_mtxDeliver);
    const bool bDone = WaitForDeliverDone(lock);
    if (const auto it = Find(pDeliverer); it != m_entries.end()) {
        pRemoved = std::move(it->pDeliverer);
        m_entries.erase(it);
    }
    lock.unlock();
    if (!bDone) {
        KRO_ENGINE_TRACE(KroTraceLevel_Error,
                         m_pszClass << "::WaitForDeliverDone, deliver callback blocked for more than 1.2 seconds.");
    }
    return KRO_S_OK;
}

KroResult CKroVideoDelivererList::SetInterval(IDaxVideoDeliverer* pDeliverer, uint32_t uIntervalMs) {
    KRO_ENGINE_TRACE(KroTraceLevel_Info, m_pszIntervalClass << "::ConfigVideoDeliverInterval, pVideoDeliverer="
                                                            << pDeliverer << ",interval=" << uIntervalMs);
    if (!pDeliverer) {
        return KRO_E_INVALIDARG;
    }
    const std::lock_guard lock(m_mtxDeliver);
    if (const auto it = Find(pDeliverer); it != m_entries.end()) {
        it->uIntervalMs = uIntervalMs;
        it->iLastDeliveryMs = 0;
    }
    return KRO_S_OK;
}

void CKroVideoDelivererList::DoDeliverImage(tolan::IDaxVideoSample* pSample) {
    std::unique_lock lock(m_mtxDeliver);
    if (m_uRemovals != 0) {
        lock.unlock();
        KRO_ENGINE_TRACE(KroTraceLevel_Info, m_pszClass << "::DoDeliverImage, in removing, so discard.");
        return;
    }
    if (m_entries.empty()) {
        return;
    }
    std::vector<Entry> entries = m_entries;
    m_deliveringThreads.push_back(std::this_thread::get_id());
    lock.unlock();

    for (const Entry& entry : entries) {
        if (TakeTurn(entry.pDeliverer.Get())) {
            entry.pDeliverer->DeliverImage(pSample);
        }
    }
    entries.clear();  // Before a waiting removal returns, whose caller may then destroy the deliverer.

    lock.lock();
    m_deliveringThreads.erase(std::ranges::find(m_deliveringThreads, std::this_thread::get_id()));
    m_deliveryEnded.notify_all();
}

std::vector<CKroVideoDelivererList::Entry>::iterator CKroVideoDelivererList::Find(IDaxVideoDeliverer* pDeliverer) {
    return std::ranges::find_if(m_entries, [&](const Entry& entry) { return entry.pDeliverer == pDeliverer; });
}

bool CKroVideoDelivererList::WaitForDeliverDone(std::unique_lock<CYqMutexThread>& lock) {
    ++m_uRemovals;
    const bool bDone = m_deliveryEnded.wait_for(lock, kLongestWait, [this] {
        return std::ranges::all_of(m_deliveringThreads, [](auto id) { return id == std::this_thread::get_id(); });
    });
    --m_uRemovals;
    return bDone;
}

bool CKroVideoDelivererList::TakeTurn(IDaxVideoDeliverer* pDeliverer) {
    const std::lock_guard lock(m_mtxDeliver);
    const auto it = Find(pDeliverer);
    if (m_uRemovals != 0 || it == m_entries.end()) {
        return false;
    }
    const int64_t iNowMs = YqNowMs();
    if (it->iLastDeliveryMs != 0 && iNowMs - it->iLastDeliveryMs < it->uIntervalMs) {
        return false;
    }
    it->iLastDeliveryMs = iNowMs;
    return true;
}

}  // namespace kro
