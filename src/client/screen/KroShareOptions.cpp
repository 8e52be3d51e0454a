#include "screen/KroShareOptions.h"

#include <algorithm>
#include <span>

namespace kro {
namespace {

// The options without a name are the sharing module's.
// clang-format off
constexpr uint32_t kByteOptions[] = {
    4, 6, 7, 10, 14, 16, 201, 202, 204, 205, 206, 207, 209, 210, 211, 213, 214, 216, 220, 221,
    SHARE_CONFIG_ENABLE_ADJUST_RESOLUTION_BY_UPLINK, SHARE_CONFIG_ENABLEAUTOCONTENTMIDDLESTATE,
    SHARE_CONFIG_SWITCH_LOCAL_TRACK_CAPTURER};
constexpr uint32_t kWordOptions[] = {
    1, 2, 3, 5, 8, 9, 12, 15, 203, 208, 212, 1009, 1010,
    SHARE_CONFIG_SET_CAPTURE_MAX_FS, SHARE_CONFIG_SET_NORMAL_SHARE_CAPTURE_MAX_FPS,
    SHARE_CONFIG_SET_MAX_SHARING_VIDEO_QUALITY, SHARE_CONFIG_SET_MAX_RESOLUTION};
// clang-format on
constexpr uint32_t kHandleOptions[] = {1001, 1003, 1005, 1007};
constexpr uint32_t kTextOptions[] = {1002, 1004, 1006, 1008, kKroShareConfigTransient | 1};

struct SizeClass {
    std::span<const uint32_t> options;
    uint32_t uSmallest;
    uint32_t uLargest;
};

constexpr SizeClass kSizeClasses[] = {
    {kByteOptions, 1, 1}, {kWordOptions, 4, 4}, {kHandleOptions, 8, 8}, {kTextOptions, 0, 1024}};

}  // namespace

bool ShareConfigValueCheck(uint32_t eOption, const void* pValue, uint32_t uSize) {
    return pValue && std::ranges::any_of(kSizeClasses, [&](const SizeClass& sizes) {
               return uSize >= sizes.uSmallest && uSize <= sizes.uLargest &&
                      std::ranges::count(sizes.options, eOption) != 0;
           });
}

StoredShareOption::StoredShareOption(eKroShareConfigOption eOption, const void* pValue, uint32_t uSize)
    : m_eOption(eOption), m_bytes(size_t{uSize} + 1) {
    std::copy_n(static_cast<const uint8_t*>(pValue), uSize, m_bytes.begin());
}

}  // namespace kro
