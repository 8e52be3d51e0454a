#pragma once

#include "kro/KroAudioFormat.h"
#include "platform/audio/ZubTypes.h"

namespace kro {

/// Fills the audio engine's format record from the first four fields of the host's; the rest of it becomes 0.
void ConvertToEngineFormat(const KroAudioRawFormat& format, EngineAudioFormat& engineFormat);

}  // namespace kro
