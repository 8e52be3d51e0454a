/*
 * Turns the RTP library's network rating into an index from 1 to 7, its place in a table, or 0 for
 * a value not listed.
 */
#include "engine/KroNetworkIndicator.h"

#include <algorithm>

#include "platform/rtp/RTPLibrary.h"

namespace kro {

int32_t CKroNetworkIndicatorImp::GetNetworkIndex(KroNetworkDirection eDirection) {
    // The RTP library's values for the ratings from 1 on.
    constexpr int32_t kRatings[] = {10, 20, 30, 35, 40, 45, 50};

    using nasp::NetworkDirection;
    const NetworkDirection eAsked = eDirection == KroNetworkDirection_Uplink     ? NetworkDirection::Uplink
                                    : eDirection == KroNetworkDirection_Downlink ? NetworkDirection::Downlink
                                                                                 : NetworkDirection::Both;
    // Only exact matches count: 30 is at position 2 and gives 3, while 31 gives 0.
    const int32_t* pRating = std::ranges::find(kRatings, nasp::CNetworkIndicator::GetNetworkIndex(eAsked));
    return pRating == std::end(kRatings) ? 0 : static_cast<int32_t>(pRating - kRatings) + 1;
}

}  // namespace kro
