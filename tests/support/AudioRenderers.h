// A host's ways to hear a remote audio track.
#pragma once

#include <cstring>

#include "kro/KroExternalMedia.h"
#include "platform/util/YqGuarded.h"
#include "support/AudioSignal.h"

namespace kro::test {

/// Keeps the 16-bit audio that is pushed to it, from any thread.
class PushedAudio final : public IKroExternalRenderer {
public:
    explicit PushedAudio(KroRenderKind eKind) : m_eKind(eKind) {}

    KroRenderKind GetRenderKind() override { return m_eKind; }

    using IKroExternalRenderer::RenderMediaData;
    KroResult RenderMediaData(uint32_t, KroMediaFormatType, const void* pFormat, const uint8_t* pData,
                              uint32_t uLength) override {
        m_format.Store(*static_cast<const KroAudioRawFormat*>(pFormat));
        const auto samples = m_samples.Lock();
        const size_t uOldCount = samples->size();
        samples->resize(uOldCount + uLength / sizeof(int16_t));
        std::memcpy(samples->data() + uOldCount, pData, uLength);
        return KRO_S_OK;
    }

    /// What has come since the last call.
    Samples Take() { return m_samples.Exchange({}); }
    /// Of the latest block.
    KroAudioRawFormat Format() const { return m_format.Load(); }

private:
    const KroRenderKind m_eKind;
    CYqGuarded<Samples> m_samples;
    CYqGuarded<KroAudioRawFormat> m_format;
};

/// Pulls audio from the track that it was added to.
class PulledAudio final : public IKroExternalRenderer {
public:
    KroResult RegisterRequestAnswerer(IKroExternalRenderAnswerer* pNewAnswerer) override {
        pAnswerer = pNewAnswerer;
        return KRO_S_OK;
    }

    KroResult UnregisterRequestAnswerer() override {
        pAnswerer = nullptr;
        return KRO_S_OK;
    }

    KroResult PullInto(std::span<int16_t> samples) {
        auto uLength = static_cast<uint32_t>(samples.size_bytes());
        return pAnswerer->OnRequestData(nullptr, nullptr, nullptr, samples.data(), &uLength);
    }

    /// Empty when the track refuses.
    Samples Pull(size_t uCount) {
        Samples samples(uCount);
        return PullInto(samples) == KRO_S_OK ? samples : Samples{};
    }

    /// What to add the renderer with.
    KroAudioRawFormat format{.iChannels = 1, .iSampleRate = 8000, .iBitsPerSample = 16};
    IKroExternalRenderAnswerer* pAnswerer = nullptr;
};

}  // namespace kro::test
