#pragma once

#include "kro/KroAudioErrors.h"
#include "kro/KroTypes.h"
#include "platform/audio/ZubAudioEngine.h"
#include "platform/audio/ZubDevices.h"

namespace kro {

/// The audio engine's calls and codes for one of its two directions.
struct AudioDirection {
    ZubFlow eFlow;
    KroResult noDevice;
    ZubResult volumeUnreadable;
    int32_t (IZubAudioDeviceEnumerator::*pCountDevices)();
    ZubResult (IZubAudioDeviceEnumerator::*pGetDeviceAt)(int32_t, AudioDeviceDescriptor&);
    ZubResult (IZubAudioDeviceEnumerator::*pGetDefaultDevice)(AudioDeviceDescriptor&, bool bConsole);
    ZubResult (IZubAudioEngine::*pSetDevice)(const AudioDeviceDescriptor&);
    ZubResult (IZubAudioEngine::*pGetDevice)(AudioDeviceDescriptor&);
    ZubResult (IZubAudioEngine::*pMute)(bool);
    ZubResult (IZubAudioEngine::*pIsMuted)(bool*);
};

/// Whatever is not capture counts as playback.
const AudioDirection& DirectionOf(KroDeviceInOutType eType);

}  // namespace kro
