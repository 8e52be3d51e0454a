#pragma once

#include "kro/KroAudioEngineStatus.h"
#include "platform/audio/ZubDeviceDescriptor.h"

namespace kro {

/// What observers are told of the audio engine's three codes. `pDevice` may be null.
KroAudioDeviceErrorInfo DescribeDeviceError(const AudioDeviceDescriptor* pDevice, uint32_t uCode, uint32_t uRawCode,
                                            uint32_t uExtraCode);

}  // namespace kro
