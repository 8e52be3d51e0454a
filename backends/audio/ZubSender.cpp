/*
 * Feeds the encoding channels from three sources: the microphone signal, the sharing signal and a
 * client's capture platform. The engine's thread drives SendMicrophone and SendSharing, which fill
 * a block, apply gain and processing, and encode it for the channels that the Start functions have
 * put in place. A platform instead pushes into a CPushedInput tied to one channel. Channels have
 * to exist before a source can start on them, and both maps only ever grow.
 */
#include "backends/audio/ZubSender.h"

#include "platform/util/YqClock.h"

namespace zub {

CSender::CSender(uint32_t uCallId, Taps& taps)
    : chain(taps), m_taps(taps), m_microphone(uCallId, ZubFlow_Capture), m_sharedSound(uCallId, ZubFlow_Sharing) {}

int32_t CSender::CreateChannel(ZubFlow eFlow) {
    auto pChannel = std::make_unique<CSendChannel>();
    const int32_t iId = pChannel->Id();
    // One lock covers both writes, so whoever finds the new last channel also finds it by id. The
    // object does not move when the map takes ownership, so the raw pointer stays good.
    const auto channels = m_channels.Lock();
    (eFlow == ZubFlow_Sharing ? channels->pLastSharing : channels->pLastRecord) = pChannel.get();
    channels->all.emplace(iId, std::move(pChannel));
    return iId;
}

CSendChannel* CSender::Find(int32_t iChannel) {
    const auto channels = m_channels.Lock();
    const auto it = channels->all.find(iChannel);
    return it == channels->all.end() ? nullptr : it->second.get();
}

CSendChannel* CSender::ManagedChannel() {
    CSendChannel* pChannel = m_channels.Lock()->pLastRecord;
    m_platform.ForEach([&](const Binding& binding) { pChannel = &binding.pInput->Channel(); });
    return pChannel;
}

ZubResult CSender::StartSend(int32_t iChannel) {
    CSendChannel* pChannel = Find(iChannel);
    if (!pChannel) {
        return ZUB_E_CHANNEL_NOT_FOUND;
    }
    // An entry in pushed outlasts SetPlatform(nullptr), so a channel that once had a platform is
    // refused for good. Otherwise two sources could call its Encode at the same time.
    if (m_channels.Lock()->pushed.contains(iChannel)) {
        return ZUB_E_INVALID_PARAMETER;
    }
    // A second channel joins the running signal; only the first one starts it from the beginning.
    if (!IsSending()) {
        m_microphone.Restart();
    }
    m_sending.Add(pChannel);
    return ZUB_OK;
}

ZubResult CSender::StopSend(int32_t iChannel) {
    CSendChannel* pChannel = Find(iChannel);
    if (!pChannel) {
        return ZUB_E_CHANNEL_NOT_FOUND;
    }
    if (m_sending.Remove(pChannel)) {
        pChannel->Restart();
        chain.level.Reset();
    }
    return ZUB_OK;
}

// The block is captured inside the first channel's turn, so that StopSend also waits for taps and processors.
void CSender::SendMicrophone(uint32_t uRate, float fDeviceGain) {
    BlockBuffer buffer;
    std::span<int16_t> block;
    m_sending.ForEach([&](CSendChannel* pChannel) {
        // An empty block marks the first turn. Further channels encode the same processed samples,
        // so two channels still advance the signal and call the processors once. With no channel
        // nothing is read.
        if (block.empty()) {
            block = BlockAt(buffer, uRate);
            m_microphone.Read(block, uRate);
            ApplyGain(block, fDeviceGain * microphoneGain.Factor());
            chain.Process(block, uRate);
        }
        pChannel->Encode(block, uRate);
    });
}

ZubResult CSender::StartSharing() {
    CSendChannel* pChannel = SharingChannel();
    if (!pChannel) {
        return ZUB_E_CHANNEL_NOT_FOUND;
    }
    // Both restarts come before Set, because SendSharing may pick the channel up immediately
    // afterwards.
    pChannel->Restart();
    m_sharedSound.Restart();
    m_sharing.Set(pChannel);
    return ZUB_OK;
}

void CSender::SendSharing(uint32_t uRate) {
    m_sharing.Call([&](CSendChannel& channel) {
        BlockBuffer buffer;
        const std::span<int16_t> block = BlockAt(buffer, uRate);
        m_sharedSound.Read(block, uRate);
        ApplyGain(block, sharingGain.Factor());
        m_taps.Process(ZubProcessingPoint_Sharing, block, uRate);
        m_taps.Listen(ZubTapPoint_Sharing, block, uRate);
        // With blocks of 10 ms and packets of 20 ms, the delay is asked for at every second block.
        // If the query fails, the previous delay stands.
        if (channel.Encode(block, uRate)) {
            sharingSync.Call([&](AudioSyncInterface& sync) {
                if (uint32_t uDelay = 0; sync.GetTimestampDelay(YqNowMs32(), &uDelay) == ZUB_OK) {
                    m_uSharingDelay = uDelay;
                }
            });
        }
    });
}

ZubResult CSender::SetPlatform(IZubAeAudioCapturePlatform* pPlatform) {
    m_platform.ForEach([](const Binding& binding) { binding.pInput->Stop(); });
    m_platform.Clear();
    if (!pPlatform) {
        return ZUB_OK;
    }
    CSendChannel* pChannel = m_channels.Lock()->pLastRecord;
    if (!pChannel) {
        return ZUB_E_CHANNEL_NOT_FOUND;
    }
    // Takes the channel out of the microphone loop before it gets its other source.
    m_sending.Remove(pChannel);
    // A channel that had a platform before gets its old input back. Map nodes stay where they are,
    // so the reference remains good after the lock is released.
    CPushedInput& input = m_channels.Lock()->pushed.try_emplace(pChannel->Id(), chain, *pChannel).first->second;
    m_platform.Replace({pPlatform, &input});
    return pPlatform->SetSink(&input);
}

IZubAeAudioCapturePlatform* CSender::Platform() {
    IZubAeAudioCapturePlatform* pPlatform = nullptr;
    m_platform.ForEach([&](const Binding& binding) { pPlatform = binding.pPlatform; });
    return pPlatform;
}

ZubResult CSender::StartPlatform() {
    ZubResult result = ZUB_E_NO_CAPTURE_DEVICE;
    m_platform.ForEach([&](const Binding& binding) {
        EngineAudioFormat format;
        binding.pPlatform->GetDefaultFormat(&format);
        binding.pInput->Start(format);
        result = binding.pPlatform->StartCapture();
    });
    return result;
}

ZubResult CSender::StopPlatform() {
    ZubResult result = ZUB_OK;
    m_platform.ForEach([&](const Binding& binding) {
        binding.pInput->Stop();
        chain.level.Reset();
        result = binding.pPlatform->StopCapture();
    });
    return result;
}

}  // namespace zub
