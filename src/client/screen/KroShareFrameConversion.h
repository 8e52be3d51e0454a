#pragma once

#include "screen/KroShareFrameBuffer.h"

namespace kro {

/// The part of a captured frame that `update` names, with an even width and height, as a sample. A frame in one of
/// this library's buffers is not copied. Null for a part below 16 x 16 and for a frame that its data do not cover.
/// Log lines are written in the name of pEngine.
RefPtr<tolan::IDaxVideoSample> ConvertShareFrame(IShareFrame& frame, const ShareRect& update, const void* pEngine);

}  // namespace kro
