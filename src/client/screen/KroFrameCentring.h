#pragma once

#include "platform/util/RefPtr.h"
#include "platform/video/DaxVideoSample.h"

namespace kro {

/// A black picture of that size with the sample in its middle. Null when the sample is to go on as it is: it has that
/// size or a larger one, is not packed RGB, or there is no memory. `pTrack` is for the log.
RefPtr<tolan::IDaxVideoSample> CenterCapturedSample(tolan::IDaxVideoSample& sample, int32_t iWidth, int32_t iHeight,
                                                    const void* pTrack);

}  // namespace kro
