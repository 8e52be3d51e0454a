#include "backends/share/ShareModuleState.h"

#include <utility>

#include "backends/share/ShareCapturer.h"
#include "backends/share/ShareSources.h"
#include "platform/util/YqNeverDestroyed.h"

namespace kro::share_module {

namespace {

// Runs when the module is unloaded or the process exits. A host may still use the library from its own static
// destructors then, so the state is emptied and not destroyed. It is a finaliser of the module rather than the
// destructor of a static object, which would leave the process one more exit function at every load of the module.
__attribute__((destructor)) void EmptyTheState() {
    ShareModuleState::Shutdown();
    ShareModuleState::With([](ShareModuleState::Contents& contents) {
        contents.desktop = VirtualDesktop{};
        contents.capturers.shrink_to_fit();
        contents.enumerators.shrink_to_fit();
    });
}

}  // namespace

ShareModuleState& ShareModuleState::Instance() {
    static CYqNeverDestroyed<ShareModuleState> s_state;
    return *s_state;
}

void ShareModuleState::Startup(ShareFrameBufferFactory* pFactory) {
    Set(&Contents::pFactory, pFactory);
    Set(&Contents::pCaptureThread, std::shared_ptr<AYqThread>(MakeTaskThread("share-capture")));
    Set(&Contents::pSourceThread, std::shared_ptr<AYqThread>(MakeTaskThread("share-sources")));
}

void ShareModuleState::Shutdown() {
    for (const auto& pCapturer : Get(&Contents::capturers)) {
        pCapturer->SetSink(nullptr);
        pCapturer->Stop();
    }
    for (const auto& pEnumerator : Get(&Contents::enumerators)) {
        pEnumerator->SetSink(nullptr);
    }
    for (const auto thread : {&Contents::pCaptureThread, &Contents::pSourceThread}) {
        // The result is the last owner, so the thread is joined outside the lock.
        With([&](Contents& contents) { return std::exchange(contents.*thread, nullptr); });
    }
    Set(&Contents::pFactory, nullptr);
    Set(&Contents::pPickerSink, nullptr);
}

void ShareModuleState::RefreshEnumerators() {
    for (const auto& pEnumerator : Get(&Contents::enumerators)) {
        pEnumerator->Update();
    }
}

void ShareModuleState::RaiseSourceEvent(ShareSourceEvent eEvent, ShareSourceType eType, uint64_t uId) {
    for (const auto& pEnumerator : Get(&Contents::enumerators)) {
        if (pEnumerator->GetSourceType() == eType) {
            pEnumerator->Raise(eEvent, uId);
        }
    }
}

}  // namespace kro::share_module
