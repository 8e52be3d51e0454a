#pragma once

#include <atomic>

#include "core/KroObserverManager.h"
#include "kro/KroMediaTransport.h"

namespace kro {

/// Stands between the RTP library and the host's transport, so that a control call that the host makes from inside
/// the transport counts as made inside a callback: a track that another thread is stopping meanwhile, and whose stop
/// waits for this very send, then does not wait for that thread in turn.
///
/// Any thread may call it. The RTP library waits for the sends in flight whenever the session hands it over again, so
/// the host's transport is not called once SetTransport has replaced it.
class CKroHostTransport final : public IKroMediaTransport {
public:
    /// Null for none; the answer is what to hand to the RTP library.
    IKroMediaTransport* Set(IKroMediaTransport* pTransport) {
        m_pTransport = pTransport;
        return pTransport ? this : nullptr;
    }

    KroResult SendRTPPacket(uint32_t uLabel, const uint8_t* pData, uint32_t uSize) override {
        IKroMediaTransport* pTransport = m_pTransport;
        const CKroObserverManager::HostCall sending;
        return pTransport ? pTransport->SendRTPPacket(uLabel, pData, uSize) : KRO_E_INVALIDPOINTER;
    }

    KroResult SendRTCPPacket(const uint8_t* pData, uint32_t uSize) override {
        IKroMediaTransport* pTransport = m_pTransport;
        const CKroObserverManager::HostCall sending;
        return pTransport ? pTransport->SendRTCPPacket(pData, uSize) : KRO_E_INVALIDPOINTER;
    }

private:
    std::atomic<IKroMediaTransport*> m_pTransport{nullptr};
};

}  // namespace kro
