#pragma once

#include <algorithm>
#include <vector>

#include "platform/audio/ZubTypes.h"
#include "platform/util/RefPtr.h"
#include "platform/util/YqGuarded.h"

namespace zub {

/// Reference-counted sinks of rare events. Unlike in CYqSinkList, removal never waits: the remover may hold a lock
/// that the callback needs, so a reference keeps the sink alive through the call instead. Any thread.
template <typename Sink>
class CEventSinks {
public:
    ZubResult Add(Sink* pSink) {
        if (!pSink) {
            return ZUB_E_INVALID_PARAMETER;
        }
        const auto sinks = m_sinks.Lock();
        if (std::ranges::count(*sinks, pSink) == 0) {
            sinks->push_back(pSink);
        }
        return ZUB_OK;
    }

    ZubResult Remove(Sink* pSink) {
        std::erase(*m_sinks.Lock(), pSink);
        return ZUB_OK;
    }

    /// Calls call(Sink&) for each sink, and answers for how many.
    template <typename F>
    size_t Notify(F&& call) {
        size_t uCalls = 0;
        for (Sink* pSink : m_sinks.Load()) {
            if (const kro::RefPtr<Sink> pHeld = HoldIfListed(pSink)) {
                call(*pHeld);
                ++uCalls;
            }
        }
        return uCalls;
    }

    /// Empties the list and then calls those that were in it, so that a sink which adds itself again stays.
    template <typename F>
    void Dismiss(F&& call) {
        std::vector<kro::RefPtr<Sink>> held;
        {
            const auto sinks = m_sinks.Lock();
            held.assign(sinks->begin(), sinks->end());
            sinks->clear();
        }
        for (const kro::RefPtr<Sink>& pSink : held) {
            call(*pSink);
        }
    }

private:
    kro::RefPtr<Sink> HoldIfListed(Sink* pSink) {
        const auto sinks = m_sinks.Lock();
        return std::ranges::count(*sinks, pSink) != 0 ? pSink : nullptr;
    }

    CYqGuarded<std::vector<Sink*>> m_sinks;
};

}  // namespace zub
