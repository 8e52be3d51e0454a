#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kro/KroResult.h"

namespace kro {

/// The search for the process that holds a camera. It has no state and cannot block, so it runs on the caller's thread.
class CKroDeviceOccupied {
public:
    struct Answer {
        KroResult result;
        uint32_t uProcessId;
        std::string_view processName;
    };

    /// No listing of the system's devices is available, so the process is always the unknown one.
    Answer Search(std::string_view uniqueName) const;

private:
    /// The device instance path inside a unique name, spelt as the system lists it.
    std::optional<std::string> UniqueName2HandleName(std::string_view uniqueName) const;
    KroResult SearchByHandleName(std::string_view handleName) const;
};

}  // namespace kro
