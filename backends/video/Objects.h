// What the backend's reference-counted objects have in common: being handed out, and being found by tests.
#pragma once

#include <vector>

#include "backends/util/YqProbe.h"
#include "platform/util/YqGuarded.h"
#include "platform/util/YqNeverDestroyed.h"
#include "platform/video/DaxObject.h"

namespace tolan {

using namespace kro;

/// The body of a factory: a new T goes to the out-pointer with one reference.
template <typename T, typename Interface, typename... Args>
KroResult HandOut(Interface** ppObject, Args&&... args) {
    if (!ppObject) {
        return KRO_E_INVALIDARG;
    }
    *ppObject = MakeRef<T>(std::forward<Args>(args)...).Detach();
    return *ppObject ? KRO_S_OK : KRO_E_OUTOFMEMORY;
}

/// The body of a getter.
template <typename T, typename Value>
KroResult Answer(T* pTarget, const Value& value) {
    if (!pTarget) {
        return KRO_E_INVALIDARG;
    }
    *pTarget = value;
    return KRO_S_OK;
}

/// The body of a getter with an untyped buffer, which must have room for the value.
template <typename Value>
KroResult Answer(void* pBuffer, uint32_t uSize, const Value& value) {
    if (!pBuffer || uSize < sizeof(Value)) {
        return KRO_E_INVALIDARG;
    }
    std::memcpy(pBuffer, &value, sizeof(Value));
    return KRO_S_OK;
}

/// Keeps its owner in a process-wide list of all Ts. It must be the owner's last member.
template <typename T>
class CListed {
public:
    explicit CListed(T* pOwner) : m_pOwner(pOwner) { List().Lock()->push_back(pOwner); }
    CListed(const CListed&) = delete;
    CListed& operator=(const CListed&) = delete;
    ~CListed() { std::erase(*List().Lock(), m_pOwner); }

    /// Those whose destruction has not begun, oldest first.
    static std::vector<RefPtr<T>> All() {
        std::vector<RefPtr<T>> all;
        const auto list = List().Lock();
        for (T* pObject : *list) {
            if (RefPtr<T> pAlive = TryRef(pObject)) {
                all.push_back(std::move(pAlive));
            }
        }
        return all;
    }

    /// What each one's Inspect says.
    static auto InspectAll() {
        std::vector<decltype(std::declval<T&>().Inspect())> states;
        for (const RefPtr<T>& pObject : All()) {
            states.push_back(pObject->Inspect());
        }
        return states;
    }

    /// For how many Raise found a sink.
    template <typename F>
    static size_t RaiseOnAll(const F& raise) {
        size_t uCount = 0;
        for (const RefPtr<T>& pObject : All()) {
            uCount += pObject->Raise(raise) ? 1U : 0U;
        }
        return uCount;
    }

private:
    static CYqGuarded<std::vector<T*>>& List() {
        static CYqNeverDestroyed<CYqGuarded<std::vector<T*>>> s_list;
        return *s_list;
    }

    T* const m_pOwner;
};

}  // namespace tolan
