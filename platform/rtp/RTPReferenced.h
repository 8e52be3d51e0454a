#pragma once

#include <cstdint>

namespace nasp {

/// The reference count of the RTP library's objects. It starts at 0, and the object ends when it returns there.
class IRTPReferenced {
public:
    virtual uint32_t AddReference() = 0;
    virtual uint32_t ReleaseReference() = 0;

    /// The names that RefPtr calls.
    uint32_t AddRef() { return AddReference(); }
    uint32_t Release() { return ReleaseReference(); }

protected:
    virtual ~IRTPReferenced() = default;
};

}  // namespace nasp
