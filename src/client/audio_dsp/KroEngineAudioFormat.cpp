/*
 * Builds the whole record from channels, rate and sample width, then sets the format tag last,
 * because the assignment replaces every field.
 */
#include "audio_dsp/KroEngineAudioFormat.h"

namespace kro {

void ConvertToEngineFormat(const KroAudioRawFormat& format, EngineAudioFormat& engineFormat) {
    engineFormat =
        MakeEngineAudioFormat(static_cast<uint16_t>(format.iChannels), static_cast<uint32_t>(format.iSampleRate),
                              static_cast<uint16_t>(format.iBitsPerSample));
    engineFormat.wFormatTag = static_cast<uint16_t>(format.eRawType);
}

}  // namespace kro
