#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <vector>

#include "kro/KroMediaSession.h"
#include "kro/KroMediaTrack.h"
#include "platform/util/RefPtr.h"
#include "support/QueueTransport.h"

namespace kro {
class IKroMediaEngineInternal;
}

namespace kro::test {

/// One side of a call: a session, its transport, and the host's routing of packets to tracks. For the test's thread.
class Endpoint {
public:
    Endpoint(IKroMediaEngineInternal& engine, KroSessionType eType);
    Endpoint(const Endpoint&) = delete;
    Endpoint& operator=(const Endpoint&) = delete;
    ~Endpoint();

    /// The session.
    IKroMediaSession* operator->() const { return pSession.Get(); }

    /// Labels the track and adds it. A remote track then gets what the peer sends under that label.
    KroResult Add(const RefPtr<IKroMediaTrack>& pTrack, uint32_t uLabel = 1);
    KroResult Remove(const RefPtr<IKroMediaTrack>& pTrack);

    /// Hands one packet to the session; KRO_E_NOTFOUND for RTP that no track is there for.
    KroResult Receive(const Packet& packet);
    /// What the session's remote tracks set aside of sources that they do not follow: packets, bytes and sources.
    std::vector<uint32_t> SetAside() const;

    QueueTransport transport;  ///< Holds what this side has sent.
    RefPtr<IKroMediaSession> pSession;

private:
    std::map<uint32_t, RefPtr<IKroMediaTrack>> m_receivers;
};

/// Two endpoints that talk to each other. Packets move only inside these calls, on the caller's thread:
///
///     Connection call(*pSenderEngine, *pReceiverEngine, KroSessionType_Audio);
///     call.a.Add(pLocalTrack);
///     call.b.Add(pRemoteTrack);
///     call.a.transport.Impair({.uLossPercent = 5});
///     ASSERT_TRUE(call.RunUntil([&] { return renderer.Count() >= 10; }));
class Connection {
public:
    /// The two engines may be the same.
    Connection(IKroMediaEngineInternal& engineA, IKroMediaEngineInternal& engineB, KroSessionType eType)
        : a(engineA, eType), b(engineB, eType) {}

    /// Delivers what waits on either side, once.
    void Pump();
    /// As their namesakes in Wait.h, pumping all the while.
    [[nodiscard]] bool WaitFor(const std::function<bool()>& condition);
    [[nodiscard]] bool RunUntil(const std::function<bool()>& condition);
    void RunFor(std::chrono::milliseconds duration);

    Endpoint a;
    Endpoint b;
};

}  // namespace kro::test
