// How the audio engine's callbacks get to thread 0.
#pragma once

#include "platform/util/RefPtr.h"
#include "platform/util/YqThread.h"

namespace kro {

/// Where posted events and the key-tone timer run; null while the library is not initialised.
inline AYqThread* EventThread() {
    return GetThread(0);
}

/// Runs deliver(), which holds copies of all it needs, on thread 0, and keeps `pOwner` alive until then. False, with
/// nothing done, when there is no thread 0.
template <typename Owner, typename Deliver>
bool PostAudioEvent(Owner* pOwner, const Deliver& deliver) {
    AYqThread* pThread = EventThread();
    if (pThread) {
        PostInvokeEvent(pThread, [pHeld = RefPtr(pOwner), deliver] { deliver(); });
    }
    return pThread != nullptr;
}

}  // namespace kro
