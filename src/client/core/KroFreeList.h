#pragma once

#include <utility>

#include "platform/util/RefPtr.h"

namespace kro {

template <class T>
class FreeList;

/// The base of a reference-counted `T` that can wait in one FreeList at a time.
template <class T>
class FreeListEntry {
public:
    bool IsInFreeList() const { return m_bListed; }

private:
    friend class FreeList<T>;
    RefPtr<T> m_pNext;
    bool m_bListed = false;
};

/// Objects that wait for reuse, oldest first, with one reference each. The links are in the objects, so the list
/// never touches the heap. No lock: its owner serialises the calls.
template <class T>
class FreeList {
public:
    FreeList() = default;
    FreeList(const FreeList&) = delete;
    FreeList& operator=(const FreeList&) = delete;
    ~FreeList() { Clear(); }

    void Append(RefPtr<T> pEntry) {
        pEntry->m_bListed = true;
        RefPtr<T>* pLink = std::exchange(m_pEnd, &pEntry->m_pNext);
        *pLink = std::move(pEntry);
    }

    /// Null when the list is empty.
    RefPtr<T> TakeFirst() { return Unlink(m_pFirst); }

    /// Takes the oldest of the entries with the lowest unsigned `cost(entry)`; a cost of 0 ends the search.
    template <class Cost>
    RefPtr<T> TakeCheapest(Cost cost) {
        RefPtr<T>* pBest = &m_pFirst;
        uint64_t bestCost = UINT64_MAX;
        for (RefPtr<T>* pLink = &m_pFirst; *pLink && bestCost != 0; pLink = &(*pLink)->m_pNext) {
            if (const uint64_t entryCost = cost(**pLink); entryCost < bestCost) {
                bestCost = entryCost;
                pBest = pLink;
            }
        }
        return Unlink(*pBest);
    }

    /// One entry at a time: releasing the chain as a whole would recurse once per entry.
    void Clear() {
        while (TakeFirst()) {
        }
    }

private:
    RefPtr<T> Unlink(RefPtr<T>& link) {
        RefPtr<T> pEntry = std::move(link);
        if (pEntry) {
            link = std::move(pEntry->m_pNext);
            pEntry->m_bListed = false;
            if (!link) {
                m_pEnd = &link;
            }
        }
        return pEntry;
    }

    RefPtr<T> m_pFirst;
    RefPtr<T>* m_pEnd = &m_pFirst;
};

}  // namespace kro
