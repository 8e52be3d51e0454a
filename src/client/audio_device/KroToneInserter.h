#pragma once

#include <span>

#include "dsp/KroSampleBuffer.h"
#include "kro/KroAudioFormat.h"

namespace kro {

class CKroTonePlayer;

/// Overwrites captured blocks with 40 ms of silence and then a tone. It allocates only for a block that is longer
/// than any before. Its owner locks it.
class CKroToneInserter {
public:
    /// Whether the other two can work with blocks of that format.
    static bool Accepts(const KroAudioRawFormat& format) { return format.iChannels >= 1 && format.iBitsPerSample >= 8; }

    bool IsInserting() const { return m_bInserting; }
    /// The player holds a new tone.
    void Begin(const KroAudioRawFormat& format);
    /// The first block after the tone ends the insertion and stays as it is.
    void Overwrite(std::span<uint8_t> block, const KroAudioRawFormat& format, CKroTonePlayer& player);

private:
    SampleBuffer m_scratch;
    bool m_bInserting = false;
    uint64_t m_uLeadBytes = 0;  ///< Of silence still to come.
};

}  // namespace kro
