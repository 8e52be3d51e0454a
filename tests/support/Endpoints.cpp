#include "support/Endpoints.h"

#include "kro/KroMediaEngine.h"
#include "kro/KroSessionStatistics.h"
#include "support/Results.h"
#include "support/Wait.h"

namespace kro::test {

Endpoint::Endpoint(IKroMediaEngineInternal& engine, KroSessionType eType) {
    EXPECT_OK(engine.CreateMediaSession(eType, pSession.Receive()));
    EXPECT_OK(pSession->SetTransport(&transport));
}

Endpoint::~Endpoint() {
    if (pSession) {
        pSession->SetTransport(nullptr);
    }
}

KroResult Endpoint::Add(const RefPtr<IKroMediaTrack>& pTrack, uint32_t uLabel) {
    pTrack->SetTrackLabel(uLabel);
    const KroResult result = pSession->AddTrack(pTrack.Get());
    KroTrackRole eRole{};
    pTrack->GetTrackRole(&eRole);
    if (result == KRO_S_OK && eRole == KroTrackRole_Remote) {
        m_receivers[uLabel] = pTrack;
    }
    return result;
}

KroResult Endpoint::Remove(const RefPtr<IKroMediaTrack>& pTrack) {
    std::erase_if(m_receivers, [&](const auto& receiver) { return receiver.second == pTrack; });
    return pSession->RemoveTrack(pTrack.Get());
}

KroResult Endpoint::Receive(const Packet& packet) {
    const auto uSize = static_cast<uint32_t>(packet.bytes.size());
    if (packet.bRtcp) {
        return pSession->ReceiveRTCPPacket(packet.bytes.data(), uSize);
    }
    const auto receiver = m_receivers.find(packet.uLabel);
    return receiver == m_receivers.end()
               ? KRO_E_NOTFOUND
               : pSession->ReceiveRTPPacket(receiver->second.Get(), packet.bytes.data(), uSize, 0);
}

std::vector<uint32_t> Endpoint::SetAside() const {
    KroSessionStatistics statistics{};
    EXPECT_OK(pSession->GetStatistics(&statistics));
    const uint32_t* pValues = statistics.uLibraryValues;
    return {pValues[KroLibraryValue_SetAsidePackets], pValues[KroLibraryValue_SetAsideBytes],
            pValues[KroLibraryValue_SetAsideSources]};
}

void Connection::Pump() {
    for (const Packet& packet : a.transport.Take()) {
        b.Receive(packet);
    }
    for (const Packet& packet : b.transport.Take()) {
        a.Receive(packet);
    }
}

bool Connection::WaitFor(const std::function<bool()>& condition) {
    return test::WaitFor([&] {
        Pump();
        return condition();
    });
}

bool Connection::RunUntil(const std::function<bool()>& condition) {
    return test::RunUntil([&] {
        Pump();
        return condition();
    });
}

void Connection::RunFor(std::chrono::milliseconds duration) {
    constexpr std::chrono::milliseconds kStep(10);
    for (; duration.count() > 0; duration -= kStep) {
        test::RunFor(std::min(duration, kStep));
        Pump();
    }
}

}  // namespace kro::test
