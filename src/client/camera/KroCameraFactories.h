// The camera objects that are handed to the host. Each factory gives one reference, or a failure and writes nothing.
#pragma once

#include "kro/KroMediaDevice.h"
#include "kro/KroVideoEffect.h"

namespace kro {

KroResult CreateVideoCaptureEnumerator(IKroMediaDeviceEnumerator** ppEnumerator);
KroResult CreateVideoCaptureDeviceNotifier(IKroMediaDeviceNotifier** ppNotifier);
/// Takes a notifier made by CreateVideoCaptureDeviceNotifier off the video engine's list for good, without a trace
/// line: it is called when the library is unloaded. Returns when no call of the engine is in flight into it.
void StopVideoCaptureDeviceNotifications(IKroMediaDeviceNotifier& notifier);
KroResult CreateVideoEffect(KroVideoEffect eType, IKroVideoEffect** ppEffect);

}  // namespace kro
