#pragma once

#include <memory>

#include "kro/KroMediaCodec.h"
#include "platform/util/RefPtr.h"

class IZubAudioEngine;

namespace kro {

/// Lists the audio engine's codecs without keeping it alive. For one thread at a time. Null without memory.
RefPtr<IKroMediaCodecEnumerator> NewAudioCodecEnumerator(std::weak_ptr<IZubAudioEngine> pAudioEngine);

}  // namespace kro
