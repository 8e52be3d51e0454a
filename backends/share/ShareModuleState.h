// What the objects of the sharing module have in common.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "backends/share/ShareControl.h"
#include "platform/util/YqGuarded.h"
#include "platform/util/YqThread.h"

namespace kro::share_module {

class ShareCapturer;
class ShareSourceEnumerator;

/// One per loaded module, used from any thread. The contents have a leaf lock: an object's own lock may be
/// held while it is taken, never the other way round. From Startup to Shutdown there are two threads.
class ShareModuleState {
public:
    struct Contents {
        VirtualDesktop desktop = DefaultDesktop();
        ShareFrameBufferFactory* pFactory = nullptr;
        IShareCaptureEngineSink* pPickerSink = nullptr;
        std::optional<CaptureLoad> load;
        std::vector<std::shared_ptr<ShareCapturer>> capturers;
        std::vector<std::shared_ptr<ShareSourceEnumerator>> enumerators;
        std::shared_ptr<AYqThread> pCaptureThread;  ///< Paints and delivers the frames of all capturers.
        std::shared_ptr<AYqThread> pSourceThread;   ///< Reports the events of all enumerators.
    };

    /// Runs the function on the contents under the lock, and returns a copy of its result.
    template <class Function>
    static auto With(Function&& function) {
        return function(*Instance().m_contents.Lock());
    }

    template <class Field>
    static Field Get(Field Contents::*field) {
        return With([&](Contents& contents) { return contents.*field; });
    }

    template <class Field, class Value>
    static void Set(Field Contents::*field, const Value& value) {
        With([&](Contents& contents) { contents.*field = value; });
    }

    static void Startup(ShareFrameBufferFactory* pFactory);
    /// Ends the threads, and silences the objects that the client still holds.
    static void Shutdown();

    static void RefreshEnumerators();
    /// Has the enumerators of the type report an event; an id of 0 stands for no source.
    static void RaiseSourceEvent(ShareSourceEvent eEvent, ShareSourceType eType, uint64_t uId);

private:
    static ShareModuleState& Instance();

    CYqGuarded<Contents> m_contents;
};

using Module = ShareModuleState;

}  // namespace kro::share_module
