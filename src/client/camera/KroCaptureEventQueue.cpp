/*
 * Delivers stored events to the owner one at a time, on whichever thread holds the claim. A thread
 * pushes first, then claims, and delivers only if the claim succeeded. A failed claim needs no
 * retry, because the thread already delivering finds the new event in its loop.
 */
#include "camera/KroCaptureEventQueue.h"

namespace kro {

void CKroCaptureEventQueue::Open() {
    const std::lock_guard lock(m_mutex);
    m_bOpen = true;
}

void CKroCaptureEventQueue::Close() {
    std::unique_lock lock(m_mutex);
    m_bOpen = false;
    m_events.clear();
    m_deliveryEnded.wait(lock, [this] {
        // Close called from inside a callback runs on the delivering thread, which would otherwise
        // wait for itself for ever.
        return m_deliveringThread == std::thread::id() || m_deliveringThread == std::this_thread::get_id();
    });
}

void CKroCaptureEventQueue::Push(Event event) {
    const std::lock_guard lock(m_mutex);
    if (m_bOpen) {
        m_events.push_back(std::move(event));
    }
}

bool CKroCaptureEventQueue::Claim() {
    const std::lock_guard lock(m_mutex);
    if (m_deliveringThread != std::thread::id()) {
        return false;
    }
    m_deliveringThread = std::this_thread::get_id();
    return true;
}

bool CKroCaptureEventQueue::IsBusyElsewhere() {
    const std::lock_guard lock(m_mutex);
    return m_deliveringThread != std::thread::id() && m_deliveringThread != std::this_thread::get_id();
}

void CKroCaptureEventQueue::Deliver() {
    std::unique_lock lock(m_mutex);
    while (!m_events.empty()) {
        const Event event = std::move(m_events.front());
        m_events.pop_front();
        lock.unlock();
        event(m_owner);
        lock.lock();
    }
    // Cleared under the same lock that found the queue empty, so an event pushed later finds Claim
    // free.
    m_deliveringThread = {};
    m_deliveryEnded.notify_all();
}

}  // namespace kro
