#pragma once

#include "kro/KroScreenCapture.h"
#include "kro/KroScreenSource.h"
#include "platform/util/RefPtr.h"

// Each gives null without memory.
namespace kro {

/// Null also for KroScreenSourceType_Camera. The flag is the sharing module's.
RefPtr<IKroScreenSourceEnumerator> NewScreenSourceEnumerator(eKroScreenSourceType eType, bool bFlag);

/// The caller owns it and ends it with Release.
IKroWindowEnumerator* NewAsWindowEnumerator();

/// The engine that the host feeds; it also offers IKroExternalInputter. The deliverer must outlive it, or at least
/// its Stop.
RefPtr<IKroScreenCaptureEngine> NewExternalScreenCaptureEngine(IKroAsScreenCaptureEngineDeliverer* pDeliverer);

}  // namespace kro
