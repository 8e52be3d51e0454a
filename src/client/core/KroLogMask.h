#pragma once

#include <string>

namespace kro {

/// Hides enough of a device name or id for a log line: everything before the marker "/'s", which follows an owner's
/// name, or else every third character.
std::string MaskForLog(std::string text);

}  // namespace kro
