/*
 * Runs the devices that a client opens with a handler of its own. Open checks the request and adds
 * a stream, Close removes it, and Serve moves one block through each stream whose device is
 * plugged in. A microphone's block is read, scaled, written in the client's format and sent to the
 * listener; a speaker's is fetched from the provider, turned into 16-bit mono, scaled, converted
 * to the mix's rate and added to the mix.
 */
#include "backends/audio/ZubOpenDevices.h"

#include "platform/util/YqClock.h"

namespace zub {

ZubResult COpenDevices::Open(const AudioDeviceDescriptor& device, const EngineAudioFormat& format,
                             DeviceHandler* pHandler) {
    CVirtualDevice* pDevice = CHardware::Instance().FindPlugged(device, device.flow);
    if (!pDevice) {
        return ZUB_E_INVALID_DEVICE;
    }
    if (!IsUsableFormat(format)) {
        return ZUB_E_INVALID_PARAMETER;
    }
    // Without a handler the call only tests the device and the format; no stream is added.
    if (!pHandler) {
        return ZUB_OK;
    }
    const bool bCapture = device.flow == ZubFlow_Capture;
    // Only the interface that fits the direction is looked for, so a stream has exactly one of the
    // two pointers, and Serve can tell a microphone from a speaker by pListener.
    auto* pListener = bCapture ? dynamic_cast<IZubAeAudioDataExternalTransport*>(pHandler) : nullptr;
    auto* pProvider = bCapture ? nullptr : dynamic_cast<IPlaybackProviderInterface*>(pHandler);
    if (!pListener && !pProvider) {
        return ZUB_E_INVALID_PARAMETER;
    }
    // Opening again with the same handler replaces its stream instead of doubling it. This comes
    // after the checks, so a refused call leaves the old stream running.
    Close(device, pHandler);
    // A speaker is served in mono whatever was asked for: 2 channels at 48000 Hz become 1 channel
    // at 48000 Hz, and GetData is told so through the format.
    const EngineAudioFormat served =
        MakeEngineAudioFormat(bCapture ? format.nChannels : 1, format.nSamplesPerSec, format.wBitsPerSample);
    m_streams.Add(
        std::shared_ptr<Stream>(new Stream{*pDevice, served, pListener, pProvider, {m_uCallId, ZubFlow_Capture}}));
    return ZUB_OK;
}

void COpenDevices::Close(const AudioDeviceDescriptor& device, DeviceHandler* pHandler) {
    // Looks among unplugged devices too, unlike Open. If none is found the pointer is null and
    // matches no stream.
    const CVirtualDevice* pDevice = CHardware::Instance().Find(CoreIdOf(device));
    // A null handler closes all speaker streams of the device, but no microphone stream, whose
    // listener is not null.
    m_streams.RemoveIf([&](const std::shared_ptr<Stream>& pStream) {
        return &pStream->device == pDevice &&
               (pStream->pProvider ? !pHandler || pStream->pProvider == pHandler : pStream->pListener == pHandler);
    });
}

bool COpenDevices::Serve(std::span<int16_t> mix, uint32_t uMixRate, float fPlaybackGain) {
    bool bPlayed = false;
    m_streams.ForEach([&](const std::shared_ptr<Stream>& pStream) {
        // The stream stays in the list and goes on once the device is plugged in again.
        if (!pStream->device.bPlugged) {
            return;
        }
        if (pStream->pListener) {
            pStream->Capture();
        } else {
            pStream->Play(mix, uMixRate, fPlaybackGain);
            bPlayed = true;
        }
    });
    return bPlayed;
}

void COpenDevices::Stream::Capture() {
    BlockBuffer buffer;
    const std::span<int16_t> block = BlockAt(buffer, format.nSamplesPerSec);
    microphone.Read(block, format.nSamplesPerSec);
    ApplyGain(block, device.Factor());
    WriteFrames(block, format, frames.data());
    pListener->SendData(frames.data(), static_cast<uint32_t>(frames.size()), &format, YqNowMs32());
}

void COpenDevices::Stream::Play(std::span<int16_t> mix, uint32_t uMixRate, float fPlaybackGain) {
    uint8_t* pFrames = frames.data();
    auto iBytes = static_cast<int32_t>(frames.size());
    // Anything but a full block is dropped, and the mix stays as it was.
    if (pProvider->GetData(&pFrames, &iBytes, &format) != std::ssize(frames)) {
        return;
    }
    BlockBuffer buffer;
    const std::span<int16_t> block = BlockAt(buffer, format.nSamplesPerSec);
    ReadFrames(frames.data(), format, block);
    ApplyGain(block, device.Factor() * fPlaybackGain);
    converted.clear();
    // Block sizes stand in for the rates, so that a rate such as 22050 Hz also fills the mix exactly.
    converter.Convert(block, static_cast<uint32_t>(block.size()), uMixRate / kBlocksPerSecond, converted);
    MixInto(mix, converted);
}

}  // namespace zub
