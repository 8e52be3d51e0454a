#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/util/YqMutex.h"

/// The objects that a backend calls out to. Sink is a pointer, a RefPtr, or anything else that copies and compares.
///
/// Any thread may call it. No lock is held during a call, and calling allocates nothing. Taking a sink out returns
/// only when no call into it is in flight, except from inside such a call. The list must outlive its calls.
template <typename Sink>
class CYqSinkList {
public:
    /// False for a sink that is there already.
    bool Add(Sink sink) {
        const std::lock_guard lock(m_mutex);
        if (std::ranges::find(m_entries, sink, &Entry::sink) != m_entries.end()) {
            return false;
        }
        m_entries.push_back({m_uNextTicket++, std::move(sink)});
        return true;
    }

    /// False for a sink that is not there.
    bool Remove(const Sink& sink) {
        return RemoveIf([&](const Sink& candidate) { return candidate == sink; });
    }

    /// The predicate runs under the list's lock. False when it matches nothing.
    template <typename Predicate>
    bool RemoveIf(Predicate matches) {
        return Change(matches, std::nullopt);
    }

    void Clear() {
        RemoveIf([](const Sink&) { return true; });
    }

    /// Makes the sink the only one, in one step.
    void Replace(Sink sink) {
        Change([](const Sink&) { return true; }, std::move(sink));
    }

    size_t Size() const {
        const std::lock_guard lock(m_mutex);
        return m_entries.size();
    }

    bool IsEmpty() const { return Size() == 0; }

    /// Calls call(const Sink&) for each sink in the order of adding, and answers for how many.
    template <typename F>
    size_t ForEach(F&& call) {
        size_t uCalls = 0;
        std::unique_lock lock(m_mutex);
        const uint64_t uEnd = m_uNextTicket;
        for (uint64_t uNext = 0; uNext < uEnd; ++uCalls) {
            const auto it = std::ranges::lower_bound(m_entries, uNext, {}, &Entry::uTicket);
            if (it == m_entries.end() || it->uTicket >= uEnd) {
                break;
            }
            uNext = it->uTicket + 1;
            CallUnlocked(lock, *it, call);
        }
        return uCalls;
    }

private:
    struct Entry {
        uint64_t uTicket;
        Sink sink;
    };

    /// A call in flight, on its caller's stack.
    struct Flight {
        uint64_t uTicket;
        const Sink* pSink;
        std::thread::id thread;
        Flight* pNext;
    };

    template <typename F>
    void CallUnlocked(std::unique_lock<CYqMutexThread>& lock, const Entry& entry, F& call) {
        std::optional<Sink> sink(entry.sink);
        Flight flight{entry.uTicket, &*sink, std::this_thread::get_id(), m_pFlights};
        m_pFlights = &flight;
        lock.unlock();
        call(std::as_const(*sink));
        lock.lock();
        Flight** ppLink = &m_pFlights;
        while (*ppLink != &flight) {
            ppLink = &(*ppLink)->pNext;
        }
        *ppLink = flight.pNext;
        m_landed.notify_all();
        if constexpr (!std::is_trivially_destructible_v<Sink>) {
            if (std::ranges::find(m_entries, flight.uTicket, &Entry::uTicket) == m_entries.end()) {
                lock.unlock();  // The copy may be the last reference.
                sink.reset();
                lock.lock();
            }
        }
    }

    template <typename Predicate>
    bool Change(Predicate matches, std::optional<Sink> added) {
        std::vector<Entry> removed;  // Released after the lock.
        std::unique_lock lock(m_mutex);
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (matches(std::as_const(it->sink))) {
                removed.push_back(std::move(*it));
                it = m_entries.erase(it);
            } else {
                ++it;
            }
        }
        const uint64_t uEnd = m_uNextTicket;
        if (added) {
            m_entries.push_back({m_uNextTicket++, std::move(*added)});
        }
        m_landed.wait(lock, [&] { return !MustWait(matches, uEnd); });
        return !removed.empty();
    }

    /// Goes by the flights and not by what was removed: an earlier removal from inside a call did not wait.
    template <typename Predicate>
    bool MustWait(Predicate& matches, uint64_t uEnd) const {
        bool bInFlight = false;
        for (const Flight* p = m_pFlights; p; p = p->pNext) {
            if (p->uTicket < uEnd && matches(*p->pSink)) {
                if (p->thread == std::this_thread::get_id()) {
                    return false;
                }
                bInFlight = true;
            }
        }
        return bInFlight;
    }

    mutable CYqMutexThread m_mutex;
    CYqConditionVariable m_landed;
    std::vector<Entry> m_entries;
    Flight* m_pFlights = nullptr;
    uint64_t m_uNextTicket = 0;
};

/// At most one sink, under the rules of CYqSinkList. Pointer is a plain pointer or a RefPtr.
template <typename Pointer>
class CYqSinkSlot {
public:
    /// Null empties the slot.
    void Set(Pointer pSink) {
        if (pSink) {
            m_list.Replace(std::move(pSink));
        } else {
            m_list.Clear();
        }
    }

    /// Empties the slot if it holds that sink, and says whether it did.
    bool Remove(const Pointer& pSink) { return m_list.Remove(pSink); }

    bool IsSet() const { return !m_list.IsEmpty(); }

    /// Calls call(sink&); false when the slot is empty.
    template <typename F>
    bool Call(F&& call) {
        return m_list.ForEach([&](const Pointer& pSink) { call(*pSink); }) != 0;
    }

private:
    CYqSinkList<Pointer> m_list;
};
