#pragma once

#include "platform/util/KroObject.h"
#include "platform/video/DaxTypes.h"

namespace tolan {

/// The one root method of CKroObject that IVxUnknown lacks.
class IVxCounted {
public:
    virtual uint32_t GetReference() = 0;

protected:
    ~IVxCounted() = default;
};

/// kro::CKroObject for classes that implement interfaces of the video engine.
template <typename Offered, typename... Bases>
using CVxObject = kro::CKroObject<Offered, Bases..., IVxCounted>;

}  // namespace tolan
