// What the shared levels promise, seen through every track that the engine makes.
#include <tuple>

#include "kro/KroGamestateTrack.h"
#include "kro/KroLocalAudioTrack.h"
#include "kro/KroLocalScreenShareTrack.h"
#include "kro/KroLocalVideoTrack.h"
#include "kro/KroRemoteAudioTrack.h"
#include "kro/KroRemoteVideoTrack.h"
#include "kro/KroVideoPreviewTrack.h"
#include "kro/KroVideoRendering.h"
#include "support/Engine.h"
#include "support/ShareModule.h"

namespace kro::test {
namespace {

using Engine = IKroMediaEngineInternal;

// Runs one set of checks over tracks of different kinds, each made by its engine factory. A
// failure shows a track that swallows, or answers differently, a call that it should pass on.
class EveryTrack : public EngineTest {
protected:
    // The type and role are what the test expects; they are compared with what the track itself
    // reports.
    struct Case {
        const char* pName;
        RefPtr<IKroMediaTrack> pTrack;
        KroTrackType eType;
        KroTrackRole eRole;
    };

    // The track type and any further parameters are deduced from the factory's signature, and
    // those parameters are passed value-initialised, as zero or null. A failed factory is recorded
    // without ending the test, so the caller has to check for a null track.
    template <typename Track, typename... Args>
    RefPtr<IKroMediaTrack> Make(KroResult (Engine::*pFactory)(Track**, Args...)) {
        RefPtr<Track> pTrack;
        EXPECT_OK((m_pEngine.Get()->*pFactory)(pTrack.Receive(), Args{}...));
        return pTrack;
    }

    /// Audio sharing and the mixed playback are left out: they pass no option down.
    std::vector<Case> Cases() {
        constexpr auto kAudio = KroTrackType_Audio, kVideo = KroTrackType_Video, kData = KroTrackType_Gamestate;
        constexpr auto kLocal = KroTrackRole_Local, kRemote = KroTrackRole_Remote;
        return {
            {"microphone", Make(&Engine::CreateLocalAudioTrack), kAudio, kLocal},
            {"host-fed audio", Make(&Engine::CreateLocalAudioExternalTrack), kAudio, kLocal},
            {"remote audio", Make(&Engine::CreateRemoteAudioTrack), kAudio, kRemote},
            {"camera", Make(&Engine::CreateLocalVideoTrack), kVideo, kLocal},
            {"host-fed video", Make(&Engine::CreateLocalVideoExternalTrack), kVideo, kLocal},
            {"screen share", Make(&Engine::CreateLocalScreenShareTrack), kVideo, kLocal},
            {"remote video", Make(&Engine::CreateRemoteVideoTrack), kVideo, kRemote},
            {"remote screen share", Make(&Engine::CreateRemoteScreenShareTrack), kVideo, kRemote},
            {"preview", Make(&Engine::CreateVideoPreviewTrack), kVideo, KroTrackRole_Preview},
            {"local gamestate", Make(&Engine::CreateLocalGamestateTrack), kData, kLocal},
            {"remote gamestate", Make(&Engine::CreateRemoteGamestateTrack), kData, kRemote},
        };
    }

    ShareModule m_module;
};

TEST_F(EveryTrack, PassesWhatItDoesNotHandleDownToTheSharedLevels) {
    // The returned vector lives as long as the loop, so the tracks of all cases exist side by side
    // while each is checked.
    for (const auto& [pName, pTrack, eType, eRole] : Cases()) {
        SCOPED_TRACE(pName);
        ASSERT_TRUE(pTrack);
        KroTrackType eOwnType{};
        KroTrackRole eOwnRole{};
        EXPECT_OK(pTrack->GetTrackType(&eOwnType));
        EXPECT_OK(pTrack->GetTrackRole(&eOwnRole));
        EXPECT_EQ(std::tie(eOwnType, eOwnRole), std::tie(eType, eRole));

        // One byte longer than the limit, so that the refused call below still describes memory
        // that exists.
        std::string cid(kKroMaxCidLength + 1, 'c');
        EXPECT_OK(pTrack->SetOption(KroTrackOption_Cid, cid.data(), kKroMaxCidLength));
        EXPECT_EQ(pTrack->SetOption(KroTrackOption_Cid, cid.data(), kKroMaxCidLength + 1), KRO_E_INVALIDARG);
        // The option can be set but not read, so the fallback 77 comes back.
        EXPECT_EQ(Get<uint32_t>(pTrack, KroTrackOption_Cid, 77), 77u);
        EXPECT_OK(Set(pTrack, KroTrackOption_DataTerminatedAtRTP, true));
        EXPECT_OK(Set(pTrack, KroTrackOption_KROIdentity, uint64_t{kCallId}));
        // No level handles these numbers. The pointer and the length are valid, so the refusal
        // comes from the number itself.
        for (const uint32_t uUnused : {27u, 40u, 43u, 44u, 65u, 93u, 112u, 115u, 215u}) {
            EXPECT_EQ(pTrack->SetOption(KroTrackOption{uUnused}, cid.data(), 1), KRO_E_INVALIDARG) << uUnused;
            EXPECT_EQ(pTrack->GetOption(KroTrackOption{uUnused}, cid.data(), 1), KRO_E_INVALIDARG) << uUnused;
        }

        // Video tracks take the scaling mode and the display event, while the others let both fall
        // through to the shared levels. The refusal codes differ as well: an unknown event gets
        // KRO_E_INVALIDARG from a video track, which does handle events, and KRO_E_NOTIMPL from
        // the rest.
        const bool bVideo = eType == KroTrackType_Video;
        EXPECT_EQ(Set(pTrack, KroTrackOption_RenderScalingMode, KroRenderScalingMode_CropFill),
                  bVideo ? KRO_S_OK : KRO_E_INVALIDARG);
        EXPECT_EQ(pTrack->SendEvent(KroTrackEvent_RenderingDisplayChanged, nullptr, 0),
                  bVideo ? KRO_S_OK : KRO_E_NOTIMPL);
        EXPECT_EQ(pTrack->SendEvent(KroTrackEvent{14}, cid.data(), 1), bVideo ? KRO_E_INVALIDARG : KRO_E_NOTIMPL);
    }
}

}  // namespace
}  // namespace kro::test
