// Interfaces through which the audio engine hands out and asks for audio. It calls them on its own thread, or on
// the thread that pushes or pulls audio, and holds no reference: taking an object away from the engine returns
// only when no other thread is inside it.
#pragma once

#include "kro/KroExport.h"
#include "platform/audio/ZubTypes.h"

struct ZubAudioPacket;

/// Takes the encoded packets of one record or sharing channel, one at a time.
class IZubAeTransport {
public:
    virtual ~IZubAeTransport() = default;
    virtual ZubResult SendPacket(uint32_t uChannel, const ZubAudioPacket* pPacket) = 0;
    virtual ZubResult TransportReserved() = 0;
};

/// What a device is opened with: a transport for a microphone, a playback provider for a speaker.
class KRO_INTERFACE DeviceHandler {
public:
    virtual ~DeviceHandler() = default;
};

/// Hears blocks of PCM at a ZubTapPoint or from an opened microphone.
class KRO_INTERFACE IZubAeAudioDataExternalTransport : public DeviceHandler {
public:
    /// uTimestamp is in milliseconds.
    virtual ZubResult SendData(const uint8_t* pData, uint32_t uLength, const EngineAudioFormat* pFormat,
                               uint32_t uTimestamp) = 0;
};

/// Changes blocks of PCM in place at a ZubProcessingPoint.
class KRO_INTERFACE IZubAeMediaExternalProcessing : public DeviceHandler {
public:
    /// uTimestamp is in milliseconds; uPoint is the ZubProcessingPoint.
    virtual ZubResult OnMediaProcessing(uint8_t* pData, uint32_t uLength, const EngineAudioFormat* pFormat,
                                        uint64_t uTimestamp, uint32_t uPoint) = 0;
};

/// Supplies an opened speaker.
class KRO_INTERFACE IPlaybackProviderInterface : public DeviceHandler {
public:
    /// Fills the *pnBytes bytes at *ppData with mono PCM. Answers the number of bytes, or a failure code.
    virtual int32_t GetData(uint8_t** ppData, int32_t* pnBytes, const EngineAudioFormat* pFormat) = 0;
};

/// Asked once per packet of shared audio how far its capture time lies from the common time line.
class AudioSyncInterface {
public:
    virtual ~AudioSyncInterface() = default;
    virtual ZubResult GetTimestampDelay(uint32_t uTimestamp, uint32_t* puDelay) = 0;
};
