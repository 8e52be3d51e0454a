/*
 * Gives a test one static object through which it edits the state that the module's capturers and
 * enumerators work from, and reads back the sinks and the factory the client handed in.
 */
#include "backends/share/ShareControl.h"

#include "backends/share/ShareCapturer.h"
#include "backends/share/ShareModuleState.h"

namespace kro::share_module {
namespace {

using Contents = Module::Contents;

class ShareControl final : public IShareControl {
public:
    void Reset() override {
        Module::Set(&Contents::load, std::nullopt);
        // Goes through EditDesktop so that enumerators also learn of the return to the default
        // desktop.
        EditDesktop([](VirtualDesktop& desktop) { desktop = DefaultDesktop(); });
    }

    void EditDesktop(const std::function<void(VirtualDesktop&)>& edit) override {
        Module::With([&](Contents& contents) { edit(contents.desktop); });
        // Must follow the edit, since enumerators report differences from the desktop as it now
        // is.
        Module::RefreshEnumerators();
    }

    void RaiseSourceEvent(uint32_t uEvent, ShareSourceType eType, uint64_t uId) override {
        Module::RaiseSourceEvent(static_cast<ShareSourceEvent>(uEvent), eType, uId);
    }

    void SetCaptureLoad(CaptureLoad load) override { Module::Set(&Contents::load, load); }
    size_t CapturerCount() override { return Module::Get(&Contents::capturers).size(); }

    IShareCaptureEngineSink* CapturerSink() override {
        // The copied list holds shared ownership, so the newest capturer stays alive while its
        // sink is fetched.
        const auto capturers = Module::Get(&Contents::capturers);
        return capturers.empty() ? nullptr : capturers.back()->Sink();
    }

    IShareCaptureEngineSink* PickerSink() override { return Module::Get(&Contents::pPickerSink); }
    ShareFrameBufferFactory* FrameBufferFactory() override { return Module::Get(&Contents::pFactory); }
};

}  // namespace

IShareControl* GetShareControl() {
    static ShareControl control;
    return &control;
}

}  // namespace kro::share_module
