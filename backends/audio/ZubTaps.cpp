/*
 * Passes mono 16-bit blocks to the client's adapters at one point. Listeners get the samples to
 * read, processors get the block itself and change it in place, so each processor sees the work of
 * those called before it.
 */
#include "backends/audio/ZubTaps.h"

#include "platform/util/YqClock.h"

namespace zub {

void Taps::Listen(ZubTapPoint ePoint, std::span<const int16_t> block, uint32_t uRate, uint32_t uSSRC) {
    listeners.CallAt(ePoint, [&](IZubAeAudioDataExternalTransport& listener) {
        // Made anew for each listener, since SendData gets a pointer through which it could change
        // the format.
        EngineAudioFormat format = MakeEngineAudioFormat(1, uRate, 16);
        format.uCSI = uSSRC;
        listener.SendData(reinterpret_cast<const uint8_t*>(block.data()), static_cast<uint32_t>(block.size_bytes()),
                          &format, YqNowMs32());
    });
}

void Taps::Process(ZubProcessingPoint ePoint, std::span<int16_t> block, uint32_t uRate) {
    processors.CallAt(ePoint, [&](IZubAeMediaExternalProcessing& processor) {
        const EngineAudioFormat format = MakeEngineAudioFormat(1, uRate, 16);
        processor.OnMediaProcessing(reinterpret_cast<uint8_t*>(block.data()), static_cast<uint32_t>(block.size_bytes()),
                                    &format, YqNowMs32(), static_cast<uint32_t>(ePoint));
    });
}

}  // namespace zub
