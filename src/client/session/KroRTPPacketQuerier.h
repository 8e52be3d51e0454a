/*
 * Declares the querier that a media session hands to its host for sent or for received packets.
 * The public queries all rest on the private helpers, which fetch the history from the client and
 * call the matching query on it.
 */
#pragma once

#include "platform/rtp/RTPSessionClient.h"
#include "platform/util/RefPtr.h"

namespace kro {

/// The host's view of one direction's packet history. It has no state that changes, so any thread may call it.
class CKroRTPPacketQuerier final : public IKroRTPPacketQuerier {
public:
    CKroRTPPacketQuerier(KroStreamDirection eStreamDirection, nasp::IRTPSessionClient* pRTPSessionClient);

    KroResult PacketQuery1(KroRTPPacketRecord* pPacket, uint16_t uAge) override;
    uint32_t PacketQuery2() override;
    KroResult PacketQuery3(uint16_t uSequence, KroRTPPacketRecord* pPacket) override;
    KroResult PacketQuery4(uint64_t uTimeUs, KroRTPPacketRecord* pPacket) override;
    uint32_t PacketQuery5() override;
    KroResult PacketQuery6(uint16_t uSequence, uint64_t* pTimeUs) override;
    KroResult PacketQuery7(uint64_t* pOldestUs, uint64_t* pNewestUs) override;
    uint32_t PacketQuery8() override;

private:
    IKroRTPPacketQuerier* History() const;
    // Defined in the .cpp file, so it can be used only by the queries there.
    template <typename First, typename Second>
    KroResult Find(KroResult (IKroRTPPacketQuerier::*pQuery)(First, Second), First first, Second second) const;
    uint32_t Count(uint32_t (IKroRTPPacketQuerier::*pQuery)()) const;

    const KroStreamDirection m_eStreamDirection;
    // The reference keeps the client alive as long as the querier. It may be null, which History()
    // allows for.
    const RefPtr<nasp::IRTPSessionClient> m_pRTPSessionClient;
};

}  // namespace kro
