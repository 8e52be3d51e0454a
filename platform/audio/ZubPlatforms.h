// Stand-ins for a microphone and a speaker that the client implements: the host pushes or pulls the audio.
// The operations with a body are the stock behaviour of a platform without hardware behind it.
#pragma once

#include "platform/audio/ZubTypes.h"

struct AudioDeviceDescriptor;

/// The engine's end of a capture platform. Valid while the engine lives.
class IZubAeAudioCaptureSink {
public:
    /// Takes any amount of 16-bit PCM in the platform's format; whole packets leave during the call. Answers
    /// ZUB_E_INVALID_PARAMETER, taking nothing, while capture is stopped or the format is one the engine cannot take.
    virtual ZubResult OnCaptureData(const void* pData, uint32_t uLength) = 0;

protected:
    ~IZubAeAudioCaptureSink() = default;
};

/// The engine's end of a playback platform. Valid while the engine lives.
class IZubAePlaybackDataSink {
public:
    /// Mixes the received streams into the buffer in the platform's format, with silence where there is nothing.
    /// Answers the number of bytes written.
    virtual uint32_t RequestPlaybackData(void* pBuffer, uint32_t uLength, bool bExternal) = 0;

protected:
    ~IZubAePlaybackDataSink() = default;
};

/// Settings that the engine parks with a platform.
struct ZubDeviceProperties {
    uint32_t uMode = 0;
    uint8_t bRawData = 0;
    uint32_t uCategory = 0;
    uint8_t bExclusive = 0;
    uint32_t uBufferMs = 0;
    uint32_t uPeriodMs = 0;
    uint32_t uLatencyMs = 0;
    uint32_t uChannelMask = 0;
    uint8_t bOpenOption = 0;
    uint8_t bLoopback = 0;
};
static_assert(sizeof(ZubDeviceProperties) == 36 && offsetof(ZubDeviceProperties, bOpenOption) == 32);

class AudioDevicePropertyManager {
public:
    virtual void SetVoiceProcessing(bool /*bEnable*/) {}
    virtual bool HasVoiceProcessing() { return false; }
    virtual void SetRawData(bool bEnable) { m_deviceProperties.bRawData = bEnable; }
    virtual bool SupportsRawData() { return false; }
    virtual void SetSystemEffects(bool /*bEnable*/) {}
    virtual bool HasSystemEffects() { return false; }
    virtual void SetDeviceProperties(const ZubDeviceProperties& properties) { m_deviceProperties = properties; }
    virtual ZubDeviceProperties GetDeviceProperties() { return m_deviceProperties; }
    virtual void SetDeviceBuffer(uint32_t uMs) { m_deviceProperties.uBufferMs = uMs; }
    virtual void SetDevicePeriod(uint32_t uMs) { m_deviceProperties.uPeriodMs = uMs; }
    virtual void SetDeviceLatency(uint32_t uMs) { m_deviceProperties.uLatencyMs = uMs; }
    virtual void SetDeviceChannelMask(uint32_t uMask) { m_deviceProperties.uChannelMask = uMask; }
    virtual ZubResult SetOpenOption(bool bOption) {
        m_deviceProperties.bOpenOption = bOption;
        return ZUB_OK;
    }
    virtual bool GetOpenOption() { return m_deviceProperties.bOpenOption != 0; }
    virtual void SetLoopback(bool bLoopback) { m_deviceProperties.bLoopback = bLoopback; }
    virtual bool IsLoopback() { return m_deviceProperties.bLoopback != 0; }
    virtual ~AudioDevicePropertyManager() = default;

private:
    ZubDeviceProperties m_deviceProperties;
};

/// See IZubAudioEngine::SetExternalCapturePlatform.
class IZubAeAudioCapturePlatform : public AudioDevicePropertyManager {
public:
    virtual bool IsDeviceOpen() { return false; }
    virtual ZubResult GetDefaultFormat(EngineAudioFormat* pFormat) = 0;
    virtual ZubResult OpenDevice(const AudioDeviceDescriptor* pDevice) = 0;
    virtual ZubResult CloseDevice() = 0;
    virtual ZubResult StartCapture() = 0;
    virtual ZubResult StopCapture() = 0;
    virtual ZubResult SetDevice(const AudioDeviceDescriptor* pDevice) = 0;
    virtual bool IsDeviceRunning() { return false; }
    virtual ZubResult SetSink(IZubAeAudioCaptureSink* pSink) = 0;
    virtual int32_t GetDeviceDelay() { return 0; }
    virtual void RestartDevice() {}
    virtual bool HasHardwareEchoCanceller() { return false; }
    virtual int32_t GetDevicePosition() { return -1; }
    virtual int32_t GetDeviceGlitchCount() { return -1; }
    virtual void DisposeDeviceUnit() {}
    virtual ZubResult InitDeviceUnit() { return ZUB_E_NOTIMPL; }
    virtual ZubResult ForceDeviceUnit(bool /*bStart*/) { return ZUB_E_NOTIMPL; }
    virtual void SuspendDevice() {}
    virtual void ResumeDevice() {}
    virtual ZubResult SetDeviceParameter(int32_t /*iId*/, uint32_t /*uValue*/) { return ZUB_E_NOTIMPL; }
    virtual ZubResult GetDeviceParameter(int32_t /*iId*/, uint32_t* /*puValue*/) { return ZUB_E_NOTIMPL; }
};

class IZUBVolumeControlProtocol {
public:
    /// -1: the platform has no volume of its own.
    virtual int32_t GetPlatformVolume() { return -1; }
    virtual ~IZUBVolumeControlProtocol() = default;
};

/// See IZubAudioEngine::SetPlaybackPlatform.
class IZubAeAudioPlayPlatform : public IZUBVolumeControlProtocol, public AudioDevicePropertyManager {
public:
    virtual bool IsDeviceOpen() { return false; }
    virtual ZubResult GetDefaultFormat(EngineAudioFormat* pFormat) = 0;
    virtual ZubResult OpenDevice(const AudioDeviceDescriptor* pDevice) = 0;
    virtual ZubResult CloseDevice() = 0;
    virtual ZubResult StartPlayback() = 0;
    virtual ZubResult StopPlayback() = 0;
    virtual ZubResult SetDevice(const AudioDeviceDescriptor* pDevice) = 0;
    virtual bool IsDeviceRunning() { return false; }
    virtual ZubResult SetSink(IZubAePlaybackDataSink* pSink) = 0;
    virtual bool IsDeviceSilent() { return false; }
    virtual void RestartDevice() {}
    virtual void FlushDevice() {}
    virtual int32_t GetDevicePosition() { return -1; }
    virtual int32_t GetDeviceGlitchCount() { return -1; }
    virtual void DisposeDeviceUnit() {}
    virtual ZubResult ForceDeviceUnit(bool /*bStart*/) { return ZUB_E_NOTIMPL; }
    virtual void SuspendDevice() {}
    virtual void ResumeDevice() {}
    virtual ZubResult SetDeviceParameter(int32_t /*iId*/, uint32_t /*uValue*/) { return ZUB_E_NOTIMPL; }
    virtual ZubResult GetDeviceParameter(int32_t /*iId*/, uint32_t* /*puValue*/) { return ZUB_E_NOTIMPL; }
};
