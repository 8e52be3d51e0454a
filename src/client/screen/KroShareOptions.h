#pragma once

#include <cstdint>
#include <vector>

#include "kro/KroScreenTypes.h"

namespace kro {

/// Whether the share option exists, has a value, and takes that size.
bool ShareConfigValueCheck(uint32_t eOption, const void* pValue, uint32_t uSize);

/// A share option that is kept for a later capturer.
class StoredShareOption {
public:
    StoredShareOption(eKroShareConfigOption eOption, const void* pValue, uint32_t uSize);

    eKroShareConfigOption Option() const { return m_eOption; }
    /// A zero byte follows the value, which may be text.
    const void* Value() const { return m_bytes.data(); }
    uint32_t Size() const { return static_cast<uint32_t>(m_bytes.size() - 1); }

private:
    eKroShareConfigOption m_eOption;
    std::vector<uint8_t> m_bytes;
};

}  // namespace kro
