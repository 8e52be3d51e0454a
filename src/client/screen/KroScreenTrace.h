#pragma once

#include "core/KroTrace.h"

// Lines of the screen-sharing classes end with ",[ScreenShare] [this=0x...]".
#define KRO_SHARE_ERROR(message) KRO_ERROR_THIS(message << ::kro::kScreenShareTag)
#define KRO_SHARE_WARNING(message) KRO_WARNING_THIS(message << ::kro::kScreenShareTag)
#define KRO_SHARE_INFO(message) KRO_INFO_THIS(message << ::kro::kScreenShareTag)

/// A line that marks a step in the life of a share.
#define KRO_SHARE_CHECKPOINT(message) KRO_INFO_THIS("[CheckPoint][ScreenShare]" << message)

namespace kro {

inline constexpr char kScreenShareTag[] = ",[ScreenShare]";

}  // namespace kro
