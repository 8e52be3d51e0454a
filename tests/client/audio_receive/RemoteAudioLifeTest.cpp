/*
 * Runs remote audio tracks through their whole life and checks what the fake audio engine, speaker
 * and RTP channel saw. Tracks come from a limited pool in the engine, get packets through the sink
 * they put on the fixture's channel, and play once started. The tests stop, uninitialise or orphan
 * a track at awkward moments, then look for leftovers: playback channels, entities, threads,
 * sinks. The fixture has already made one track and attached its channel, so pool counts start at
 * one, and playing begins with Begin() before SpeakerPeak() can hear a level.
 */
#include <thread>

#include "RemoteAudioFixture.h"
#include "backends/config/ConfigControl.h"
#include "platform/audio/ZubRecords.h"

namespace kro::test {
namespace {

using RemoteAudioLifeTest = RemoteAudioTest;

TEST_F(RemoteAudioLifeTest, TheEngineMakesTenTracksAndThenRecyclesReleasedOnes) {
    EXPECT_EQ(m_pEngine->CreateRemoteAudioTrack(nullptr), KRO_E_INVALIDPOINTER);
    std::vector<RefPtr<IKroRemoteAudioTrack>> tracks;
    const size_t uThreads = yqControl::RunningThreads();
    // Nine, because the fixture's own track already holds one of the ten places. The thread count
    // must not grow with them.
    while (tracks.size() < 9) {
        tracks.push_back(NewRemoteTrack(*m_pEngine));
    }
    EXPECT_EQ(yqControl::RunningThreads(), uThreads);
    RefPtr<IKroRemoteAudioTrack> pExtra;
    EXPECT_EQ(m_pEngine->CreateRemoteAudioTrack(pExtra.Receive()), KRO_E_FAIL);

    // Kept as a bare address for comparison, since the reference itself is dropped two lines on.
    const IKroRemoteAudioTrack* pReleased = tracks[4].Get();
    EXPECT_OK(tracks[4]->Uninit());
    tracks[4].Reset();
    // The new track is made before the assignment lets go of the old m_pTrack, so the place freed
    // by tracks[4] is the one available, and the same object must come back, Ready again.
    m_pTrack = NewRemoteTrack(*m_pEngine);
    EXPECT_EQ(m_pTrack, pReleased);
    EXPECT_EQ(State(), KroTrackState_Ready);

    // Uninit empties the pool, so creation works again although the earlier tracks are still held.
    // m_pTrack keeps pReleased alive, so its address can't be reused by chance.
    m_pEngine->Uninit();
    EXPECT_NE(NewRemoteTrack(*m_pEngine), pReleased);
}

TEST_F(RemoteAudioLifeTest, ThePoolPassesOverThePlaceOfATrackThatFailed) {
    {
        CYqProbe probe;
        probe.Force("GetAudioEngineInstance", KRO_E_FAIL, 1);
        RefPtr<IKroRemoteAudioTrack> pFailed;
        EXPECT_EQ(m_pEngine->CreateRemoteAudioTrack(pFailed.Receive()), KRO_E_FAIL);
    }
    // A failed creation still uses up its place: the fixture's track, the failed one and these
    // eight make ten, and the next request is refused. The probe's scope has ended, so these
    // creations succeed.
    std::vector<RefPtr<IKroRemoteAudioTrack>> tracks(8);
    std::ranges::generate(tracks, [&] { return NewRemoteTrack(*m_pEngine); });
    RefPtr<IKroRemoteAudioTrack> pExtra;
    EXPECT_EQ(m_pEngine->CreateRemoteAudioTrack(pExtra.Receive()), KRO_E_FAIL);
}

TEST_F(RemoteAudioLifeTest, PlaysFromStartToStopAndForgetsItsSettingsThen) {
    EXPECT_EQ(Deliver(), KRO_E_FAIL);
    EXPECT_EQ(m_pTrack->GetChannelId(), -1);
    // No playback channel exists yet, so the track has to remember both settings and hand them
    // over when Begin() brings one up.
    EXPECT_OK(m_pTrack->SetPlayBufferTime(60, 200));
    EXPECT_OK(m_pTrack->SetPlayAngle(45));
    Begin();
    const int32_t iChannel = m_pTrack->GetChannelId();
    EXPECT_THAT(Stored("SetPlayChannelBufferTime"), ElementsAre(iChannel, 60, 200));
    EXPECT_THAT(Stored("SetPlayChannelIdentity"), ElementsAre(iChannel, kCallId));
    EXPECT_THAT(Stored("SetPlaybackAngle"), ElementsAre(45));
    EXPECT_THAT(Stored("ReportMetrics", ZubMetricsId_Receive), ElementsAre(3, 0, 0, 0));
    EXPECT_OK(m_pTrack->SetPlayBufferTime(80, 90));
    EXPECT_THAT(Stored("SetPlayChannelBufferTime"), ElementsAre(iChannel, 80, 90));
    // SpeakerPeak() empties the speaker in each of its ten rounds, so the answer covers just the
    // last 20 ms and sound from before a change can't leak in.
    EXPECT_EQ(SpeakerPeak(), kLevel);

    EXPECT_OK(m_pTrack->PausePlaybackAudio(true));
    EXPECT_EQ(SpeakerPeak(), 0);
    EXPECT_OK(m_pTrack->PausePlaybackAudio(false));
    EXPECT_OK(m_pTrack->StopPlaybackEngine());
    EXPECT_EQ(SpeakerPeak(), 0);
    EXPECT_OK(m_pTrack->StartPlaybackEngine());
    EXPECT_EQ(SpeakerPeak(), kLevel);

    EXPECT_OK(m_pTrack->Stop());
    EXPECT_EQ(State(), KroTrackState_Stopped);
    EXPECT_EQ(SpeakerPeak(), 0);
    EXPECT_EQ(Attached().uPlayChannels, 0u);
    EXPECT_THAT(Stored("ReportMetrics", ZubMetricsId_Receive), ElementsAre(4, 0, 0, 0));
    // The start values differ from the expected ones, so a getter that wrote nothing would be
    // caught: 0 must become UINT32_MAX and 1 must become 0.
    uint32_t uMin = 0, uMax = 0, uAngle = 1;
    EXPECT_OK(m_pTrack->GetPlayBufferTime(&uMin, &uMax));
    EXPECT_OK(m_pTrack->GetPlayAngle(&uAngle));
    EXPECT_THAT((std::array{uMin, uMax, uAngle}), ElementsAre(UINT32_MAX, UINT32_MAX, 0));
}

TEST_F(RemoteAudioLifeTest, NeedsASpeakerUnlessToldOtherwise) {
    zubControl::UnplugAll(ZubFlow_Playback);
    const uint32_t uEnumeratorReferences = zubControl::EnumeratorReferences();
    EXPECT_EQ(m_pTrack->Start(false), KRO_E_AUDIO_NO_PLAYBACK_DEVICE);
    // The failed Start has to give back the enumerator it took, or the count would stay higher.
    EXPECT_EQ(zubControl::EnumeratorReferences(), uEnumeratorReferences);
    CYqProbe probe;
    probe.Force("GetDeviceEnumerator", KRO_E_FAIL);
    EXPECT_EQ(m_pTrack->Start(false), KRO_E_FAIL);
    EXPECT_EQ(State(), KroTrackState_Ready);

    EXPECT_OK(Set(m_pTrack, KroTrackOption_TrackAudioWithoutDevice, true));
    EXPECT_OK(m_pTrack->Start(false));
    EXPECT_OK(Deliver());
    // The track is live and accepts packets, yet the speaker was not started.
    EXPECT_EQ(probe.Count("StartPlayback"), 0u);
}

TEST_F(RemoteAudioLifeTest, ARefusedSpeakerFailsStartPlaybackEngineButNotStart) {
    CYqProbe probe;
    for (const auto& [refusal, result] : {std::pair{ZUB_E_DEVICE_ACCESS_DENIED, KRO_E_AUDIO_ACCESS_DENIED},
                                          std::pair{ZUB_E_DEVICE_IN_USE, KRO_E_AUDIO_START_PLAYBACK}}) {
        probe.Force("StartPlayback", refusal);
        EXPECT_EQ(m_pTrack->StartPlaybackEngine(), result);
        EXPECT_EQ(State(), KroTrackState_Error);
        // Start succeeds and lifts the track out of Error, so the second refusal also meets a live
        // track.
        EXPECT_OK(m_pTrack->Start());
        EXPECT_EQ(State(), KroTrackState_Live);
    }
}

TEST_F(RemoteAudioLifeTest, OnlyMainTracksDriveTheSpeaker) {
    Begin();
    const auto pInterpreter = NewRemoteTrack(*m_pEngine);
    // A non-zero QSBID makes the track an interpreter. Its Start and Stop must leave the main
    // track's sound untouched.
    EXPECT_OK(Set(pInterpreter, KroTrackOption_SI_QSBID, 5u));
    EXPECT_OK(pInterpreter->Start());
    EXPECT_OK(pInterpreter->StopPlaybackEngine());
    EXPECT_OK(pInterpreter->Stop());
    EXPECT_EQ(SpeakerPeak(), kLevel);

    CYqProbe probe;
    EXPECT_EQ(pInterpreter->DisposeAudioUnit4IOS(), KRO_E_FAIL);
    EXPECT_EQ(pInterpreter->MandatoryStartOrStopAudioUnit(true), KRO_E_FAIL);
    EXPECT_OK(m_pTrack->DisposeAudioUnit4IOS());
    EXPECT_OK(m_pTrack->MandatoryStartOrStopAudioUnit(true));
    EXPECT_OK(m_pTrack->MandatoryStartOrStopAudioUnit(false));
    // The list holds the main track's three calls alone, so the interpreter's two failed before
    // reaching the audio engine.
    EXPECT_THAT(probe.Calls(), ElementsAre("DisposeIOSAudioUnit4Playback()", "ForceStartOrStopIOSAudioUnit4Playback(1)",
                                           "ForceStartOrStopIOSAudioUnit4Playback(0)"));

    // A track that started the speaker twice, and has become an interpreter since, is still its last user.
    EXPECT_OK(m_pTrack->StartPlaybackEngine());
    EXPECT_OK(Set(m_pTrack, KroTrackOption_SI_QSBID, 6u));
    EXPECT_OK(m_pTrack->Stop());
    EXPECT_EQ(probe.Count("StopPlayback"), 1u);
}

TEST_F(RemoteAudioLifeTest, ReportsToTheEntityOfItsIdentity) {
    Begin();
    const auto setIdentity = [&](uint32_t uCallId, KroSessionType eType) {
        EXPECT_OK(Set(m_pTrack, KroTrackOption_KROIdentity, KROIdentity{uCallId, eType}.Pack()));
    };
    setIdentity(20, KroSessionType_AudioSlide);
    EXPECT_TRUE(configControl::FindEntity(KroMediaType_ContentAudio, 20));
    setIdentity(21, KroSessionType_Gamestate);
    EXPECT_TRUE(configControl::FindEntity(KroMediaType_Unknown, 21));
    // Each new identity replaces the entity of the one before, so call 20's is gone by now.
    EXPECT_EQ(configControl::LiveEntities(), 1u);
    setIdentity(21, KroSessionType_Audio);  // The same call: the channel does not hear of it.
    // The session type sits above the low 32 bits and the call id within them. The 5 is still that
    // of the Gamestate identity, as the later change of type alone was not passed on.
    EXPECT_THAT(Stored("SetPlayChannelIdentity"), ElementsAre(m_pTrack->GetChannelId(), (int64_t{5} << 32) + 21));

    EXPECT_OK(m_pTrack->InitKroConfig(21, KroSessionType_AudioSlide, 2));
    EXPECT_THAT(Stored("InitTrackConfig"), ElementsAre(21, 3, 2));
}

TEST_F(RemoteAudioLifeTest, UninitLetsGoOfEverything) {
    IKroRemoteAudioTrackObserver observer;
    PulledAudio renderer;
    EXPECT_OK(m_pTrack->AddObserver(&observer));
    EXPECT_OK(m_pTrack->AddExternalRenderer(&renderer, &renderer.format));
    EXPECT_OK(Set(m_pTrack, KroTrackOption_KROIdentity, uint64_t{kCallId}));
    Begin();

    // The observer and renderer are locals that die before the fixture's track, so Uninit has to
    // drop both. A second Uninit is harmless, as the last line checks.
    EXPECT_OK(m_pTrack->Uninit());
    EXPECT_EQ(State(), KroTrackState_Constructed);
    EXPECT_EQ(m_channel.pSink, nullptr);
    EXPECT_EQ(m_channel.uReferences, 0u);
    EXPECT_EQ(Attached().uPlayChannels, 0u);
    EXPECT_EQ(Attached().pPlaybackPlatform, nullptr);
    EXPECT_EQ(configControl::LiveEntities(), 0u);
    EXPECT_THAT(renderer.Pull(80), IsEmpty());
    EXPECT_EQ(m_pTrack->RemoveObserver(&observer), KRO_E_FAIL);
    EXPECT_EQ(m_pTrack->AddObserver(&observer), KRO_E_NOTFOUND);
    EXPECT_OK(m_pTrack->Uninit());
}

TEST_F(RemoteAudioLifeTest, UninitTellsOfDeletingTheChannelOnlyWhenThereWasOne) {
    const RefPtr<IKroRemoteAudioTrack> pWithoutChannel = NewRemoteTrack(*m_pEngine);
    const TraceRecorder trace;
    EXPECT_OK(pWithoutChannel->Uninit());
    // Neither track was started. They differ in that the fixture gave this one an RTP channel, and
    // that alone brings the second trace line.
    EXPECT_OK(m_pTrack->Uninit());
    EXPECT_EQ(trace.Count("CKroRemoteAudioTrack::Uninit(), begin"), 2u);
    EXPECT_EQ(trace.Count("CKroRemoteAudioTrack::Uninit, delete playback channel"), 1u);
}

TEST_F(RemoteAudioLifeTest, OutlivesItsEngine) {
    PulledAudio renderer;
    RefPtr<IKroRemoteAudioMixTrack> pMix;
    EXPECT_OK(m_pTrack->AddExternalRenderer(&renderer, &renderer.format));
    EXPECT_OK(m_pTrack->GetPlayMixTrack(pMix.Receive()));
    EXPECT_OK(Set(m_pTrack, KroTrackOption_KROIdentity, uint64_t{kCallId}));
    Begin();
    m_pEngine.Reset();
    RunFor(2s, 1s);

    KroAudioStatistics statistics{};
    uint32_t uValue = 0;
    int32_t iLevel = 0;
    EXPECT_THAT(renderer.Pull(80), IsEmpty());
    // Braced elements are evaluated left to right, so Uninit comes last and the other calls meet a
    // track that has lost only its engine.
    EXPECT_THAT((std::array{Deliver(), m_pTrack->Start(), m_pTrack->GetStatistics(&statistics),
                            m_pTrack->GetVoiceLevel(&uValue), Set(m_pTrack, KroTrackOption_SendingData, true),
                            m_pTrack->GetOption(KroTrackOption_Cid, &uValue, 4), m_pTrack->SetPlayAngle(1),
                            m_pTrack->SetPlayBufferTime(1, 2), m_pTrack->PausePlaybackAudio(true),
                            m_pTrack->DisposeAudioUnit4IOS(), m_pTrack->RemoveExternalRenderer(&renderer),
                            pMix->GetVoiceLevel(&iLevel), m_pTrack->Uninit()}),
                Each(KRO_E_FAIL));
    // The mix track writes the level even when it reports failure.
    EXPECT_EQ(iLevel, -127);

    const size_t uThreads = yqControl::RunningThreads();
    // Uninit failed above, so it is dropping the last reference that ends the thread, clears the
    // sink and removes the entity.
    m_pTrack.Reset();
    EXPECT_EQ(yqControl::RunningThreads(), uThreads - 1);
    EXPECT_EQ(m_channel.pSink, nullptr);
    EXPECT_EQ(configControl::LiveEntities(), 0u);
    RunFor(2s, 1s);
}

TEST_F(RemoteAudioLifeTest, ATrackOfAnEarlierAudioEnvironmentLeavesTheNewOneAlone) {
    Begin();
    m_pEngine->Uninit();
    const auto pOld = std::exchange(m_pTrack, NewRemoteTrack(*m_pEngine));
    // Both tracks share the fixture's one channel, which has a single sink, so the old track lets
    // go before the new one attaches.
    pOld->SetTrackRTPChannel(nullptr);
    m_pTrack->SetTrackRTPChannel(&m_channel);
    Begin();
    // The old track is still live when stopped, and must not silence the speaker now used by its
    // successor.
    EXPECT_OK(pOld->Stop());
    EXPECT_EQ(SpeakerPeak(), kLevel);
}

TEST_F(RemoteAudioLifeTest, StoppingWhilePacketsArriveLeavesNoChannelBehind) {
    std::atomic<bool> bDone = false;
    std::thread network([&] {
        while (!bDone) {
            // Packets that land between Stop and Start are refused, so the result is ignored. Only
            // this thread may call Deliver() here, because it advances the unguarded m_uPackets.
            Deliver();
        }
    });
    for (int i = 0; i < 200; ++i) {
        // EXPECT rather than ASSERT matters in this loop: an early return would destroy a joinable
        // std::thread and terminate the program.
        EXPECT_OK(m_pTrack->Start(i % 2 == 0));
        Get<KroAudioConcealmentMetrics>(m_pTrack, KroTrackOption_GetConcealmentMetrics_BetweenPreviousQueryAndNow);
        EXPECT_OK(m_pTrack->Stop());
        // A packet arriving during or after Stop must not bring a playback channel back.
        EXPECT_EQ(Attached().uPlayChannels, 0u);
    }
    // Has to precede join(), which would otherwise wait forever.
    bDone = true;
    network.join();
}

TEST_F(RemoteAudioLifeTest, RefusesNullOutPointers) {
    uint32_t uValue = 0;
    // The casts pick between the two GetVoiceLevel overloads. For GetPlayBufferTime one null among
    // two pointers is enough to be refused.
    EXPECT_THAT((std::array{m_pTrack->GetStatistics(nullptr), m_pTrack->GetVoiceLevel(static_cast<uint32_t*>(nullptr)),
                            m_pTrack->GetVoiceLevel(static_cast<int32_t*>(nullptr)), m_pTrack->GetPlayAngle(nullptr),
                            m_pTrack->GetPlayBufferTime(&uValue, nullptr), m_pTrack->GetPlayMixTrack(nullptr)}),
                Each(KRO_E_INVALIDARG));
}

}  // namespace
}  // namespace kro::test
