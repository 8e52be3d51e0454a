#pragma once

#include "backends/rtp/RtpClientSettings.h"

namespace nasp {

/// Answers from the packet history of one direction, under the session's lock. Called on any thread.
class PacketQuerier final : public kro::IKroRTPPacketQuerier {
public:
    PacketQuerier(RtpSession& session, Direction SessionState::*pDirection)
        : m_session(session), m_pDirection(pDirection) {}

    kro::KroResult PacketQuery1(kro::KroRTPPacketRecord* pPacket, uint16_t uAge) override;
    uint32_t PacketQuery2() override;
    kro::KroResult PacketQuery3(uint16_t uSequence, kro::KroRTPPacketRecord* pPacket) override;
    kro::KroResult PacketQuery4(uint64_t uTimeUs, kro::KroRTPPacketRecord* pPacket) override;
    uint32_t PacketQuery5() override;
    kro::KroResult PacketQuery6(uint16_t uSequence, uint64_t* pTimeUs) override;
    kro::KroResult PacketQuery7(uint64_t* pOldestUs, uint64_t* pNewestUs) override;
    uint32_t PacketQuery8() override;

private:
    template <class Query>
    auto Ask(Query query) {
        return query(((*m_session.Lock()).*m_pDirection).history);
    }

    RtpSession& m_session;
    Direction SessionState::*const m_pDirection;
};

/// The part of a session client that reports what the session has counted. Called on any thread.
class RtpClientStatistics : public RtpClientSettings {
public:
    KroResult GetSessionStatistics(kro::KroSessionStatistics* pStatistics) final;
    KroResult GetReceiveStreamStatistics(StreamStatistics* pStreams, uint32_t* pCount) final;
    KroResult GetSendStreamStatistics(StreamStatistics* pStreams, uint32_t* pCount) final;
    std::string GetNodeTypeName(uint32_t uNodeId) final;
    KroResult GetLossRawData(LossRawData* pData) final;
    KroResult GetGroupedRawData(GroupedLossData* pData) final;
    uint32_t GetLossRawDataRecordedBytes() final;
    kro::IKroRTPPacketQuerier* GetPacketQuery(kro::KroStreamDirection eDirection) final;

protected:
    using RtpClientSettings::RtpClientSettings;

private:
    PacketQuerier m_sentPackets{*m_pSession, &SessionState::sending};
    PacketQuerier m_receivedPackets{*m_pSession, &SessionState::receiving};
};

}  // namespace nasp
