#pragma once

#include "kro/KroMediaPackage.h"
#include "platform/util/RefPtr.h"
#include "platform/util/YqTrace.h"
#include "platform/video/DaxVideoSample.h"

namespace kro {

/// What a host must supply of a KroVideoEncodedFrameInfo: the last byte is only ever written by the library.
inline constexpr size_t kFedEncodedFrameInfoSize = offsetof(KroVideoEncodedFrameInfo, uFormatFlag);

/// A package's payload as the arguments of IKroExternalInputter::InputMediaData.
struct PackageContents {
    /// `eUnstatedType` holds for a package that does not say what its format is.
    explicit PackageContents(IKroMediaPackage& package, KroMediaFormatType eUnstatedType = {});

    uint32_t uTimestamp = 0;
    KroMediaFormatType eFormatType;
    uint8_t* pFormat = nullptr;  ///< Null when the block is too short for a picture's record.
    uint8_t* pData = nullptr;
    uint32_t uLength = 0;
};

/// A picture that the host pushes into an IKroExternalInputter. The pointers are not null.
struct HostPicture {
    KroMediaFormatType eFormatType;  ///< VideoRaw or VideoRawEx.
    const void* pFormat;
    const uint8_t* pData;
    uint32_t uLength;
    bool bKeepFormatFlag;  ///< Whether KroVideoRawFormatEx::uFormatFlag travels with the sample.

    /// The host's record in the video engine's form.
    tolan::VideoSampleFormat Format() const;

    /// Copies the picture into a new sample, or decodes it there when it is a compressed image. A size beyond
    /// KroVideoSizeFits is refused with KRO_E_FAIL before anything is allocated. On failure `fault` gets the reason,
    /// worded to follow "Class::InputMediaData, " in the caller's log line.
    KroResult ToSample(tolan::IDaxVideoSampleAllocator& allocator, RefPtr<tolan::IDaxVideoSample>& pSample,
                       CYqTextFormator& fault) const;
};

}  // namespace kro
