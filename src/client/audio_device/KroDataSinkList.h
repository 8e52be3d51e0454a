#pragma once

#include <algorithm>
#include <vector>

#include "core/KroTrace.h"

namespace kro {

/// Borrowed objects in the order of adding, each at most once. It logs in its owner's name and has no lock of its own.
template <typename Sink>
class CKroDataSinkList {
public:
    CKroDataSinkList(const char* pOwnerClass, ThisTag owner) : m_pOwnerClass(pOwnerClass), m_owner(owner) {}

    void Add(Sink* pSink) {
        if (std::ranges::count(m_sinks, pSink) != 0) {
            KRO_INFO(m_pOwnerClass << " AddDataSink::" << pSink << ", already exist!" << m_owner);
            return;
        }
        m_sinks.push_back(pSink);
        KRO_INFO(m_pOwnerClass << "::AddDataSink(), add new DataSink = " << pSink << ", vector size = " << Size()
                               << m_owner);
    }

    void Remove(Sink* pSink) {
        if (std::erase(m_sinks, pSink) == 0) {
            KRO_INFO(m_pOwnerClass << "::RemoveDataSink(), datasink do not exist, datasink = " << pSink << m_owner);
            return;
        }
        KRO_INFO(m_pOwnerClass << "::RemoveDataSink(), datasink = " << pSink << ", vector size = " << Size()
                               << m_owner);
    }

    uint32_t Size() const { return static_cast<uint32_t>(m_sinks.size()); }
    Sink& operator[](uint32_t uIndex) const { return *m_sinks[uIndex]; }

private:
    const char* const m_pOwnerClass;
    const ThisTag m_owner;
    std::vector<Sink*> m_sinks;
};

}  // namespace kro
