// The getters of media information. They have no lock: one thread at a time uses each. Null without memory.
#pragma once

#include <memory>

#include "kro/KroMediaInfo.h"
#include "platform/util/RefPtr.h"

class IZubAudioEngine;

namespace kro {

/// Does not keep the audio engine alive; without it the list is empty.
RefPtr<IKroMediaInfoGetter> NewAudioMediaInfoGetter(std::weak_ptr<IZubAudioEngine> pAudioEngine);
RefPtr<IKroMediaInfoGetter> NewVideoMediaInfoGetter();

}  // namespace kro
