// Enumeration, notification, volume and direct opening of audio devices. Everything may be called on any thread.
// The engine holds a reference on a sink only for the length of each call, and holds no lock meanwhile.
// After a sink is removed no new call begins; the removal does not wait for one in flight.
#pragma once

#include <memory>

#include "platform/audio/ZubDeviceDescriptor.h"
#include "platform/audio/ZubTypes.h"

class DeviceHandler;
class IZubAudioEngine;

enum ZubDeviceChange : uint32_t {
    ZubDeviceChange_PluggedIn = 0,
    ZubDeviceChange_PluggedOut = 1,
    ZubDeviceChange_ServiceRestart = 2,
    ZubDeviceChange_DataSource = 3,
};

enum ZubDefaultDeviceKind : uint32_t {
    ZubDefaultDevice_Capture = 0,
    ZubDefaultDevice_Playback = 1,
    ZubDefaultDevice_CommunicationCapture = 100,
    ZubDefaultDevice_CommunicationPlayback = 101,
};

enum ZubDeviceNotifyKind : uint32_t {
    ZubDeviceNotify_DefaultsMayDiffer = 0,
    ZubDeviceNotify_ServiceLost = 1,
    ZubDeviceNotify_ServiceReset = 2,
};

/// The type that IZubAudioEngine::DeviceChangedNotification takes; the values between the two pass as they are.
enum ZubHostDeviceChange : int32_t {
    ZubHostDeviceChange_Other = 0,
    ZubHostDeviceChange_First = 1,
    ZubHostDeviceChange_Last = 4,
};

enum ZubDeviceState : uint32_t {
    ZubDeviceState_Gone = 0,  ///< The volume control forgets its sinks after telling them this.
    ZubDeviceState_Active = 1,
};

enum ZubEngineEvent : uint32_t {
    ZubEngineEvent_General = 1,  ///< Data of any size; the others carry one byte.
    ZubEngineEvent_PellitStatus = 3,
    ZubEngineEvent_PellitSetFailed = 4,
    ZubEngineEvent_PlaybackFirstSpeech = 5,
    ZubEngineEvent_CaptureFirstSpeech = 6,
};

enum ZubConfigDataType : uint32_t {
    ZubConfigDataType_FromHost = 2,
};

class IZUBDeviceEnumeratorSink {
public:
    virtual ~IZUBDeviceEnumeratorSink() = default;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    /// eChange is a ZubDeviceChange.
    virtual void OnDeviceChange(const AudioDeviceDescriptor* pDevice, uint32_t eChange) = 0;
    /// eKind is a ZubDefaultDeviceKind; the enumerator already answers the new default.
    virtual void OnDefaultDeviceChange(uint32_t eKind) = 0;
    /// eKind is a ZubDeviceNotifyKind.
    virtual void OnDeviceNotify(uint32_t eKind) = 0;
};

class IZubAudioEngineSink {
public:
    virtual ~IZubAudioEngineSink() = default;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual void OnError(int32_t iCode, const char* szMessage, uint32_t uReserved,
                         const AudioDeviceDescriptor* pDevice) = 0;
    virtual void OnDeviceErrNotification(const AudioDeviceDescriptor* pDevice, uint32_t uCode, uint32_t uRawCode,
                                         uint32_t uExtraCode) = 0;
    /// eEvent is a ZubEngineEvent.
    virtual ZubResult OnAudioEngineEvent(uint32_t eEvent, void* pData, uint32_t uSize) = 0;
    /// eType is a ZubConfigDataType; the sink fills the data and its length.
    virtual ZubResult GetAudioConfigData(uint32_t eType, void* pData, uint32_t* puLength, uint32_t uThreadId) = 0;
    virtual void PostDeviceStatusNotification(const AudioDeviceDescriptor* pDevice, uint32_t uStatus,
                                              uint32_t uReason) = 0;
};

/// nType is a ZubVolumeType. A change may be reported inside the call that made it.
class IZUBVolumeControlSink {
public:
    virtual ~IZUBVolumeControlSink() = default;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual void OnVolumeChange(const AudioDeviceDescriptor* pDevice, uint32_t uVolume, uint32_t nType) = 0;
    virtual void OnMuteChange(const AudioDeviceDescriptor* pDevice, bool bMute, uint32_t nType) = 0;
    virtual void OnVolumeRangeChange(const AudioDeviceDescriptor* /*pDevice*/) {}
    virtual void OnVolumeDuckNotification(const AudioDeviceDescriptor* pDevice) = 0;
    virtual void OnVolumeUnduckNotification(const AudioDeviceDescriptor* pDevice) = 0;
    /// eState is a ZubDeviceState.
    virtual void OnStateChange(const AudioDeviceDescriptor* pDevice, uint32_t eState) = 0;
};

/// The volumes of one device. Borrowed: valid as long as the enumerator or device manager that gave it.
class IZUBVolumeControl {
public:
    virtual ZubResult GetDevice(AudioDeviceDescriptor& device) = 0;
    /// Refuses a volume above kZubMaxVolume. nType is a ZubVolumeType here and below.
    virtual ZubResult SetVolume(uint32_t uVolume, uint32_t nType) = 0;
    /// Above kZubMaxVolume on failure.
    virtual uint32_t GetVolume(uint32_t nType) = 0;
    virtual ZubResult Mute(uint32_t nType) = 0;
    virtual ZubResult UnMute(uint32_t nType) = 0;
    virtual bool IsMute(uint32_t nType) = 0;
    /// Adding a sink twice adds it once.
    virtual ZubResult AddSink(IZUBVolumeControlSink* pSink) = 0;
    virtual ZubResult RemoveSink(IZUBVolumeControlSink* pSink) = 0;

protected:
    ~IZUBVolumeControl() = default;
};

/// The system's audio devices. Stays usable after the engine that gave it is gone.
class IZubAudioDeviceEnumerator {
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual int32_t GetCaptureDeviceNumber() = 0;
    virtual int32_t GetPlayDeviceNumber() = 0;
    virtual ZubResult GetCaptureDevice(int32_t iIndex, AudioDeviceDescriptor& device) = 0;
    virtual ZubResult GetPlayDevice(int32_t iIndex, AudioDeviceDescriptor& device) = 0;
    /// bConsole: true for the default device, false for the default communication device.
    virtual ZubResult GetDefaultCaptureDevice(AudioDeviceDescriptor& device, bool bConsole) = 0;
    virtual ZubResult GetDefaultPlayDevice(AudioDeviceDescriptor& device, bool bConsole) = 0;
    /// Writes null for an unknown device.
    virtual ZubResult GetVolumeControl(const AudioDeviceDescriptor& device, IZUBVolumeControl** ppControl,
                                       bool bWithEvents) = 0;
    virtual ZubResult RegisterNotification(IZUBDeviceEnumeratorSink* pSink) = 0;
    virtual ZubResult UnregisterNotification(IZUBDeviceEnumeratorSink* pSink, bool bAtOnce) = 0;
    virtual void SetOption(uint32_t uValue) = 0;

protected:
    ~IZubAudioDeviceEnumerator() = default;
};

/// Opens devices outside any channel. Stays safe to call after its engine is gone.
class DeviceManagerInterface {
public:
    /// The engine's one device manager; may be empty.
    KRO_PLATFORM_API static std::shared_ptr<DeviceManagerInterface> GetInterfaceV11(
        const std::shared_ptr<IZubAudioEngine>& pEngine);

    virtual ~DeviceManagerInterface() = default;

    virtual ZubResult InitDevice(const AudioDeviceDescriptor& device, const EngineAudioFormat& format) = 0;
    /// From now on the handler (which may be null) is given, or asked for, 10 ms of audio every 10 ms.
    virtual ZubResult OpenDevice(const AudioDeviceDescriptor& device, const EngineAudioFormat& format,
                                 DeviceHandler* pHandler) = 0;
    /// Returns when no other thread is inside the handler. A null handler closes a speaker for all of its handlers.
    virtual ZubResult CloseDevice(const AudioDeviceDescriptor& device, DeviceHandler* pHandler) = 0;
    virtual ZubResult SetDeviceFormat(const AudioDeviceDescriptor& device, const EngineAudioFormat& format) = 0;
    virtual ZubResult SetExclusiveMode(const AudioDeviceDescriptor& device, bool bExclusive) = 0;
    virtual ZubResult SetPlayOption(bool bOption) = 0;
    virtual ZubResult SetCaptureOption(bool bOption) = 0;
    /// A volume control that belongs to no device.
    virtual ZubResult GetVolumeControl(IZUBVolumeControl** ppControl) = 0;

    virtual ZubResult SetIOSVPIOEnable(bool bEnable) = 0;
    virtual ZubResult SetCaptureRawDataEnable(bool bEnable) = 0;
    virtual ZubResult SetPlaybackRawDataEnable(bool bEnable) = 0;
    virtual ZubResult SetTrainSolutionFlag(bool bEnable) = 0;
    /// Called with 0 once a capture platform is installed.
    virtual ZubResult DeviceManagerMethod13(int32_t iValue) = 0;
};
