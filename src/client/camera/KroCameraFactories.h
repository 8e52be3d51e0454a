// The camera objects that are handed to the host. Each factory gives one reference, or a failure and writes nothing.
#pragma once

#include "kro/KroMediaDevice.h"
#include "kro/KroVideoEffect.h"

namespace kro {

KroResult CreateVideoCaptureEnumerator(IKroMediaDeviceEnumerator** ppEnumerator);
KroResult CreateVideoCaptureDeviceNotifier(IKroMediaDeviceNotifier** ppNotifier);
KroResult CreateVideoEffect(KroVideoEffect eType, IKroVideoEffect** ppEffect);

}  // namespace kro
