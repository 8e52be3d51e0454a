// Result codes of audio devices. Codes 0x4601xxxx that are not named here are the audio engine's own.
#pragma once

#include "kro/KroResult.h"

namespace kro {

inline constexpr KroResult KRO_E_AUDIO_NO_CAPTURE_DEVICE = 0x46014101;   ///< The microphone is not there.
inline constexpr KroResult KRO_E_AUDIO_NO_PLAYBACK_DEVICE = 0x46014102;  ///< The speaker is not there.
inline constexpr KroResult KRO_E_AUDIO_START_CAPTURE = 0x46014103;       ///< The audio engine refused to send or share.
inline constexpr KroResult KRO_E_AUDIO_START_PLAYBACK = 0x46014104;      ///< The audio engine refused to play.
inline constexpr KroResult KRO_E_AUDIO_DEVICE_IN_USE = 0x46014105;       ///< Another process holds the device.
inline constexpr KroResult KRO_E_AUDIO_ACCESS_DENIED = 0x46014106;       ///< The process may not use the device.

// These arrive only in a KroAudioDeviceErrorInfo.
inline constexpr KroResult KRO_E_AUDIO_PLAYBACK_BLOCKED = 0x46014117;  ///< The system blocks the speaker.
inline constexpr KroResult KRO_E_AUDIO_CAPTURE_BLOCKED = 0x46014118;   ///< The system blocks the microphone.
inline constexpr KroResult KRO_E_AUDIO_CAPTURE_IN_USE = 0x46014119;    ///< Another process holds the microphone.
inline constexpr KroResult KRO_E_AUDIO_PLAYBACK_IN_USE = 0x4601411A;   ///< Another process holds the speaker.
inline constexpr KroResult KRO_E_AUDIO_CAPTURE_VOLUME = 0x46014141;    ///< The capture volume cannot be read.
inline constexpr KroResult KRO_E_AUDIO_PLAYBACK_VOLUME = 0x46014142;   ///< The playback volume cannot be read.

}  // namespace kro
