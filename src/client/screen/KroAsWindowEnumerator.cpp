#include <algorithm>

#include "screen/KroAsModule.h"
#include "screen/KroScreenFactories.h"

namespace kro {
namespace {

class CKroWindowCallback final : public WindowCallback {
public:
    explicit CKroWindowCallback(IKroWindowCallback& host) : m_host(host) {}

    bool OnWindow(const KroWindowInfo& window) override { return m_host.OnWindow(window); }

private:
    IKroWindowCallback& m_host;
};

/// It has no state, so any thread may call it.
class CKroAsWindowEnumerator final : public IKroWindowEnumerator {
public:
    bool EnumWindows(IKroWindowCallback* pCallback, Option eOption) override {
        if (!pCallback) {
            return false;
        }
        CKroWindowCallback callback(*pCallback);
        const auto eModuleOption = std::min(static_cast<ShareWindowOption>(eOption), ShareWindowOption_Shareable);
        return CKroAsModule::EnumWindows(&callback, eModuleOption) == kShareOk;
    }

    void Release() override { delete this; }
};

}  // namespace

IKroWindowEnumerator* NewAsWindowEnumerator() {
    return new (std::nothrow) CKroAsWindowEnumerator;
}

}  // namespace kro
