/*
 * Sets options on a remote audio track and checks what the track answers, what reached the engine
 * beneath it, and which code comes back on a refusal. Values go in through Set or SetOption and
 * come back through Get or GetOption, while Stored, ProcessOption and the probe's list of calls
 * show the engine's side. Force and Edit replace the engine's answers, so that a test can tell a
 * value passed through from one the track supplies itself. Checks that need sound come after
 * Begin.
 */
#include "RemoteAudioFixture.h"
#include "kro/KroAudioEngineTypes.h"

namespace kro::test {
namespace {

using RemoteAudioOptionTest = RemoteAudioTest;

TEST_F(RemoteAudioOptionTest, SwitchesReadBackAndReportTheEnginesRefusal) {
    const struct {
        KroTrackOption eOption;
        const char* pSetter;
        const char* pGetter;
        // True if the engine's own code comes back to the caller, false if the track answers
        // KRO_E_FAIL in its place.
        bool bPassesCodeOn;
    } kCases[] = {
        {KroTrackOption_EnableNS, "SetPlaybackNREnable", "GetPlaybackNREnable", false},
        {KroTrackOption_EnableHRTF, "SetHRTFStatus", "GetHRTFStatus", false},
        {KroTrackOption_UpdateBNRVersion, "UpdateBNRVersion", "GetBNRVersion", true},
        {KroTrackOption_EnableVORN, "SetVORNEnable", "GetVORNEnable", true},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.pSetter);
        // False comes second so that reading it back proves a write: it has to replace the true
        // just stored.
        for (const bool bOn : {true, false}) {
            EXPECT_OK(Set(m_pTrack, row.eOption, bOn));
            EXPECT_EQ(Stored(row.pSetter).at(0), bOn);
            EXPECT_EQ(Get<bool>(m_pTrack, row.eOption), bOn);
        }
        CYqProbe probe;
        probe.Force(row.pSetter, KRO_E_NOTREADY);
        probe.Force(row.pGetter, KRO_E_NOTREADY);
        const KroResult refusal = row.bPassesCodeOn ? KRO_E_NOTREADY : KRO_E_FAIL;
        // Neither 0 nor 1, so the check below can tell a getter that writes false although it
        // fails from one that leaves the buffer alone.
        uint8_t uValue = 9;
        EXPECT_EQ(Set(m_pTrack, row.eOption, true), refusal);
        EXPECT_EQ(m_pTrack->GetOption(row.eOption, &uValue, 1), refusal);
        EXPECT_EQ(uValue, row.bPassesCodeOn ? 0 : 9);

        // The setter and getter were forced to another code above, so KRO_E_INVALIDPOINTER shows
        // that the missing interface is noticed before either is called.
        probe.Force("GetChannelManagerInterfaceV11", KRO_E_FAIL);
        if (row.eOption != KroTrackOption_EnableHRTF) {
            EXPECT_EQ(Set(m_pTrack, row.eOption, true), KRO_E_INVALIDPOINTER);
            EXPECT_EQ(m_pTrack->GetOption(row.eOption, &uValue, 1), KRO_E_INVALIDPOINTER);
        }
    }
}

TEST_F(RemoteAudioOptionTest, TheGroupChoosesWhichVolumeIsHeard) {
    constexpr auto kMain = KroTrackOption_SI_MAINAUDIOCHANNELVOLUME;
    constexpr auto kInterpretation = KroTrackOption_SI_SIAUDIOCHANNELVOLUME;
    uint32_t uValue = 0;
    EXPECT_OK(Set(m_pTrack, kMain, 32768u));
    Begin();
    EXPECT_OK(Set(m_pTrack, kInterpretation, 16384u));
    // Full volume is 65535, so 32768 halves the peak. The 16384 set just before is accepted but
    // not heard while no QSBID has been set.
    EXPECT_NEAR(SpeakerPeak(), kLevel / 2.0, 1);
    EXPECT_EQ(Get<uint32_t>(m_pTrack, kMain), 32768u);
    EXPECT_EQ(m_pTrack->GetOption(kInterpretation, &uValue, 4), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pTrack->GetOption(KroTrackOption_SI_SIAUDIOCHANNELLEVEL, &uValue, 4), KRO_E_INVALIDARG);

    // With a QSBID of 5 the interpretation volume takes over without being set again: 16384 of
    // 65535 leaves a quarter of the level. The options that can be read change sides as well, so
    // the main volume is now refused.
    EXPECT_OK(Set(m_pTrack, KroTrackOption_SI_QSBID, 5u));
    EXPECT_EQ(Get<uint32_t>(m_pTrack, KroTrackOption_SI_QSBID), 5u);
    EXPECT_NEAR(SpeakerPeak(), kLevel / 4.0, 1);
    EXPECT_NEAR(Get<float>(m_pTrack, KroTrackOption_SI_SIAUDIOCHANNELLEVEL), -12.3, 0.1);
    EXPECT_EQ(m_pTrack->GetOption(kMain, &uValue, 4), KRO_E_INVALIDARG);
    EXPECT_OK(Set(m_pTrack, kInterpretation, 0u));
    EXPECT_EQ(SpeakerPeak(), 0);

    // Stop puts the volume back to 65535, though 0 was set last, and the level to -127. That both
    // can still be read shows that the choice of group outlives the stop.
    EXPECT_OK(m_pTrack->Stop());
    EXPECT_EQ(Get<uint32_t>(m_pTrack, kInterpretation), 65535u);
    EXPECT_EQ(Get<float>(m_pTrack, KroTrackOption_SI_SIAUDIOCHANNELLEVEL), -127);
}

TEST_F(RemoteAudioOptionTest, MeasurementsNeedAStream) {
    double dSnr = 0;
    uint32_t uEnergy = 5;
    // The two queries differ without a stream: this one writes -127 and answers KRO_S_FALSE, while
    // the energy query fails and leaves the 5 in place.
    EXPECT_EQ(m_pTrack->GetOption(KroTrackOption_GetFrameSNRVal, &dSnr, 8), KRO_S_FALSE);
    EXPECT_EQ(dSnr, -127);
    EXPECT_EQ(m_pTrack->GetOption(KroTrackOption_PlaybackEnergy, &uEnergy, 4), KRO_E_FAIL);
    EXPECT_EQ(uEnergy, 5u);

    Begin();
    // Called for the audio it plays, which the energy below is measured from; the peak itself is
    // not needed.
    SpeakerPeak();
    Edit<double>("GetPlayChannelFrameSNR", [](double& dAnswer) { dAnswer = 21.5; });
    Edit<KroAudioDAGCStatistics>("GetDAGCStatistics", [](KroAudioDAGCStatistics& answer) { answer.fMaxGainDb = 6; });
    EXPECT_EQ(Get<double>(m_pTrack, KroTrackOption_GetFrameSNRVal), 21.5);
    // The samples share one magnitude, kLevel, so their mean square is kLevel squared.
    EXPECT_EQ(Get<uint32_t>(m_pTrack, KroTrackOption_PlaybackEnergy), uint32_t{kLevel * kLevel});
    EXPECT_EQ(Get<KroAudioDAGCStatistics>(m_pTrack, KroTrackOption_GetPlaybackDAGC_Statistics).fMaxGainDb, 6);
}

TEST_F(RemoteAudioOptionTest, PassesSettingsOnToTheEngine) {
    EXPECT_OK(Set(m_pTrack, KroTrackOption_SetPlaybackStreamMode, 2u));
    EXPECT_EQ(Get<uint32_t>(m_pTrack, KroTrackOption_GetPlaybackStreamMode), 2u);

    EXPECT_EQ(zubControl::ProcessOption(ZubProcessOption_ReceiveCallId), "0");
    std::string text(128, 'x');
    EXPECT_EQ(m_pTrack->SetOption(KroTrackOption_Cid, text.data(), 128), KRO_E_INVALIDARG);
    // The length decides how much is taken, not a terminator: three characters of the 128 arrive.
    EXPECT_OK(m_pTrack->SetOption(KroTrackOption_Cid, text.data(), 3));
    EXPECT_EQ(zubControl::ProcessOption(ZubProcessOption_ReceiveCallId), "xxx");
    EXPECT_OK(m_pTrack->SetOption(KroTrackOption_DE_EngineTrackValue, text.data(), 128));
    EXPECT_EQ(zubControl::ProcessOption(ZubProcessOption_TrackValue), text);

    CYqProbe probe;
    EXPECT_OK(Set(m_pTrack, KroTrackOption_DE_EnablePlaybackMix_Dumpfile, true));
    EXPECT_OK(Set(m_pTrack, KroTrackOption_DE_EnablePlaybackDAGC_Dumpfile, false));
    // Enabling the mix dump first turns 32 and 256 off and then both on, hence four calls;
    // disabling the other dump is the single call for 512.
    EXPECT_THAT(probe.Calls(), ElementsAre("EnableDumpFile(32, 0)", "EnableDumpFile(256, 0)", "EnableDumpFile(32, 1)",
                                           "EnableDumpFile(256, 1)", "EnableDumpFile(512, 0)"));
    KroAudioPlaybackCodecInst codec;
    codec.iPayloadType = 105;
    codec.sInternalName = text;
    EXPECT_OK(Set(m_pTrack, KroTrackOption_SetPlayBackCodecInst, codec));
    EXPECT_THAT(Stored("SetPlaybackCodecInst"), ::testing::Contains(105));
}

TEST_F(RemoteAudioOptionTest, KeepsItsOwnFlagsAndRefusesWrongValues) {
    EXPECT_TRUE(Get<bool>(m_pTrack, KroTrackOption_SendingData));
    EXPECT_OK(Set(m_pTrack, KroTrackOption_SendingData, false));
    EXPECT_FALSE(Get<bool>(m_pTrack, KroTrackOption_SendingData));
    EXPECT_OK(Set(m_pTrack, KroTrackOption_TrackAudioWithoutDevice, true));
    EXPECT_TRUE(Get<bool>(m_pTrack, KroTrackOption_TrackAudioWithoutDevice));
    EXPECT_OK(Set(m_pTrack, KroTrackOption_EnablePellit, true));

    TraceRecorder trace;
    uint32_t uValue = 0;
    // The literal is four bytes wide where the switch is a one-byte bool, so the size alone gets
    // it refused.
    EXPECT_EQ(Set(m_pTrack, KroTrackOption_EnableNS, 1u), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pTrack->SetOption(KroTrackOption_AudioEngineOption, nullptr, 4), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pTrack->GetOption(KroTrackOption_GetConcealmentMetrics_BetweenPreviousQueryAndNow, &uValue, 4),
              KRO_E_INVALIDARG);
    EXPECT_EQ(trace.Count("), Invalid paramters, pValue = "), 3u);
    EXPECT_TRUE(trace.Has(KroTraceLevel_Error, "CKroRemoteAudioTrack::SetOption(KroTrackOption_DE_EngineTrackValue)"));

    // Ids of the other direction, or of other tracks, go to the level below.
    EXPECT_EQ(Set(m_pTrack, KroTrackOption_PlaybackEnergy, 1u), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pTrack->GetOption(KroTrackOption_SetPlaybackStreamMode, &uValue, 4), KRO_E_INVALIDARG);
    // The level below accepts these two, so an id that the track does not handle itself is not
    // refused for that reason.
    EXPECT_OK(Set(m_pTrack, KroTrackOption_DataTerminatedAtRTP, true));
    EXPECT_OK(m_pTrack->GetOption(KroTrackOption_Cid, &uValue, 4));
}

}  // namespace
}  // namespace kro::test
