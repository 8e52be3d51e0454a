#include "audio_device/KroAudioDirection.h"

namespace kro {
namespace {

constexpr AudioDirection kCapture{
    ZubFlow_Capture,
    KRO_E_AUDIO_NO_CAPTURE_DEVICE,
    ZUB_E_CAPTURE_VOLUME,
    &IZubAudioDeviceEnumerator::GetCaptureDeviceNumber,
    &IZubAudioDeviceEnumerator::GetCaptureDevice,
    &IZubAudioDeviceEnumerator::GetDefaultCaptureDevice,
    &IZubAudioEngine::SetCaptureDevice,
    &IZubAudioEngine::GetCaptureDevice,
    &IZubAudioEngine::MuteCapture,
    &IZubAudioEngine::IsCaptureMuted,
};

constexpr AudioDirection kPlayback{
    ZubFlow_Playback,
    KRO_E_AUDIO_NO_PLAYBACK_DEVICE,
    ZUB_E_PLAYBACK_VOLUME,
    &IZubAudioDeviceEnumerator::GetPlayDeviceNumber,
    &IZubAudioDeviceEnumerator::GetPlayDevice,
    &IZubAudioDeviceEnumerator::GetDefaultPlayDevice,
    &IZubAudioEngine::SetPlayDevice,
    &IZubAudioEngine::GetPlayDevice,
    &IZubAudioEngine::MutePlayback,
    &IZubAudioEngine::IsPlaybackMuted,
};

}  // namespace

const AudioDirection& DirectionOf(KroDeviceInOutType eType) {
    return eType == KroDeviceInOutType_Capture ? kCapture : kPlayback;
}

}  // namespace kro
