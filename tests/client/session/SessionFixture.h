#pragma once

#include <gmock/gmock.h>

#include "FakeTrack.h"
#include "backends/rtp/NaspControl.h"
#include "backends/util/YqControl.h"
#include "kro/KroGamestateTrack.h"
#include "support/Endpoints.h"
#include "support/Engine.h"
#include "support/Results.h"
#include "support/TraceRecorder.h"

namespace kro::test {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// A failure that no layer makes up by itself, to tell an answer that is passed on from one that is mapped.
inline constexpr KroResult kLibraryFailure = 0x4600F123;

/// Two connected application sessions, on a clock that only the test moves.
class SessionFixture : public EngineTest {
protected:
    RefPtr<IKroMediaSession> MakeSession(KroSessionType eType) {
        RefPtr<IKroMediaSession> pMade;
        EXPECT_OK(m_pEngine->CreateMediaSession(eType, pMade.Receive()));
        return pMade;
    }

    RefPtr<FakeTrack> AddFake(KroTrackRole eRole = KroTrackRole_Local, uint32_t uLabel = 1) {
        auto pTrack = MakeTrack(eRole, uLabel);
        EXPECT_OK(pSession->AddTrack(pTrack.Get()));
        return pTrack;
    }

    RefPtr<IKroGamestateTrack> AddSender(uint32_t uLabel = 1) {
        RefPtr<IKroGamestateTrack> pTrack;
        EXPECT_OK(m_pEngine->CreateLocalGamestateTrack(pTrack.Receive()));
        EXPECT_OK(call.a.Add(pTrack, uLabel));
        return pTrack;
    }

    RefPtr<IKroGamestateTrack> AddReceiver(uint32_t uLabel = 1) {
        RefPtr<IKroGamestateTrack> pTrack;
        EXPECT_OK(m_pEngine->CreateRemoteGamestateTrack(pTrack.Receive()));
        EXPECT_OK(call.b.Add(pTrack, uLabel));
        return pTrack;
    }

    /// Sends buffers of 100 bytes whose timestamps count from 0.
    static void SendBuffers(const RefPtr<IKroGamestateTrack>& pTrack, uint32_t uCount) {
        const uint8_t data[100] = {};
        for (uint32_t i = 0; i < uCount; ++i) {
            ASSERT_OK(pTrack->SendMediaData(data, sizeof(data), i));
        }
    }

    void EnableQos(uint8_t bUseOrva = 0) {
        ASSERT_OK(Set(pSession, KroSessionOption_EnableQOS, KroSessionQosSwitch{KroQosMode_Both, 1, bUseOrva, 0, 0}));
    }

    yqControl::FrozenClock clock;
    Connection call{*m_pEngine, *m_pEngine, KroSessionType_Application};
    IKroMediaSession* const pSession = call.a.pSession.Get();
    /// What the RTP library can call on pSession.
    const std::shared_ptr<nasp::SessionCallbacks> pSinks = naspControl::Sessions().front();
    CYqProbe probe;
};

}  // namespace kro::test
