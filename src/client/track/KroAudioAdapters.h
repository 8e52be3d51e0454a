#pragma once

#include <atomic>

#include "kro/KroExternalMedia.h"
#include "platform/audio/ZubCallbacks.h"

// The adapters through which the audio engine reaches a host's objects. They hold no reference and take no lock: the
// owner sets one up before the engine gets it, and withdraws it from the engine before deleting it.

namespace kro {

/// Orders an adapter's destruction after the calls that it has served. Withdrawing it from the engine does that too,
/// but an engine that is gone cannot be asked, and finding its weak reference expired orders nothing.
class CKroServedCalls {
public:
    ~CKroServedCalls() { m_uCalls.load(std::memory_order_acquire); }

    /// A call's last use of the adapter. It comes before the host's object is called, which may delete the adapter.
    template <typename Host>
    Host& HandOverTo(Host& host) {
        m_uCalls.fetch_add(1, std::memory_order_release);
        return host;
    }

private:
    std::atomic<uint32_t> m_uCalls{0};
};

/// Hands the engine's blocks of PCM to a renderer, on the engine's threads.
class CKroAudioDataExternalTransport final : public IZubAeAudioDataExternalTransport {
public:
    void SetExternalRenderer(IKroExternalRenderer* pRender);
    IKroExternalRenderer* Host() const { return m_pRender; }

    ZubResult SendData(const uint8_t* pData, uint32_t uLength, const EngineAudioFormat* pFormat,
                       uint32_t uTimestamp) override;

    /// The owner's note of where in the engine it has put the adapter.
    uint32_t m_uPoint = 0;

private:
    IKroExternalRenderer* m_pRender = nullptr;
    CKroServedCalls m_served;
};

/// Lets a processing object change the engine's blocks of PCM, on the engine's threads.
class CKroMediaExternalProcessing final : public IZubAeMediaExternalProcessing {
public:
    CKroMediaExternalProcessing();
    ~CKroMediaExternalProcessing() override;

    void SetExternalDataProcessing(IKroMediaExternalProcessing* pProcessing);
    IKroMediaExternalProcessing* Host() const { return m_pProcessing; }

    ZubResult OnMediaProcessing(uint8_t* pData, uint32_t uLength, const EngineAudioFormat* pFormat, uint64_t uTimestamp,
                                uint32_t uPoint) override;

    /// The owner's note of where in the engine it has put the adapter.
    uint32_t m_uPoint = 0;

private:
    IKroMediaExternalProcessing* m_pProcessing = nullptr;
    CKroServedCalls m_served;
};

}  // namespace kro
