#pragma once

#include "kro/KroExport.h"

namespace kro {

/// Hears that a sound has been played to its end. The library holds no reference to it.
class KRO_INTERFACE IKroPlayStatusSink {
public:
    virtual ~IKroPlayStatusSink() = default;
    /// Called once per sound, on the audio thread and with the library's locks held: it may stop the ring tone, but
    /// must not start one or close the device.
    virtual void OnPlayEnd() = 0;
};

}  // namespace kro
