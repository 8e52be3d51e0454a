// What all interfaces of the video engine share: the root interface and the picture formats.
//
// Every call answers 0 for success and otherwise a code of the library's own range. Factories, `Next` and
// `QueryInterface` hand out one reference. Sinks are not reference counted: they are called on the engine's threads
// with no engine lock held, and replacing one returns only when no other thread is inside the old one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kro/KroResult.h"
#include "kro/KroUnknown.h"
#include "kro/KroVideoFormat.h"
#include "platform/PlatformExport.h"

/// KRO_DECLARE_IID for an interface of the video engine, whose id is called DAXIID_<Interface>.
#define DAX_DECLARE_IID(Interface, text) \
    KRO_DECLARE_IID(Interface, text);    \
    inline constexpr const ::kro::_tagUUID& DAXIID_##Interface = KROIID_##Interface

namespace tolan {

using kro::_tagUUID;
using kro::KroResult;

class KRO_INTERFACE IVxUnknown {
public:
    /// Both answer the new count.
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual KroResult QueryInterface(const _tagUUID& iid, void** ppInterface) = 0;

protected:
    ~IVxUnknown() = default;
};

/// A picture whose rows and planes follow each other without gaps. Also describes an encoded frame.
struct VideoFormat {
    kro::KroVideoRawType eRawType;
    int32_t iWidth;
    int32_t iHeight;
    float fFrameRate;
    /// Milliseconds.
    uint32_t uTimestamp;
    uint32_t reserved20;
    /// The host's format flag; it travels with the picture.
    uint8_t uFlag;
    uint8_t reserved25[3];
};
static_assert(sizeof(VideoFormat) == 28);

inline constexpr uint32_t kMaxPlanes = 4;

/// A picture with its place in memory. A stride of 0 stands for rows without padding.
struct VideoSampleFormat {
    VideoFormat format;
    uint32_t reserved28;
    /// Bytes per row of a packed type.
    uint32_t uStride;
    /// Non-zero when `uPlaneOffsets` is filled; otherwise each plane follows the one before.
    uint8_t bPlanar;
    uint8_t reserved37[3];
    uint32_t uPlaneCount;
    uint32_t uPlaneOffsets[kMaxPlanes];
    uint32_t uPlaneStrides[kMaxPlanes];
};
static_assert(sizeof(VideoSampleFormat) == 76);
static_assert(offsetof(VideoSampleFormat, uStride) == 32 && offsetof(VideoSampleFormat, uPlaneStrides) == 60);

}  // namespace tolan
