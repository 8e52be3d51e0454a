#pragma once

#include <cstdint>

#include "platform/util/YqMutex.h"

namespace kro {

/// Hears the count that its own AddExternalRef or ReleaseExternalRef has led to.
class IKroExternalRefSink {
public:
    virtual uint32_t OnExternalRefAdded(uint32_t uCount) = 0;
    virtual uint32_t OnRefReleased(uint32_t uCount) = 0;

protected:
    ~IKroExternalRefSink() = default;
};

/// Counts the users of something shared, such as the tracks that play. It owns nothing and destroys nothing.
class IKroExternalRef {
public:
    /// Both answer the new count, and tell it to the sink unless that is null.
    virtual uint32_t AddExternalRef(IKroExternalRefSink* pSink) = 0;
    virtual uint32_t ReleaseExternalRef(IKroExternalRefSink* pSink) = 0;
    virtual ~IKroExternalRef() = default;
};

/// Works from any thread. The sink is called under m_lock, so it hears counts in their order and may call back.
class CKroExternalRef : public IKroExternalRef {
public:
    uint32_t AddExternalRef(IKroExternalRefSink* pSink) override {
        const std::lock_guard lock(m_lock);
        const uint32_t uCount = ++m_uCount;
        if (pSink) {
            pSink->OnExternalRefAdded(uCount);
        }
        return uCount;
    }

    /// Wraps below 0 on purpose: reporting 0 again would stop the playback of others.
    uint32_t ReleaseExternalRef(IKroExternalRefSink* pSink) override {
        const std::lock_guard lock(m_lock);
        const uint32_t uCount = --m_uCount;
        if (pSink) {
            pSink->OnRefReleased(uCount);
        }
        return uCount;
    }

private:
    CYqMutexThreadRecursive m_lock;
    uint32_t m_uCount = 0;
};

}  // namespace kro
