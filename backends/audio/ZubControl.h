#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/ZubDevices.h"

class IZubAeAudioCapturePlatform;
class IZubAeAudioPlayPlatform;

/// What tests can do to the audio backend. The client never sees this header.
///
/// Time is the utility clock: freeze it, and test::RunFor moves one block of audio every 10 ms. Calls are journalled
/// and forced through CYqProbe, under their plain names; where two interfaces have a setter of one name, the channel
/// manager, device manager and volume control put "<their interface>::" in front.
/// Engines are addressed by call id; for one that does not
/// exist, a getter answers nothing and everything but the signal functions does nothing.
namespace zubControl {

/// Restores the stock devices and their volumes, the default signals and the process-wide options, telling nobody.
KRO_PLATFORM_API void Reset();

/// Resets when it goes out of scope.
struct ScopedReset {
    ~ScopedReset() { Reset(); }
};

// Signals.

/// Gives the mono sample with that index at that rate. The index restarts when a source is set or a capture starts.
using Signal = std::function<int16_t(uint64_t uIndex, uint32_t uRate)>;

inline constexpr double kMicrophoneToneHz = 440;
inline constexpr double kSharingToneHz = 660;
inline constexpr int16_t kToneAmplitude = 8192;

KRO_PLATFORM_API Signal Tone(double dHertz, int16_t iAmplitude = kToneAmplitude);
/// The samples once, at whatever rate is asked for, then silence.
KRO_PLATFORM_API Signal Clip(std::vector<int16_t> samples);

/// What every microphone of that call hears; a tone of kMicrophoneToneHz until it is set.
KRO_PLATFORM_API void SetMicrophoneSignal(uint32_t uCallId, Signal signal);
/// What that call shares; a tone of kSharingToneHz until it is set.
KRO_PLATFORM_API void SetSharingSignal(uint32_t uCallId, Signal signal);
/// Keeps, from now on, everything that the speakers of that call play.
KRO_PLATFORM_API void ListenToSpeaker(uint32_t uCallId);
/// What was played since the last call: mono, at the engine's rate. Received streams, and each of their talkspurts,
/// begin 40 ms after they arrive.
KRO_PLATFORM_API std::vector<int16_t> TakeSpeakerOutput(uint32_t uCallId);

// Devices. They belong to the process. Sinks are called on a thread named "audio-events" before a function returns.

/// The core ids of the stock devices, in the order of the enumerator. The built-in ones are the default devices, the
/// USB ones (one headset) the default communication devices.
inline constexpr std::string_view kBuiltInMicrophone = "virtual:built-in:microphone";
inline constexpr std::string_view kUsbMicrophone = "virtual:usb:microphone";
inline constexpr std::string_view kBluetoothMicrophone = "virtual:bluetooth:microphone";
inline constexpr std::string_view kBuiltInSpeaker = "virtual:built-in:speaker";
inline constexpr std::string_view kUsbSpeaker = "virtual:usb:speaker";
inline constexpr std::string_view kBluetoothSpeaker = "virtual:bluetooth:speaker";

/// Sets one text of a descriptor, with its terminator and its length.
template <size_t N>
void SetText(char (&field)[N], uint32_t& uLength, std::string_view text) {
    std::fill_n(field, N, '\0');
    uLength = static_cast<uint32_t>(text.copy(field, N - 1));
}

/// A complete descriptor of a built-in device, to change further and plug in.
KRO_PLATFORM_API AudioDeviceDescriptor MakeDevice(ZubFlow eFlow, std::string_view coreId, std::string_view name);
/// The descriptor of a device that is or was plugged in; cleared for any other.
KRO_PLATFORM_API AudioDeviceDescriptor GetDevice(std::string_view coreId);
/// Plugs the device in. One that is plugged in already only takes the new descriptor, which renames it.
KRO_PLATFORM_API void PlugDevice(const AudioDeviceDescriptor& device);
KRO_PLATFORM_API void UnplugDevice(std::string_view coreId);
KRO_PLATFORM_API void UnplugAll(ZubFlow eFlow);
/// bConsole: true for the default device, false for the default communication device.
KRO_PLATFORM_API void SetDefaultDevice(std::string_view coreId, bool bConsole);
/// To change a volume behind the client's back; null for an unknown device.
KRO_PLATFORM_API IZUBVolumeControl* GetVolumeControl(std::string_view coreId);
/// References on the device enumerator that have not been given back.
KRO_PLATFORM_API uint32_t EnumeratorReferences();

/// These raise any callback on every registered sink of its kind, and answer the number of sinks.
KRO_PLATFORM_API size_t RaiseOnDeviceSinks(const std::function<void(IZUBDeviceEnumeratorSink&)>& raise);
KRO_PLATFORM_API size_t RaiseOnVolumeSinks(std::string_view coreId,
                                           const std::function<void(IZUBVolumeControlSink&)>& raise);
KRO_PLATFORM_API size_t RaiseOnEngineSinks(uint32_t uCallId, const std::function<void(IZubAudioEngineSink&)>& raise);

// Engines.

KRO_PLATFORM_API std::shared_ptr<IZubAudioEngine> GetEngine(uint32_t uCallId);
/// The shares of the call's wrapper that have not been released.
KRO_PLATFORM_API uint32_t WrapperShares(uint32_t uCallId);

/// Makes the engine use the default communication devices while none is chosen, and say so.
KRO_PLATFORM_API void FollowCommunicationDevices(uint32_t uCallId, bool bFollow);

/// What the client has left with an engine.
struct Attachments {
    size_t uPlayChannels = 0;
    size_t uTaps = 0;
    size_t uProcessors = 0;
    size_t uOpenDevices = 0;  ///< Counts handlers.
    IZubAeAudioCapturePlatform* pCapturePlatform = nullptr;
    IZubAeAudioPlayPlatform* pPlaybackPlatform = nullptr;
};
KRO_PLATFORM_API Attachments GetAttachments(uint32_t uCallId);

/// The arguments that the stored-only setter of that name, on the engine or one of its managers, was last given.
/// The key is the channel for the setters of record and sharing channels, the id for SetOption and ReportMetrics,
/// the kind for SetParam and (of type 0) SetAGCStatus, the type for SetSpeakerDAGCStatus, 1 (capture) or 0 for
/// UpdateBNRVersion, else 0. EnableDumpFile keeps the mask of running dumps, ReportMetrics the record's four words, a
/// text or blob its bytes.
KRO_PLATFORM_API std::vector<int64_t> Stored(uint32_t uCallId, const std::string& setter, int64_t iKey = 0);
/// Replaces those arguments. A getter without a setter (UseChannelManagerECType, IsDeviceEnumeratorDisabled,
/// GetKeepVADInMusicMode, GetPerfState, GetInfoFlag10, GetInfoTriple, GetPlayChannelE2EDelay,
/// GetRxSpeechEnhancementsStats, GetSoundEffectState4Device) answers the values stored under its own name.
KRO_PLATFORM_API void Store(uint32_t uCallId, const std::string& name, std::vector<int64_t> values, int64_t iKey = 0);
/// The bytes of a ZubProcessOption.
KRO_PLATFORM_API std::string ProcessOption(int32_t eOption);

/// Lets a test change what a getter of that name answers, after the backend has filled it. It serves every getter
/// that fills one record or one level; iKey is the channel, the ZubInfoKind or the ZubFlow. Null ends it.
using AnswerEditor = std::function<void(void* pAnswer, int32_t iKey)>;
KRO_PLATFORM_API void EditAnswers(uint32_t uCallId, const std::string& getter, AnswerEditor editor);

}  // namespace zubControl
