// Off-screen surfaces, which stand in for windows and drawing contexts.
#pragma once

#include <memory>

#include "backends/video/PictureOps.h"
#include "platform/util/YqGuarded.h"

namespace tolan {

struct Surface {
    COwnedPicture pixels;
    uint32_t uPicturesDrawn = 0;
    uint32_t uLastTimestamp = 0;
};

/// Null for a handle that names no surface. The handle is never dereferenced.
std::shared_ptr<CYqGuarded<Surface>> FindSurface(void* pHandle);

}  // namespace tolan
