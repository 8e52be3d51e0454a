/*
 * Sets and reads the options of a microphone track and checks three things: the calls that reach
 * the audio backend, the value that reads back and the result or log line of a refusal. A table
 * covers the options that map to one backend call; the later tests take options that translate
 * their value, depend on each other, change the packets or run against the clock. Each test has a
 * track of its own, but inside a test the options build on one another, so the order of the
 * statements matters.
 */
#include <array>

#include "SendFixture.h"
#include "kro/KroAudioEngineTypes.h"
#include "platform/audio/ZubAudioEngine.h"

namespace kro::test {
namespace {

// The track is a member initialised after the base class, when the engine and the probe already
// exist. It is let go before the base destructor resets the engine.
class AudioOptionsTest : public SendTest {
protected:
    /// The calls that setting the option makes.
    template <typename T>
    Calls CallsOf(KroTrackOption eOption, T value, KroResult expected = KRO_S_OK, const Calls& names = {}) {
        // Clears first, so calls from creating the track or from earlier options do not count. The
        // names filter the result; an empty list lets every call through.
        m_probe.Clear();
        EXPECT_EQ(Set(m_pTrack, eOption, value), expected) << eOption;
        return m_probe.Calls(names);
    }

    int64_t OfChannel(const std::string& setter) {
        // The setters read this way take the channel first, so index 1 is the value that follows
        // it.
        return zubControl::Stored(kCallId, setter, m_pTrack->GetChannelId()).at(1);
    }
    // The running modules come as one mask: 0x805 stands for 0x800, 0x4 and 0x1 together.
    static int64_t RunningDumps() { return zubControl::Stored(kCallId, "EnableDumpFile").at(0); }

    TrackPtr m_pTrack = Microphone();
};

TEST_F(AudioOptionsTest, PlainOptionsReachTheAudioEngineAndReadBack) {
    // A code that no other step here yields. It shows whether a refusal of the audio engine is
    // passed on or replaced.
    constexpr KroResult kOwnCode = 0x46014999;
    // A row names the option by number, the one size it accepts, the backend call expected for the
    // value 1, whether it can be read back, and the result when the backend refuses. Rows that
    // leave out the last field expect KRO_E_FAIL.
    const struct {
        uint32_t uId;
        uint32_t uSize;
        std::string call;  // '#' stands for the channel.
        bool bReadable;
        KroResult whenRefused = KRO_E_FAIL;
    } kRows[] = {
        {86, 1, "SetMuteDetection(1)", true},
        {88, 1, "SetAGCStatus(1, 2, 0)", true},
        {89, 1, "SetECStatus(1, 0)", true},
        {90, 1, "SetVADStatus(#, 1, 0)", true},
        {91, 1, "SetNSStatus(1, 1)", true},
        {92, 1, "SetBNRStatus(1)", true},
        {94, 4, "SetBNRProfileMode(1)", true},
        {95, 1, "SetDesktopST2_0(1)", true},
        {96, 1, "SetAgcOptimalParams(1)", true},
        {98, 1, "SetDropSeconds(#, 1000, 1)", true},
        {99, 1, "SetOnHoldStatus(1)", false},
        {101, 1, "SetQHdevEnable(1)", false},
        {102, 1, "SetOpusVBR(#, 1)", false},
        {103, 1, "SetAcousticProcessingForExternalCapture(1)", true},
        {107, 4, "SetEncodeSampleRate(#, 1)", false, kOwnCode},
        {153, 1, "SetFECStatus(#, 1)", true},
        {162, 4, "SetPlaybackStreamMode(1)", false},
        {179, 1, "SetExternalDigitalMute(1)", false, kOwnCode},
        {180, 4, "SetExternalDigitalVolume(1, 4)", true, kOwnCode},
        {181, 1, "SetLessEchoMode(1)", true},
        {182, 1, "SetDelayEstEx(1)", true},
        {191, 1, "SetCaptureRawData(1)", false},
        {192, 1, "SetMultiChannelPreprocess(1)", true},
        {193, 1, "SetJointNLP(1)", false},
        {194, 1, "SetVesnaAECOpt(1)", true},
        {195, 1, "SetDesktopVesnaAECOpt(1)", true},
        {196, 1, "SetStereoAEC(1)", true},
        {197, 4, "SetBNRTalkerMode(1)", true},
        {205, 1, "SetFullbandVoip(#, 1)", true},
        {207, 1, "UpdateBNRVersion(1, 1)", true, kOwnCode},
        {208, 1, "UpdateMobileSTVersion(1)", true, kOwnCode},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.uId);
        const auto eOption = static_cast<KroTrackOption>(row.uId);
        std::string call = row.call;
        if (const size_t uAt = call.find('#'); uAt != std::string::npos) {
            call.replace(uAt, 1, std::to_string(m_pTrack->GetChannelId()));
        }
        const auto readBack = [&] {
            // A mark that an option without a getter must leave alone. Its upper bytes are zero,
            // so a getter that writes a single byte still gives a value that can be compared
            // whole.
            uint32_t uRead = 0xFF;
            EXPECT_EQ(m_pTrack->GetOption(eOption, &uRead, row.uSize), row.bReadable ? KRO_S_OK : KRO_E_INVALIDARG);
            return uRead;
        };
        uint32_t uValue = 1;
        m_probe.Clear();
        EXPECT_EQ(m_pTrack->SetOption(eOption, nullptr, row.uSize), KRO_E_INVALIDARG);
        // The table has only sizes 1 and 4, so 2 is wrong for each row. This call and the one with
        // a null value must be refused before the backend is reached, since exactly one call is
        // expected below.
        EXPECT_EQ(m_pTrack->SetOption(eOption, &uValue, 2), KRO_E_INVALIDARG);
        EXPECT_OK(m_pTrack->SetOption(eOption, &uValue, row.uSize));
        EXPECT_EQ(m_probe.Calls(), Calls{call});
        EXPECT_EQ(readBack(), row.bReadable ? 1U : 0xFFU);

        // A second value shows that the getter follows the setter and does not just answer 1.
        uValue = 0;
        EXPECT_OK(m_pTrack->SetOption(eOption, &uValue, row.uSize));
        EXPECT_EQ(readBack(), row.bReadable ? 0U : 0xFFU);
        // The setter's name is the text before the bracket, so "SetAGCStatus(1, 2, 0)" forces
        // SetAGCStatus. The failure lasts for one call and does not reach the next row.
        m_probe.Force(call.substr(0, call.find('(')), kOwnCode, 1);
        EXPECT_EQ(m_pTrack->SetOption(eOption, &uValue, row.uSize), row.whenRefused);
    }
}

TEST_F(AudioOptionsTest, OnlySomeGettersWriteAfterAFailure) {
    m_probe.Force("GetBNRStatus", ZUB_E_DEVICE_IN_USE);
    m_probe.Force("GetStereoAEC", ZUB_E_DEVICE_IN_USE);
    m_probe.Force("GetExternalDigitalVolume", ZUB_E_DEVICE_IN_USE);
    // The 9 shows who writes. It survives the first two reads, although the second of them reports
    // success. The stereo getter passes the backend's code on and still writes 0, and the volume
    // getter does the same with 65535.
    uint32_t uValue = 9;
    EXPECT_EQ(m_pTrack->GetOption(KroTrackOption_EnableBNR, &uValue, 1), KRO_E_FAIL);
    EXPECT_OK(m_pTrack->GetOption(KroTrackOption_Reserved104, &uValue, 4));
    EXPECT_EQ(uValue, 9U);
    EXPECT_EQ(m_pTrack->GetOption(KroTrackOption_StereoAEC, &uValue, 1), ZUB_E_DEVICE_IN_USE);
    EXPECT_EQ(uValue, 0U);
    EXPECT_EQ(m_pTrack->GetOption(KroTrackOption_EXTERNAL_DIGITAL_VOLUME, &uValue, 4), ZUB_E_DEVICE_IN_USE);
    EXPECT_EQ(uValue, 65535U);
    EXPECT_EQ(Get<float>(m_pTrack, KroTrackOption_GetVoiceLevel), -127);
}

TEST_F(AudioOptionsTest, RefusalsAreLoggedInTheirForms) {
    TraceRecorder trace;
    uint32_t uValue = 0;
    EXPECT_EQ(m_pTrack->SetOption(KroTrackOption_DelayEstEx, &uValue, 4), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pTrack->GetOption(KroTrackOption_EnableNS, &uValue, 4), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pTrack->GetOption(KroTrackOption_EnableNS, nullptr, 1), KRO_E_INVALIDARG);
    // The option takes three 32-bit words; the whole configuration structure has another size and
    // is turned away.
    EXPECT_EQ(Set(m_pTrack, KroTrackOption_AdaptiveBandwidthConfig, KroAdaptiveBandwidthConfig{}), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pTrack->GetOption(KroTrackOption_PellitEncHPVersion, nullptr, 4), KRO_E_INVALIDARG);
    // The texts are matched as they are logged, spelling and spacing included, so a change to a
    // message has to be made here too.
    for (const char* pText :
         {"CKroLocalAudioTrack::SetOption(KroTrackOption_DelayEsstEx), Invalid paramters, pValue = ",
          "CKroLocalAudioTrack::GetOption(KroTrackOption_EnableNS), Invalid argument, uSize = 1 [this=",
          "GetOption(KroTrackOption_EnableNS), Invalid argument, pValue = NULL",
          "SetOption(KroTrackOption_AdaptiveBandwidthConfig),Invalidparamters, pValue = ",
          "GetOption(KroTrackOption_PellitEncHPVersion), Invalid paramters, pValue = "}) {
        EXPECT_TRUE(trace.Has(KroTraceLevel_Error, pText)) << pText;
    }
    // An option that can only be read answers KRO_E_NOTIMPL even for a null value, so the option
    // is judged before its arguments.
    EXPECT_EQ(m_pTrack->SetOption(KroTrackOption_GetVoiceLevel, nullptr, 0), KRO_E_NOTIMPL);
    EXPECT_EQ(Set(m_pTrack, KroTrackOption_CaptureAudioResouce, 1), KRO_E_FAIL);
    EXPECT_EQ(Set(m_pTrack, KroTrackOption_MaxPayloadSize, 1200), KRO_E_INVALIDARG);
    EXPECT_OK(Set(m_pTrack, KroTrackOption_DataTerminatedAtRTP, true));
}

TEST_F(AudioOptionsTest, TranslatesTheEchoCancellerType) {
    // The managed case comes last on purpose: the forced failure after the loop needs it to be
    // still in force.
    for (const int64_t bManaged : {0, 1}) {
        zubControl::Store(kCallId, "UseChannelManagerECType", {bManaged});
        for (const int32_t iType : {0, 1, 2, 3, 9}) {
            EXPECT_OK(Set(m_pTrack, KroTrackOption_ECType, iType));
            // An unknown type such as 9 is taken as 2; the known ones read back as they were set.
            EXPECT_EQ(Get<int32_t>(m_pTrack, KroTrackOption_ECType), iType == 9 ? 2 : iType);
        }
        // Only in the managed case does the type reach SetECType, and in the backend's own
        // numbering, where 2 becomes 4. Otherwise the option succeeds without that call.
        EXPECT_EQ(CallsOf(KroTrackOption_ECType, 2, KRO_S_OK, {"SetECType"}),
                  bManaged ? Calls{"SetECType(4, 1)"} : Calls{});
    }
    // A refusal by the backend comes out as KRO_E_NOTIMPL, not as the code it gave.
    m_probe.Force("SetECType", KRO_E_FAIL);
    EXPECT_EQ(Set(m_pTrack, KroTrackOption_ECType, 1), KRO_E_NOTIMPL);
}

TEST_F(AudioOptionsTest, PassesBytesOn) {
    // The byte is not read as "anything but zero is on": 1 switches the option on, while 2 arrives
    // as 0.
    EXPECT_EQ(CallsOf(KroTrackOption_OnHoldStatus, uint8_t{2}), Calls{"SetOnHoldStatus(0)"});
    // 1023 bytes are the most that is accepted. One more is refused without a call.
    EXPECT_EQ(CallsOf(KroTrackOption_AGCOptimalParamData, std::array<char, 1023>{}),
              Calls{"SetAGCOptimalParamData(1023)"});
    EXPECT_EQ(CallsOf(KroTrackOption_AGCOptimalParamData, std::array<char, 1024>{}, KRO_E_INVALIDARG), Calls{});
    EXPECT_EQ(Set(m_pTrack, KroTrackOption_Cid, std::array<char, 128>{}), KRO_E_INVALIDARG);
    // The array has no terminating zero, so the length of the text must come from the size.
    EXPECT_OK(Set(m_pTrack, KroTrackOption_Cid, std::array{'i', 'd'}));
    EXPECT_OK(Set(m_pTrack, KroTrackOption_AudioEngineOption, std::array{'x', 'y', 'z'}));
    EXPECT_EQ(zubControl::ProcessOption(ZubProcessOption_SendCallId), "id");
    EXPECT_EQ(zubControl::ProcessOption(ZubProcessOption_TrackValue), "xyz");

    m_probe.Clear();
    Get<std::array<char, 64>>(m_pTrack, KroTrackOption_PellitEncHPVersion);
    Get<std::array<char, 64>>(m_pTrack, KroTrackOption_PellitDecHPVersion);
    const Calls calls = m_probe.Calls({"GetOption"});
    // Only the start of each call is compared: the name and the number of the option asked for,
    // first for the encoder and then for the decoder.
    EXPECT_TRUE(calls.at(0).starts_with("GetOption(1005") && calls.at(1).starts_with("GetOption(1007"));
    // Starting from 1 makes the 0 visible as something the getter has written.
    EXPECT_EQ(Get(m_pTrack, KroTrackOption_GetCaptureDAGC_Statistics, KroAudioDAGCStatistics{1, 1}).fMaxGainDb, 0);
    EXPECT_OK(Set(m_pTrack, KroTrackOption_SetPlaybackStreamMode, 2));
    EXPECT_EQ(Get<uint32_t>(m_pTrack, KroTrackOption_GetPlaybackStreamMode), 2U);
}

TEST_F(AudioOptionsTest, MusicModeRetunesOpus) {
    const auto tuning = [&] {
        // The order is sample rate, voice detection, error correction, music mode.
        return std::array{OfChannel("SetEncodeSampleRate"), OfChannel("SetVADStatus"), OfChannel("SetFECStatus"),
                          OfChannel("SetChannelMusicMode")};
    };
    using Tuning = std::array<int64_t, 4>;
    EXPECT_OK(Set(m_pTrack, KroTrackOption_EnableVAD, true));
    // Music mode sets the send codec again, once, and turns off the voice detection enabled just
    // before, along with error correction.
    EXPECT_EQ(CallsOf(KroTrackOption_EnableMusicMode, true, KRO_S_OK, {"SetSendCodec"}).size(), 1U);
    EXPECT_EQ(tuning(), (Tuning{24000, 0, 0, 1}));
    EXPECT_TRUE(Get<bool>(m_pTrack, KroTrackOption_EnableMusicMode));
    // While music mode is on, the request is accepted but has no effect, as the read shows.
    EXPECT_OK(Set(m_pTrack, KroTrackOption_EnableVAD, true));
    EXPECT_FALSE(Get<bool>(m_pTrack, KroTrackOption_EnableVAD));

    // From here on voice detection may stay on in music mode. The fullband option raises the rate
    // to 48000, and the encoded bandwidth of 16000 does not lower it again.
    zubControl::Store(kCallId, "GetKeepVADInMusicMode", {1});
    EXPECT_OK(Set(m_pTrack, KroTrackOption_FullbandMusicMode, true));
    EXPECT_TRUE(Get<bool>(m_pTrack, KroTrackOption_FullbandMusicMode));
    EXPECT_OK(Set(m_pTrack, KroTrackOption_EnableMusicMode, true));
    EXPECT_OK(Set(m_pTrack, KroTrackOption_EncodedBandwidth, 16000));
    EXPECT_EQ(tuning(), (Tuning{48000, 1, 0, 1}));
    // Leaving music mode brings back 24000 and error correction, although the fullband option has
    // not been cleared.
    EXPECT_OK(Set(m_pTrack, KroTrackOption_EnableMusicMode, false));
    EXPECT_EQ(tuning(), (Tuning{24000, 1, 1, 0}));

    EXPECT_OK(m_pTrack->SetCodec(Codec(KroCodecType_G722).Get()));
    // With G.722 chosen and the backend refusing, the option still reports success and the tuning
    // stays as it was.
    m_probe.Force("SetMusicMode", KRO_E_FAIL);
    EXPECT_OK(Set(m_pTrack, KroTrackOption_EnableMusicMode, true));
    EXPECT_EQ(tuning(), (Tuning{24000, 1, 1, 0}));
}

TEST_F(AudioOptionsTest, ReportsTheBandwidthOfItsCodec) {
    using Words = std::array<uint32_t, 3>;
    // The getter fills the first two words; the 77 shows that it leaves the third alone.
    const auto bandwidth = [&] { return Get(m_pTrack, KroTrackOption_Bandwidth, Words{0, 0, 77}); };
    EXPECT_EQ(bandwidth(), (Words{5120, 5120, 77}));
    // Passing null is not the same as never having set a codec: the reported pair changes.
    EXPECT_OK(m_pTrack->SetCodec(nullptr));
    EXPECT_EQ(bandwidth(), (Words{7500, 3250, 77}));

    // Set on the audio engine directly, because the option carries only three words. The 9 must
    // survive the option, so the track has to change those words inside the existing configuration
    // and not write a fresh one.
    const KroAdaptiveBandwidthConfig tuned{.uParam3 = 9};
    EXPECT_OK(zubControl::GetEngine(kCallId)->SetAdaptiveBandwidthConfig(&tuned));
    EXPECT_OK(Set(m_pTrack, KroTrackOption_AdaptiveBandwidthConfig, Words{0, 10000, 20000}));
    EXPECT_EQ(Get<Words>(m_pTrack, KroTrackOption_AdaptiveBandwidthConfig), (Words{0, 10000, 20000}));
    EXPECT_EQ(bandwidth(), (Words{9728, 9728, 77}));
    KroAdaptiveBandwidthConfig whole;
    EXPECT_OK(zubControl::GetEngine(kCallId)->GetAdaptiveBandwidthConfig(&whole));
    EXPECT_EQ(whole.uParam3, 9U);

    EXPECT_OK(m_pTrack->SetCodec(Codec(KroCodecType_G711_ULAW).Get()));
    EXPECT_EQ(bandwidth(), (Words{11776, 11776, 77}));
}

TEST_F(AudioOptionsTest, ShapesThePackets) {
    Started(m_pTrack);
    const std::vector<uint8_t> vids{4, 5, 6};
    EXPECT_OK(Set(m_pTrack, KroTrackOption_VID, KroVidList{3, vids.data()}));
    EXPECT_OK(Set(m_pTrack, KroTrackOption_SI_QSBID, 255));
    const Sent first = SentIn(20ms).at(0);
    EXPECT_EQ(first.vids, vids);
    EXPECT_EQ(first.record.audio.uQSBId, 255);

    // A list without a pointer is accepted despite its count of 3. The fixture copies the list
    // from pointer and count, so the packet must carry a count of zero.
    EXPECT_OK(Set(m_pTrack, KroTrackOption_VID, KroVidList{3, nullptr}));
    // 256 is accepted and reads back, but the packet carries 255 and not a value wrapped round to
    // 0.
    EXPECT_OK(Set(m_pTrack, KroTrackOption_SI_QSBID, 256));
    EXPECT_EQ(Get<uint32_t>(m_pTrack, KroTrackOption_SI_QSBID), 256U);
    const Sent second = SentIn(20ms).at(0);
    EXPECT_EQ(second.record.pVIDs, nullptr);
    EXPECT_EQ(second.record.audio.uQSBId, 255);

    // Packets pause without a Stop, and the full pace of five in 100 ms returns with the option.
    EXPECT_OK(Set(m_pTrack, KroTrackOption_SendingData, false));
    EXPECT_FALSE(Get<bool>(m_pTrack, KroTrackOption_SendingData));
    EXPECT_TRUE(SentIn(100ms).empty());
    EXPECT_OK(Set(m_pTrack, KroTrackOption_SendingData, true));
    EXPECT_EQ(SentIn(100ms).size(), 5U);
}

TEST_F(AudioOptionsTest, SwitchesDumps) {
    // This option covers two modules, 32 and 256. Both are switched off before either is switched
    // on.
    EXPECT_EQ(
        CallsOf(KroTrackOption_DE_EnablePlaybackMix_Dumpfile, true),
        (Calls{"EnableDumpFile(32, 0)", "EnableDumpFile(256, 0)", "EnableDumpFile(32, 1)", "EnableDumpFile(256, 1)"}));
    // Option number and module bit. Switching off makes one call even when the dump was not
    // running; {117, 0x20} gives "EnableDumpFile(32, 0)".
    const std::pair<uint32_t, uint32_t> kModules[] = {{114, 0x1}, {116, 0x4},  {117, 0x20},
                                                      {118, 0x8}, {119, 0x10}, {121, 0x200}};
    for (const auto& row : kModules) {
        EXPECT_EQ(CallsOf(static_cast<KroTrackOption>(row.first), false),
                  Calls{"EnableDumpFile(" + std::to_string(row.second) + ", 0)"});
    }
    // 0x1442 is 0x2, 0x40, 0x400 and 0x1000. The 0x40 is passed over here and fails when it is the
    // only bit.
    EXPECT_EQ(CallsOf(KroTrackOption_LongTermModuleDump, 0x1442),
              (Calls{"EnableDumpFile(2, 1)", "EnableDumpFile(1024, 1)", "EnableDumpFile(4096, 1)"}));
    // Modules that already run are not started again, and a mask of 0 stops nothing.
    EXPECT_EQ(CallsOf(KroTrackOption_LongTermModuleDump, 0x1442), Calls{});
    EXPECT_EQ(CallsOf(KroTrackOption_LongTermModuleDump, 0x40, KRO_E_FAIL), Calls{});
    EXPECT_EQ(CallsOf(KroTrackOption_LongTermModuleDump, 0), Calls{});
    EXPECT_EQ(CallsOf(KroTrackOption_EnableKey_Dumpfile, -1, KRO_E_FAIL), Calls{});
}

TEST_F(AudioOptionsTest, EndsDumpsWhenTheirTimeIsUpOrItStops) {
    // This one runs its timer without making the engine work through the minutes.
    m_pTrack = Started(HostFed());
    // 1500 ms have not passed at the first tick, so the dump ends at the second one, after 2 s.
    EXPECT_OK(Set(m_pTrack, KroTrackOption_EnableKey_Dumpfile, 1500));
    RunFor(1s, 1s);
    EXPECT_EQ(RunningDumps(), 0x805);
    RunFor(1s, 1s);
    EXPECT_EQ(RunningDumps(), 0);

    EXPECT_OK(Set(m_pTrack, KroTrackOption_DE_EnableAll_Dumpfile, true));
    // The limit is 300 s: the dumps still run at 299 and are gone one second later.
    RunFor(299s, 299s);
    EXPECT_EQ(RunningDumps(), 0x1B3D);
    RunFor(1s, 1s);
    EXPECT_EQ(RunningDumps(), 0);

    // With the multi-track dump switched on first, the same dumps outlast that limit.
    EXPECT_OK(Set(m_pTrack, KroTrackOption_DE_EnableMultiTrack_Dumpfile, true));
    EXPECT_OK(Set(m_pTrack, KroTrackOption_DE_EnableAll_Dumpfile, true));
    RunFor(301s, 301s);
    EXPECT_EQ(RunningDumps(), 0x1B3D);

    m_pTrack = Started(Microphone());
    EXPECT_OK(Set(m_pTrack, KroTrackOption_DE_EnableAll_Dumpfile, true));
    // Stop ends the dumps at once, without the clock moving.
    EXPECT_OK(m_pTrack->Stop());
    EXPECT_EQ(RunningDumps(), 0);
}

}  // namespace
}  // namespace kro::test
