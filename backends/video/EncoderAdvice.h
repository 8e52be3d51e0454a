// What a source channel would like to be fed with, given the limits that it has been told.
#pragma once

#include <span>

#include "backends/video/Stage.h"

namespace tolan {

/// The largest usable format up to 720p, or up to 1080p or 4K where those are allowed; else the smallest usable one.
std::optional<KroVideoCapability> ChooseCaptureFormat(std::span<const KroVideoCapability> formats,
                                                      const CSettings& params);

/// The source last announced (else the top layer), brought within every limit at its own aspect ratio. Never zero.
SourceInfo RequiredSource(const CSettings& params, const VideoLayerConfig& topLayer);

}  // namespace tolan
