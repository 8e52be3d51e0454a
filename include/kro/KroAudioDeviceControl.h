// Choosing the audio devices of a call, and opening a device outside any track.
#pragma once

#include "kro/KroAudioErrors.h"
#include "kro/KroAudioFormat.h"
#include "kro/KroMediaDevice.h"

namespace kro {

class IKroExtendHandler;

KRO_DECLARE_IID(IKroSysDefaultDevice, "49C5B0B7-FBFB-4B0E-BFF0-89ABFEB11170");

/// The system's default devices; the media engine's GetSystemDefault... calls are answered by one. Each call makes a
/// new device object with one reference, or answers KRO_E_INVALIDPOINTER when the system has no such device.
class KRO_INTERFACE IKroSysDefaultDevice : public IKroUnknown {
public:
    /// The default microphone or speaker.
    virtual KroResult GetDefaultDevice(IKroMediaDevice** ppDevice, KroDeviceInOutType eType) = 0;
    /// The microphone or speaker that the system prefers for calls.
    virtual KroResult GetDefaultCommunicationDevice(IKroMediaDevice** ppDevice, KroDeviceInOutType eType) = 0;
};

KRO_DECLARE_IID(IKroAudioDeviceController, "233965EA-805A-4A22-8678-B85EED06690E");

/// Chooses the microphone and the speaker of one call. Any thread may call it. Once the call's audio has ended, the
/// operations on devices answer KRO_E_INVALIDPOINTER.
class KRO_INTERFACE IKroAudioDeviceController : public IKroUnknown {
public:
    /// Takes an audio device of this library (else KRO_E_INVALIDARG). The audio engine's refusal is
    /// KRO_E_AUDIO_DEVICE_IN_USE, KRO_E_AUDIO_ACCESS_DENIED or KRO_E_FAIL.
    virtual KroResult SetCaptureDevice(IKroMediaDevice* pDevice) = 0;
    /// The microphone in use, with one reference. When there is none, the call still succeeds and the device's names
    /// are empty.
    virtual KroResult GetCaptureDevice(IKroMediaDevice** ppDevice) = 0;
    /// Formats cannot be chosen or read: these two, and their playback twins, answer KRO_E_NOTIMPL.
    virtual KroResult SetCaptureFormat(const KroAudioRawFormat* pFormat) = 0;
    virtual KroResult GetCaptureFormat(KroAudioRawFormat* pFormat) = 0;
    /// The same four for the speaker.
    virtual KroResult SetPlayDevice(IKroMediaDevice* pDevice) = 0;
    virtual KroResult GetPlayDevice(IKroMediaDevice** ppDevice) = 0;
    virtual KroResult SetPlayFormat(const KroAudioRawFormat* pFormat) = 0;
    virtual KroResult GetPlayFormat(KroAudioRawFormat* pFormat) = 0;
    /// Tells the audio engine of a change that the host has noticed, and answers its result. The types 1 to 4 and the
    /// two values are the audio engine's; any other type reaches it as 0. KRO_E_NOTIMPL once audio has ended.
    virtual KroResult DeviceChangedNotification(int32_t notificationType, int32_t deviceValue, int32_t moreValue) = 0;
    /// The system's default *communication* device, with one reference.
    virtual KroResult GetDefaultDevice(IKroMediaDevice** ppDevice, KroDeviceInOutType eType) = 0;
};

KRO_DECLARE_IID(IKroAudioDeviceManager, "43C5B0B6-F4E4-5B0E-AFC0-8E5BFFB51260");

/// Opens audio devices outside any track. Any thread may call it. Failures of the audio engine are passed on.
class KRO_INTERFACE IKroAudioDeviceManager : public IKroUnknown {
public:
    /// A microphone gives its audio, in that format, to `pExtendHandler` when that is an IKroExternalRenderer, which
    /// must live until Close and hears only the first microphone that it is opened with. The opens of a speaker are
    /// counted, and only the first reaches it. KRO_E_INVALIDPOINTER without a format or an audio device.
    virtual KroResult Open(IKroMediaDevice* pDevice, const KroAudioRawFormat* pFormat,
                           IKroExtendHandler* pExtendHandler) = 0;
    /// Undoes one Open with the same two arguments. The renderer is not called after this has returned.
    virtual KroResult Close(IKroMediaDevice* pDevice, IKroExtendHandler* pExtendHandler) = 0;
    /// Asks the audio engine to run the device in that format. KRO_E_FAIL without a format or an audio device.
    virtual KroResult SetFormat(IKroMediaDevice* pDevice, const KroAudioRawFormat* pFormat) = 0;
    /// Keeps its place in the interface; not supported.
    virtual KroResult Reserved() { return KRO_E_NOTIMPL; }
};

}  // namespace kro
