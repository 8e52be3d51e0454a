#pragma once

#include "kro/KroMediaEngine.h"
#include "platform/util/KroObject.h"

namespace kro {

/// Has no state, so it works from any thread.
class CKroNetworkIndicatorImp final : public CKroObjectOf<IKroNetworkIndicator> {
public:
    int32_t GetNetworkIndex(KroNetworkDirection eDirection) override;
};

}  // namespace kro
