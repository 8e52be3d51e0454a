#pragma once

#include <gmock/gmock.h>

#include "backends/audio/ZubControl.h"
#include "backends/util/YqProbe.h"
#include "support/Engine.h"

namespace kro::test {

/// An engine whose calls into the audio engine are journalled.
class AudioEngineTest : public EngineTest {
protected:
    /// The one operation that starts audio and does nothing else.
    KroResult StartAudio() { return m_pEngine->SetFixedAudioProcessingArch(false); }

    zubControl::ScopedReset m_reset;
    CYqProbe m_probe;
};

}  // namespace kro::test
