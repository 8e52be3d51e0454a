// Codec objects, which tell a track what to send with, and the enumerators that list them.
#pragma once

#include "kro/KroTypes.h"
#include "kro/KroUnknown.h"

namespace kro {

KRO_DECLARE_IID(IKroMediaCodec, "EDCF1E6C-BD54-4134-9C8C-32879C5672A2");
KRO_DECLARE_IID(IKroMediaCodecEnumerator, "D299D752-5CF1-40DE-8881-05223C0D5548");

/// One codec. Every getter answers KRO_E_INVALIDARG for a null pointer. Use one object from one thread at a time.
class KRO_INTERFACE IKroMediaCodec : public IKroUnknown {
public:
    /// Audio, video or gamestate.
    virtual KroResult GetMediaType(KroMediaType* pType) = 0;
    /// Which codec this is.
    virtual KroResult GetCodecType(KroCodecType* pType) = 0;
    /// Copies the encoding name WITHOUT a terminator. `*pLength` brings the buffer's size and takes the name's length;
    /// a buffer that is too short gives KRO_E_INVALIDARG.
    virtual KroResult GetCodecName(char* pBuffer, int32_t* pLength) = 0;
    /// The RTP payload type that the codec uses by default.
    virtual KroResult GetPayloadType(uint32_t* pPayloadType) = 0;
    /// The RTP clock rate in Hz.
    virtual KroResult GetClockRate(uint32_t* pClockRate) = 0;
    /// Sets the bitrate in bit/s that a track takes over with this codec. KRO_E_NOTIMPL unless it is an audio codec.
    virtual KroResult SetCodecBandwidth(uint32_t uBitsPerSecond) = 0;
    /// Reads that bitrate. KRO_E_NOTIMPL unless it is an audio codec.
    virtual KroResult GetCodecBandwidth(uint32_t* pBitsPerSecond) = 0;
};

/// What a codec of media type audio really is: convert with static_cast. Settings belong to this one object and reach
/// a track when the codec is given to it.
class KRO_INTERFACE IKroAudioCodec : public IKroMediaCodec {
public:
    /// Sets the size of an encoded frame; it starts as the codec's samples per frame.
    virtual KroResult SetEncodeFrameSize(uint32_t uFrameSize) = 0;
    /// Reads that size, or 20 (milliseconds) while it is 0.
    virtual KroResult GetEncodeFrameSize(uint32_t* pFrameSize) = 0;
    /// Reads the version of the bitstream, 0 by default.
    virtual KroResult GetCodecVersion(uint8_t* pVersion) = 0;
    /// Sets the version of the bitstream.
    virtual KroResult SetCodecVersion(uint8_t uVersion) = 0;
};

/// The codecs of one media type, from IKroMediaEngineInternal::CreateMediaCodecEnumerator. Use it from one thread at a
/// time. The gamestate list has four entries, of which only the first describes a codec.
class KRO_INTERFACE IKroMediaCodecEnumerator : public IKroUnknown {
public:
    /// Counts the codecs. For audio this asks the audio engine again and makes new codec objects; after the engine's
    /// Uninit it answers KRO_E_INVALIDPOINTER and keeps the list.
    virtual KroResult GetNumber(uint32_t* pCount) = 0;
    /// Hands out a codec with a reference for the caller; it may outlive the enumerator. KRO_E_INVALIDARG for an index
    /// outside the list or a null pointer.
    virtual KroResult GetCodec(int32_t iIndex, IKroMediaCodec** ppCodec) = 0;
};

}  // namespace kro
