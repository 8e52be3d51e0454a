#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace kro {

/// The value cut towards zero and into the range of T, which has at most 32 bits. NaN gives 0.
template <typename T>
T SaturatingCast(double dValue) {
    static_assert(sizeof(T) <= 4);
    using Limits = std::numeric_limits<T>;
    return std::isnan(dValue) ? T{0} : static_cast<T>(std::clamp<double>(dValue, Limits::min(), Limits::max()));
}

}  // namespace kro
