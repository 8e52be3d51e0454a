// The sharing module draws into samples of the video engine, so that a captured frame reaches the encoder uncopied.
// Nothing here keeps state; any thread may call it.
#pragma once

#include "platform/share/ShareFrame.h"
#include "platform/util/RefPtr.h"
#include "platform/video/DaxVideoSample.h"

namespace kro {

/// A frame as the module describes it.
struct ShareFrameLayout {
    ShareFormat eFormat;
    uint32_t uWidth;
    uint32_t uHeight;
    uint32_t uStride;     ///< 0 for rows without padding.
    uint32_t uTimestamp;  ///< Milliseconds; 0 for now.
};

/// 3 for an unknown format.
uint32_t BytesPerSharePixel(ShareFormat eFormat);

/// KRO_E_FAIL for an unknown format; the record is filled all the same.
KroResult FillShareSampleFormat(const ShareFrameLayout& layout, tolan::VideoSampleFormat* pFormat);

/// A sample of that layout with room for two more rows; null when it cannot be made.
RefPtr<tolan::IDaxVideoSample> CreateVideoSampleForShareFormat(const ShareFrameLayout& layout);

ShareFrameBufferFactory* GetVideoSampleBufferFactory();

/// The sample behind a buffer of that factory; null for null.
RefPtr<tolan::IDaxVideoSample> GetVideoSampleOfBuffer(ShareFrameBuffer* pBuffer);

}  // namespace kro
