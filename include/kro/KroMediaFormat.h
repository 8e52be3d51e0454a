#pragma once

#include <cstdint>

namespace kro {

/// Says what a block of media holds and which record describes it.
enum KroMediaFormatType : uint32_t {
    KroMediaFormatType_AudioRaw = 0,      ///< PCM samples, with a KroAudioRawFormat.
    KroMediaFormatType_AudioWav = 1,      ///< PCM samples from or for a WAV file, with a KroAudioRawFormat.
    KroMediaFormatType_VideoRaw = 3,      ///< A picture without row padding, with a KroVideoRawFormat.
    KroMediaFormatType_VideoRawEx = 4,    ///< A picture whose planes and strides a KroVideoRawFormatEx describes.
    KroMediaFormatType_VideoEncoded = 6,  ///< An encoded frame, with a KroVideoEncodedFrameInfo.
    KroMediaFormatType_RTPPacket = 12,    ///< One whole RTP packet, with no record.
    KroMediaFormatType_RTCPPacket = 13,   ///< One compound RTCP packet, with no record.
};

}  // namespace kro
