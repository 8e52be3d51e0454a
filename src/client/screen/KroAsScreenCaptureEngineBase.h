#pragma once

#include <atomic>

#include "core/KroMediaEventNotifier.h"
#include "kro/KroScreenCapture.h"
#include "platform/config/KroConfigHelper.h"
#include "platform/share/ShareFrame.h"
#include "screen/KroVideoDelivererList.h"

namespace kro {

/// What the two screen capture engines share: the observers, the deliverers, the limits and the configuration helper.
/// Any thread may call it: each member is atomic or has a lock of its own.
class CKroAsScreenCaptureEngineBase
    : public CKroMediaEventNotifier<IKroScreenCaptureEngine, IKroScreenCaptureEngineEventObserver> {
public:
    uint32_t GetCaptureFps() override { return m_nMaxCaptureFps; }

    KroResult GetCaptureMaxFrameSize(uint32_t* pWidth, uint32_t* pHeight) override {
        if (!pWidth || !pHeight) {
            return KRO_E_INVALIDARG;
        }
        const ShareSize size = m_maxFrameSize;
        *pWidth = size.width;
        *pHeight = size.height;
        return KRO_S_OK;
    }

    KroResult AppendVideoDeliverer(tolan::IDaxVideoDeliverer* pDeliverer) override {
        return m_deliverers.Append(pDeliverer);
    }
    KroResult RemoveVideoDeliverer(tolan::IDaxVideoDeliverer* pDeliverer) override {
        return m_deliverers.Remove(pDeliverer);
    }
    KroResult ConfigVideoDeliverInterval(tolan::IDaxVideoDeliverer* pDeliverer, uint32_t uIntervalMs) override {
        return m_deliverers.SetInterval(pDeliverer, uIntervalMs);
    }

protected:
    using Observer = IKroScreenCaptureEngineEventObserver;

    /// The two names are those of the deliverer list's log lines.
    CKroAsScreenCaptureEngineBase(IKroAsScreenCaptureEngineDeliverer* pDeliverer, const char* pszClass,
                                  const char* pszIntervalClass)
        : m_pAsDeliverer(pDeliverer), m_deliverers(this, pszClass, pszIntervalClass) {}

    IKroAsScreenCaptureEngineDeliverer* const m_pAsDeliverer;
    CKroVideoDelivererList m_deliverers;
    std::atomic<uint32_t> m_nMaxCaptureFps{0};
    std::atomic<ShareSize> m_maxFrameSize{};
    kroStore::KroConfigHelper m_config;
};

}  // namespace kro
