/*
 * Answers questions about past RTP packets by passing them to the packet history that the RTP
 * client offers for one direction. The history is looked up again for each query and not stored,
 * so a query works as soon as the client has one. Queries that return a result go through Find,
 * those that return a number through Count. These two also decide what the host gets when there is
 * no history.
 */
#include "session/KroRTPPacketQuerier.h"

#include "core/KroTrace.h"

namespace kro {

CKroRTPPacketQuerier::CKroRTPPacketQuerier(KroStreamDirection eStreamDirection,
                                           nasp::IRTPSessionClient* pRTPSessionClient)
    : m_eStreamDirection(eStreamDirection), m_pRTPSessionClient(pRTPSessionClient) {
    // Bad arguments are only reported, and the object is still built. Without a client its queries
    // then answer as if there were no history.
    if (eStreamDirection != KroStreamDirection_Send && eStreamDirection != KroStreamDirection_Receive) {
        KRO_WARNING_THIS(
            "CKroRTPPacketQuerier::CKroRTPPacketQuerier, stream direction is invalid, m_eStreamDirection = "
            << m_eStreamDirection);
    }
    if (!pRTPSessionClient) {
        KRO_WARNING_THIS("CKroRTPPacketQuerier::CKroRTPPacketQuerier, RTP Session is NULL!!!");
    }
}

IKroRTPPacketQuerier* CKroRTPPacketQuerier::History() const {
    return m_pRTPSessionClient ? m_pRTPSessionClient->GetPacketQuery(m_eStreamDirection) : nullptr;
}

// KRO_E_INVALIDPOINTER is kept for a missing history. Whatever error the history itself returns
// becomes KRO_E_FAIL, so a host can tell the two cases apart but does not see the library's own
// code.
template <typename First, typename Second>
KroResult CKroRTPPacketQuerier::Find(KroResult (IKroRTPPacketQuerier::*pQuery)(First, Second), First first,
                                     Second second) const {
    IKroRTPPacketQuerier* pHistory = History();
    if (!pHistory) {
        return KRO_E_INVALIDPOINTER;
    }
    return (pHistory->*pQuery)(first, second) == KRO_S_OK ? KRO_S_OK : KRO_E_FAIL;
}

// A missing history counts as 0, the same as a history that answers 0.
uint32_t CKroRTPPacketQuerier::Count(uint32_t (IKroRTPPacketQuerier::*pQuery)()) const {
    IKroRTPPacketQuerier* pHistory = History();
    return pHistory ? (pHistory->*pQuery)() : 0;
}

KroResult CKroRTPPacketQuerier::PacketQuery1(KroRTPPacketRecord* pPacket, uint16_t uAge) {
    return Find(&IKroRTPPacketQuerier::PacketQuery1, pPacket, uAge);
}

uint32_t CKroRTPPacketQuerier::PacketQuery2() {
    return Count(&IKroRTPPacketQuerier::PacketQuery2);
}

KroResult CKroRTPPacketQuerier::PacketQuery3(uint16_t uSequence, KroRTPPacketRecord* pPacket) {
    return Find(&IKroRTPPacketQuerier::PacketQuery3, uSequence, pPacket);
}

KroResult CKroRTPPacketQuerier::PacketQuery4(uint64_t uTimeUs, KroRTPPacketRecord* pPacket) {
    return Find(&IKroRTPPacketQuerier::PacketQuery4, uTimeUs, pPacket);
}

uint32_t CKroRTPPacketQuerier::PacketQuery5() {
    return Count(&IKroRTPPacketQuerier::PacketQuery5);
}

KroResult CKroRTPPacketQuerier::PacketQuery6(uint16_t uSequence, uint64_t* pTimeUs) {
    return Find(&IKroRTPPacketQuerier::PacketQuery6, uSequence, pTimeUs);
}

KroResult CKroRTPPacketQuerier::PacketQuery7(uint64_t* pOldestUs, uint64_t* pNewestUs) {
    return Find(&IKroRTPPacketQuerier::PacketQuery7, pOldestUs, pNewestUs);
}

uint32_t CKroRTPPacketQuerier::PacketQuery8() {
    return Count(&IKroRTPPacketQuerier::PacketQuery8);
}

}  // namespace kro
