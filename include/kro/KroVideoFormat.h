#pragma once

#include <cstddef>
#include <cstdint>

#include "kro/KroTypes.h"

namespace kro {

/// The pixel layout of a picture. Letters give the byte order in memory; "Flip" layouts store the bottom row first.
enum KroVideoRawType : uint32_t {
    KroVideoUnknown = 0,
    /// Planes Y, U, V, row after row without gaps: w x h bytes of Y, then (w / 2) x (h / 2) of U and of V, rounded
    /// down, in a block of w * h * 3 / 2 bytes. Pictures of an odd side in the usual layout, which rounds the chroma up
    /// (as ffmpeg's yuv420p), must be converted first.
    /// A picture of an odd side is sent one pixel wider or taller, with its last column or row repeated in each plane.
    KroI420 = 1,
    KroYV12 = 2,  ///< Planes Y, V, U.
    KroNV12 = 3,  ///< Plane Y, then U and V interleaved.
    KroNV21 = 4,  ///< Plane Y, then V and U interleaved.
    KroYUY2 = 5,  ///< Packed Y U Y V; 2 bytes a pixel.
    KroUYVY = 6,  ///< Packed U Y V Y.
    KroRGB24 = 7,
    KroBGR24 = 8,
    KroRGB24Flip = 9,
    KroBGR24Flip = 10,
    KroRGBA32 = 11,
    KroBGRA32 = 12,
    KroARGB32 = 13,
    KroABGR32 = 14,
    KroRGBA32Flip = 15,
    KroBGRA32Flip = 16,
    KroARGB32Flip = 17,
    KroABGR32Flip = 18,
    KroMJPG = 19,                ///< One JPEG image.
    KroPNG = 22,                 ///< One PNG image.
    KroBackgroundVideo = 23,     ///< A video as the background of a portrait effect.
    KroBackgroundAnimation = 24  ///< An animation as the background of a portrait effect.
};

/// Describes a picture of KroMediaFormatType_VideoRaw, or the format in which a camera captures.
struct KroVideoRawFormat {
    KroVideoRawType eRawType;
    int32_t iWidth;
    int32_t iHeight;
    float fFrameRate;
    uint32_t uTimestamp;      ///< Capture time in milliseconds.
    uint32_t uTimestampHigh;  ///< Never interpreted; a stored format gives it back.
};
static_assert(sizeof(KroVideoRawFormat) == 24 && alignof(KroVideoRawFormat) == 4);

/// The largest picture that the library takes from a host, a camera or a screen, and that it encodes, sends, decodes
/// and shows: at most kKroMaxVideoSide pixels a side, and at most kKroMaxVideoMacroblocks blocks of 16 x 16 pixels,
/// each side rounded up to whole blocks. That is the largest frame of H.264 level 6.2: 7680 x 4320 and 8192 x 4320
/// fit, 8192 x 8192 does not. A larger picture is refused where it comes in, with KRO_E_FAIL, and nothing of it is
/// sent. At the limit a picture takes 53,477,376 bytes in I420 and 142,606,336 bytes at four bytes a pixel.
inline constexpr uint32_t kKroMaxVideoSide = 16384;
inline constexpr uint32_t kKroMaxVideoMacroblocks = 139264;

/// The most bytes that the buffer of a picture may span, its padding and the gaps between its planes included: twice
/// what the largest picture takes at four bytes a pixel, 285,212,672 bytes. The library's copy of a picture takes as
/// much as the host's buffer spans.
inline constexpr uint32_t kKroMaxVideoPictureBytes = 2 * 4 * 16 * 16 * kKroMaxVideoMacroblocks;

/// Whether a picture of this size is within the limit above. A side of 0 is not; the smallest side that a raw type
/// takes is 2 for the chroma that it halves (both sides of the 4:2:0 types, the width of the 4:2:2 ones), else 1.
constexpr bool KroVideoSizeFits(uint32_t uWidth, uint32_t uHeight) {
    return uWidth != 0 && uHeight != 0 && uWidth <= kKroMaxVideoSide && uHeight <= kKroMaxVideoSide &&
           uint64_t{(uWidth + 15) / 16} * ((uHeight + 15) / 16) <= kKroMaxVideoMacroblocks;
}

inline constexpr uint32_t kKroMaxVideoPlanes = 4;

/// Describes a picture of KroMediaFormatType_VideoRawEx. Its first five fields are those of KroVideoRawFormat.
struct KroVideoRawFormatEx {
    KroVideoRawType eRawType;
    int32_t iWidth;
    int32_t iHeight;
    float fFrameRate;
    uint32_t uTimestamp;  ///< Capture time in milliseconds.
    uint8_t uFormatFlag;  ///< The video engine's flag for the picture; passed on unchanged.
    uint8_t reserved1[3];
    uint32_t uEngineValue;  ///< Passed to the video engine unchanged; 0 in a picture from the library.
    uint32_t uStride;       ///< Bytes from one row to the next, for a picture that is not planar.
    uint8_t bPlanar;        ///< 1 when the two plane tables apply.
    uint8_t reserved2[3];
    uint32_t uPlaneCount;
    uint32_t uPlaneOffsets[kKroMaxVideoPlanes];  ///< Bytes from the start of the data.
    uint32_t uPlaneStrides[kKroMaxVideoPlanes];  ///< Bytes from one row of the plane to the next.
};
static_assert(sizeof(KroVideoRawFormatEx) == 72);
static_assert(offsetof(KroVideoRawFormatEx, uStride) == 28 && offsetof(KroVideoRawFormatEx, uPlaneCount) == 36);
static_assert(offsetof(KroVideoRawFormatEx, uPlaneStrides) == 56);

/// Four values that the video engine attaches to a picture; the library only carries them.
struct KroVideoSampleRecord {
    uint32_t uValues[4];
};

inline constexpr uint32_t kKroMaxVideoSampleRecords = 4;

/// The format block of an IKroVideoSamplePackage. It starts with a KroVideoRawFormatEx, so such a package can be
/// fed to any video inputter.
struct KroVideoSampleFormat {
    KroVideoRawFormatEx picture;
    uint32_t uPairA;  ///< The shape of a pixel as A : B; 1 : 1 when the video engine reports none.
    uint32_t uPairB;
    uint8_t uPairFlag;
    uint8_t reserved[3];
    KroVideoSampleRecord records[kKroMaxVideoSampleRecords];  ///< Unused ones are zero.
    uint32_t uAuxPlaneWidth;                                  ///< 0 without an auxiliary plane.
    uint32_t uAuxPlaneHeight;
    uint32_t uAuxPlanePitch;  ///< Bytes from one row to the next.
    uint32_t uAuxPlaneBitsPerElement;
};
static_assert(sizeof(KroVideoSampleFormat) == 164);
static_assert(offsetof(KroVideoSampleFormat, records) == 84 && offsetof(KroVideoSampleFormat, uAuxPlaneWidth) == 148);

/// Describes a frame of KroMediaFormatType_VideoEncoded, on its way to a renderer or from the host to an inputter.
/// Zero it before filling it.
struct KroVideoEncodedFrameInfo {
    KroCodecType eCodecType;
    uint32_t uTimestamp;  ///< Capture time in milliseconds.
    /// The same time on the 90 kHz clock. From the host, the pieces of one picture have the picture's; a picture
    /// whose value repeats that of the picture before or goes back is sent one tick after that picture, and later
    /// pictures keep their steps from there.
    uint32_t uRtpTimestamp;
    uint8_t bMarker;  ///< Non-zero when the data ends a picture.
    uint8_t reserved1[7];
    uint32_t uWidth;
    uint32_t uHeight;
    uint8_t uPriority;   ///< Passed to the RTP library unchanged; 1 in a frame from the library.
    uint8_t uFrameFlag;  ///< In a frame from the library: bit 4 of the video engine's transport flags.
    uint8_t reserved2[2];
    uint32_t uStreamValue;  ///< Passed to the RTP library unchanged, like the two arrays below.
    uint8_t uStreamBytes[2];
    uint8_t uLayerBytes[5];
    uint8_t uFormatFlag;  ///< In a frame from the library: as in KroVideoRawFormatEx.
};
static_assert(sizeof(KroVideoEncodedFrameInfo) == 44);
static_assert(offsetof(KroVideoEncodedFrameInfo, uWidth) == 20 &&
              offsetof(KroVideoEncodedFrameInfo, uStreamValue) == 32);

/// The largest encoded frame that the library sends and receives, in bytes: one access unit in Annex B, counted with
/// start codes of four bytes (a shorter one counts as four, since the receiver rebuilds them so) and, when the host
/// hands it in in pieces (each with the frame's RTP timestamp, the marker on the last), all its pieces together. It
/// holds the largest picture above sent uncompressed, as the built-in encoder sends it: 640 bytes a block, 89,128,960
/// bytes in all. A frame or piece that would go beyond it is refused with KRO_E_FAIL, and nothing of it is sent.
inline constexpr uint32_t kKroMaxVideoFrameBytes = 640 * kKroMaxVideoMacroblocks;

}  // namespace kro
