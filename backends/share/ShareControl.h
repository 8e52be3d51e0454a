// Lets a test arrange the virtual desktop and play the part of the sharing module. The client never sees it.
//
// Every call that the module receives is in the probe's journal (backends/util/YqProbe.h), and its answer can be
// forced there: entry points under their own name, capturer calls as "IShareCaptureEngine::<method>".
// Capturers follow the utility library's clock: while it is frozen, they capture one frame at Start and one per
// request.
#pragma once

#include <functional>

#include "backends/share/VirtualDesktop.h"
#include "platform/share/ShareModule.h"

namespace kro::share_module {

/// What the capture statistics report in place of the measured figures.
struct CaptureLoad {
    float fFrameRate;
    bool bBusy;
};

class IShareControl {
public:
    /// Back to the default desktop and to measured statistics.
    virtual void Reset() = 0;

    /// Changes the desktop. Enumerators report the differences, and the next frame shows them.
    virtual void EditDesktop(const std::function<void(VirtualDesktop&)>& edit) = 0;
    /// Has every enumerator of the type report the event, listed or not. An id of 0 stands for no source.
    virtual void RaiseSourceEvent(uint32_t uEvent, ShareSourceType eType, uint64_t uId) = 0;

    virtual void SetCaptureLoad(CaptureLoad load) = 0;

    virtual size_t CapturerCount() = 0;
    /// The sink of the newest capturer, or null. Call it to report anything as the module would, while the capturer
    /// exists.
    virtual IShareCaptureEngineSink* CapturerSink() = 0;
    virtual IShareCaptureEngineSink* PickerSink() = 0;
    /// The client's factory; null while the client has not loaded the module.
    virtual ShareFrameBufferFactory* FrameBufferFactory() = 0;

protected:
    ~IShareControl() = default;
};

/// A test resolves this name in the module's file (tests/support/ShareModule.h does).
KRO_SHARE_ENTRY IShareControl* GetShareControl();

}  // namespace kro::share_module
