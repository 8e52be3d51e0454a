// Packets in and out. The RTP path neither copies nor allocates.
#include <algorithm>

#include "session/KroMediaSession.h"

namespace kro {

KroResult CKroMediaSession::SetTransport(IKroMediaTransport* pTransport) {
    KRO_INFO_THIS(KRO_SESSION("SetTransport")
                  << ", pRTPSessionClient = " << m_pRTPSessionClient << ", pTransport = " << pTransport);
    return Tell(&Client::SetTransport, m_transport.Set(pTransport));
}

template <typename Receive>
KroResult CKroMediaSession::ReceiveOnTrack(IKroMediaTrack* pTrack, const char* pPacketName, const void* pPacket,
                                           Receive receive) {
    std::unique_lock lock(m_lockTracks);
    if (!HasTrack(pTrack)) {
        KRO_WARNING_THIS(" " KRO_SESSION("ReceiveRTPPacket, can't find track") << ", pTrack = " << pTrack);
        return KRO_E_INVALIDARG;
    }
    const auto pPack = Query<IKroRTPPackObject>(pTrack);
    lock.unlock();

    if (pPack && receive(*pPack) != KRO_S_OK) {
        KRO_VERBOSE_THIS(" " KRO_SESSION("ReceiveRTPPacket, RTP packet receive fail")
                         << ", " << pPacketName << " = " << pPacket);
        return KRO_E_FAIL;
    }
    return KRO_S_OK;
}

KroResult CKroMediaSession::ReceiveRTPPacket(IKroMediaTrack* pTrack, const uint8_t* pRTPData, uint32_t uRTPSize,
                                             uint8_t uFlag) {
    if (!pTrack || !pRTPData || uRTPSize == 0) {
        KRO_ERROR_THIS(KRO_SESSION("ReceiveRTPPacket, invalid parameter")
                       << ", pTrack = " << pTrack << ", pRTPData = " << pRTPData << ", uRTPSize = " << uRTPSize);
        return KRO_E_INVALIDARG;
    }
    return ReceiveOnTrack(pTrack, "pRTPData", pRTPData,
                          [&](IKroRTPPackObject& pack) { return pack.ReceiveRTPPacket(pRTPData, uRTPSize, uFlag); });
}

KroResult CKroMediaSession::ReceiveRTPPacket(IKroMediaTrack* pTrack, IKroMediaPackage* pRTPPackage) {
    if (!pTrack || !pRTPPackage) {
        KRO_ERROR_THIS(KRO_SESSION("ReceiveRTPPacket, invalid parameter")
                       << ", pTrack = " << pTrack << ", pRTPPackage = " << pRTPPackage);
        return KRO_E_INVALIDARG;
    }
    if (!m_pRTPSessionClient) {
        return KRO_E_INVALIDPOINTER;
    }
    return ReceiveOnTrack(pTrack, "pRTPPackage", pRTPPackage,
                          [&](IKroRTPPackObject& pack) { return pack.ReceiveRTPPackage(pRTPPackage); });
}

KroResult CKroMediaSession::ReceiveRTCPPacket(const uint8_t* pRTCPData, uint32_t uRTCPSize) {
    if (!pRTCPData || uRTCPSize == 0) {
        KRO_ERROR_THIS(KRO_SESSION("ReceiveRTCPPacket, invalid parameter")
                       << ", pRTCPData = " << pRTCPData << ", uRTCPSize = " << uRTCPSize);
        return KRO_E_INVALIDARG;
    }
    if (!m_pPackageAllocator) {
        KRO_ERROR_THIS(KRO_SESSION("ReceiveRTCPPacket, can't find package allocator"));
        return KRO_E_INVALIDPOINTER;
    }
    RefPtr<IKroMediaPackage> pPackage;
    uint8_t* pData = nullptr;
    if (m_pPackageAllocator->GetPackage(KroMediaFormatType_RTCPPacket, 0, uRTCPSize, pPackage.Receive()) != KRO_S_OK ||
        !pPackage || pPackage->GetDataPointer(&pData) != KRO_S_OK) {
        KRO_ERROR_THIS(KRO_SESSION("ReceiveRTCPPacket, get package fail"));
        return KRO_E_OUTOFMEMORY;
    }
    std::copy_n(pRTCPData, uRTCPSize, pData);
    pPackage->SetDataOffset(0);
    pPackage->SetDataLength(uRTCPSize);
    return ReceiveRTCPPacket(pPackage.Get());
}

KroResult CKroMediaSession::ReceiveRTCPPacket(IKroMediaPackage* pRTCPPackage) {
    if (!pRTCPPackage) {
        KRO_ERROR_THIS(KRO_SESSION("ReceiveRTCPPacket, invalid parameter") << ", pRTCPPackage = " << pRTCPPackage);
        return KRO_E_INVALIDARG;
    }
    const KroResult result = Forward({}, &Client::ReceiveRTCPPacket, pRTCPPackage);
    if (result == KRO_E_FAIL) {
        KRO_VERBOSE_THIS(" " KRO_SESSION("ReceiveRTCPPacket, RTCP packet receive fail")
                         << ", pRTCPPackage = " << pRTCPPackage);
    }
    return result;
}

}  // namespace kro
