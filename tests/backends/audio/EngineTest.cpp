/*
 * Checks the engine's life and its settings. The first tests follow how shares taken under one
 * call id keep an engine alive, and how it ends, even from inside its own callback. The others
 * write settings and read them back, looking for values that leak into a neighbour, and check that
 * wrong sizes, indices and kinds are refused. Output variables are often preset to a wrong value,
 * so that a getter that writes nothing is noticed.
 */
#include "AudioFixture.h"
#include "platform/audio/ZubInfoRecords.h"

namespace kro::test {
namespace {

using AudioEngine = AudioFixture;
using Manager = CZubAudioEngineWrapperManager;
using E = IZubAudioEngine;
using C = AudioChannelManagerInterface;

// One row of the tables below: a setter, its getter and the value before the first set. Rows that
// leave out the default expect false.
template <typename Object>
struct Switch {
    ZubResult (Object::*set)(bool);
    ZubResult (Object::*get)(bool*);
    bool bDefault = false;
};

/// Flips one switch after the other, so that a getter which reads another's value shows.
template <typename Object>
void ExpectIndependentSwitches(Object& object, const std::vector<Switch<Object>>& switches) {
    // Runs once more than there are switches. Round 0 checks the defaults, each round ends by
    // flipping one more, and the last round checks them all flipped.
    for (size_t uFlipped = 0; uFlipped <= switches.size(); ++uFlipped) {
        for (size_t i = 0; i < switches.size(); ++i) {
            bool bValue = false;
            EXPECT_OK((object.*switches[i].get)(&bValue));
            // The inequality works as an exclusive or: rows below uFlipped must show the opposite
            // of their default. With uFlipped at 1, row 0 with default false must read true, and
            // row 1 still its default.
            EXPECT_EQ(bValue, switches[i].bDefault != (i < uFlipped)) << "row " << i << " after " << uFlipped;
        }
        if (uFlipped < switches.size()) {
            EXPECT_OK((object.*switches[uFlipped].set)(!switches[uFlipped].bDefault));
        }
    }
}

TEST_F(AudioEngine, IsSharedByCallIdAndEndsWithTheLastShare) {
    // Counted before sending starts, so the comparison after the last release shows that threads
    // started since then have ended.
    const size_t uThreads = yqControl::RunningThreads();
    const auto pSecond = Manager::CreateInstance(kCall);
    int32_t iState = 0;
    EXPECT_OK(pSecond->Initialize(kZubWidebandSampleRate, false, false, true, &iState));
    // The second Initialize succeeds, but its state is not 0 and its sample rate is not taken
    // over: the engine keeps the first rate.
    EXPECT_NE(iState, 0);
    EXPECT_EQ(pSecond->GetAudioEngineInstance().lock()->GetSampleRate(), kZubHDSampleRate);
    EXPECT_OK(m_pEngine->SetMusicMode(true));
    EXPECT_OK(m_pWrapper->StartSend(m_iRecord));

    // Moves the fixture's own share out and lets it go at the end of the statement. Otherwise the
    // engine couldn't expire below.
    const std::weak_ptr<E> pWeak = std::exchange(m_pEngine, nullptr);
    Manager::ReleaseInstance(kCall);
    EXPECT_FALSE(pWeak.expired());
    // The fixture and this test each created an instance, so the second release is the one that
    // ends the engine, although both wrappers are still held here. The third one further down is
    // surplus and must do no harm.
    Manager::ReleaseInstance(kCall);
    EXPECT_TRUE(pWeak.expired());
    EXPECT_EQ(yqControl::RunningThreads(), uThreads);
    Manager::ReleaseInstance(kCall);

    Tap tap;
    // The manager interfaces outlive the engine. Muting is still accepted, but a device can't be
    // opened any more.
    EXPECT_OK(m_pChannels->MuteSharing(true));
    EXPECT_EQ(m_pDevices->OpenDevice(zubControl::GetDevice(zubControl::kUsbMicrophone), m_pusher.format, &tap),
              ZUB_E_FAIL);

    // Preset to true, so false must come from the getter. It also shows that a new engine under
    // the same id doesn't inherit the music mode set above.
    bool bMusic = true;
    EXPECT_OK(Manager::CreateInstance(kCall)->GetAudioEngineInstance().lock()->GetMusicMode(&bMusic));
    EXPECT_FALSE(bMusic);
}

TEST_F(AudioEngine, CanBeReleasedFromInsideItsOwnCallback) {
    // A weak pointer, since a share held by the test would keep the engine from ending in the
    // callback.
    const std::weak_ptr<E> pWeak = m_pEngine;
    const auto pReleased = std::make_shared<Recorder<bool>>();
    // Runs while the engine is sending a packet. It drops every share the fixture holds and then
    // releases the instance, so the engine has to end beneath its own call.
    m_transport.onPacket = [this, pReleased](const ZubAudioPacket&) {
        m_pWrapper = nullptr;
        m_pEngine = nullptr;
        m_pChannels = nullptr;
        m_pDevices = nullptr;
        Manager::ReleaseInstance(kCall);
        // Added last, so waiting for it means that the release has returned.
        pReleased->Add(true);
    };
    ASSERT_OK(m_pWrapper->StartSend(m_iRecord));
    RunFor(100ms);
    ASSERT_TRUE(pReleased->WaitForCount(1));
    EXPECT_TRUE(pWeak.expired());
    // One packet, although 100 ms have passed: nothing is sent after the release.
    EXPECT_EQ(m_transport.packets.Count(), 1u);
}

TEST_F(AudioEngine, SwitchesReadBackAndStartFromTheirDefaults) {
    ExpectIndependentSwitches<E>(
        *m_pEngine, {
                        {&E::SetStartFlag, &E::GetStartFlag},
                        {&E::EnableIntelSSTDriverSupport, &E::IsIntelSSTDriverSupport, true},
                        {&E::SetAgcOptimalParams, &E::GetAgcOptimalParams},
                        {&E::SetLessEchoMode, &E::GetLessEchoMode},
                        {&E::SetDelayEstEx, &E::GetDelayEstEx},
                        {&E::SetBNRStatus, &E::GetBNRStatus},
                        {&E::SetMuteDetection, &E::GetMuteDetection},
                        {&E::SetDesktopST2_0, &E::GetDesktopST2_0},
                        {&E::SetMultiChannelPreprocess, &E::GetMultiChannelPreprocess},
                        {&E::SetAcousticProcessingForExternalCapture, &E::GetAcousticProcessingForExternalCapture},
                        {&E::SetEnableMeasureSNR, &E::GetEnableMeasureSNR},
                        {&E::SetMusicMode, &E::GetMusicMode},
                        {&E::SetEnableRxCallBNR, &E::GetEnableRxCallBNR},
                        {&E::SetPlaybackCapabilityBNR, &E::GetPlaybackCapabilityBNR},
                        {&E::SetPlaybackCapabilityBWE, &E::GetPlaybackCapabilityBWE},
                        {&E::SetEnableRxSpeechEnhancements, &E::GetEnableRxSpeechEnhancements},
                        {&E::SetPlaybackCNGFlag, &E::GetPlaybackCNGFlag, true},
                        {&E::SetBypassPlaybackNR, &E::GetBypassPlaybackNR},
                        {&E::EnableStereoTSM, &E::IsStereoTSMEnabled},
                        {&E::SetEnableStereoContentAudio, &E::GetEnableStereoContentAudio},
                        {&E::SetHRTFStatus, &E::GetHRTFStatus},
                        {&E::MuteCapture, &E::IsCaptureMuted},
                        {&E::MutePlayback, &E::IsPlaybackMuted},
                    });
    // The same check on the channel manager, whose switches are a separate set.
    ExpectIndependentSwitches<C>(*m_pChannels, {
                                                   {&C::MuteSharing, &C::IsSharingMuted},
                                                   {&C::SetVesnaAECOpt, &C::GetVesnaAECOpt},
                                                   {&C::SetDesktopVesnaAECOpt, &C::GetDesktopVesnaAECOpt},
                                                   {&C::SetStereoAEC, &C::GetStereoAEC},
                                                   {&C::UpdateMobileSTVersion, &C::GetMobileSTVersion},
                                                   {&C::SetPlaybackNREnable, &C::GetPlaybackNREnable},
                                               });
}

TEST_F(AudioEngine, KeyedSettingsStayApart) {
    const auto agc = [&](int32_t eKind, int32_t iType) {
        bool bValue = false;
        EXPECT_OK(m_pEngine->GetAGCStatus(&bValue, eKind, iType));
        return bValue;
    };
    EXPECT_OK(m_pEngine->SetAGCStatus(true, ZubAGCKind_Analog, 1));
    // Setting the analog kind for type 1 shows at (2, 1) alone. The true at (1, 0) was not set
    // here, so it is a default, and it must survive.
    EXPECT_THAT((std::array{agc(1, 0), agc(1, 1), agc(2, 0), agc(2, 1)}), ElementsAre(true, false, false, true));

    EXPECT_OK(Set(m_pEngine, ZubEngineOption_Flag1002, uint8_t{2}));
    EXPECT_EQ(Get<uint8_t>(m_pEngine, ZubEngineOption_Flag1001), 1);
    EXPECT_EQ(Get<uint8_t>(m_pEngine, ZubEngineOption_Flag1002), 2);
    EXPECT_EQ(Get<uint8_t>(m_pEngine, ZubEngineOption_Flag1003), 0);
    // The flags are single bytes, so a four-byte value is refused because of its size.
    EXPECT_EQ(Set(m_pEngine, ZubEngineOption_Flag1001, uint32_t{1}), KRO_E_INVALIDARG);

    const int32_t iOther = m_pEngine->CreateRecordChannel(0);
    int32_t iInterval = 0;
    bool bEnabled = false;
    EXPECT_OK(m_pEngine->SetDropSeconds(m_iRecord, 1000, true));
    EXPECT_OK(m_pEngine->SetDropSeconds(iOther, 500, false));
    EXPECT_OK(m_pEngine->GetDropSeconds(m_iRecord, &iInterval, &bEnabled));
    EXPECT_EQ(std::pair(iInterval, bEnabled), std::pair(1000, true));
    // One past the channel created last, so no such channel exists.
    EXPECT_EQ(m_pEngine->SetDropSeconds(iOther + 1, 500, false), ZUB_E_CHANNEL_NOT_FOUND);

    int32_t eType = ZubECType_Brenn;
    EXPECT_OK(SetAudioEngineOption(ZubProcessOption_ECType, &eType, sizeof(eType)));
    // Overwritten before reading, so that the comparison can't pass on the value left from setting
    // it.
    eType = ZubECType_None;
    EXPECT_OK(GetAudioEngineOption(ZubProcessOption_ECType, &eType, sizeof(eType)));
    EXPECT_EQ(eType, ZubECType_Brenn);

    m_pEngine->EnableDumpFile(ZubDumpModule_All, true);
    // Switches off every module except AEC, so exactly that bit must remain of the full mask. A
    // call that replaced the mask instead of changing the named bits would fail here.
    m_pEngine->EnableDumpFile(ZubDumpModule_All & ~ZubDumpModule_AEC, false);
    EXPECT_THAT(zubControl::Stored(kCall, "EnableDumpFile"), ElementsAre(ZubDumpModule_AEC));
}

TEST_F(AudioEngine, ListsItsCodecs) {
    AudioCodecEntry codec;
    ASSERT_OK(m_pEngine->GetCodecByIndex(4, &codec));
    EXPECT_EQ(codec.iPayloadType, 101);
    EXPECT_STREQ(codec.szEncodingName, "OPUS");
    // At 48000 Hz, 960 samples are a frame of 20 ms.
    EXPECT_EQ(codec.iSamplesPerFrame, 960);
    // Indices start at 0, so the number of codecs is the first one out of range.
    EXPECT_EQ(m_pEngine->GetCodecByIndex(m_pEngine->GetNumOfCodecs(), &codec), ZUB_E_NO_CODEC);
    EXPECT_EQ(m_pEngine->GetCodecByIndex(-1, &codec), ZUB_E_NO_CODEC);
}

TEST_F(AudioEngine, ChecksTheSizeOfInformationAndLetsTestsFillIt) {
    AudioEngineInfo5Source info;
    // The hook edits the answer before the caller gets it. Calls refused for their size or kind
    // must leave info as it was, so the text appears after the valid call.
    zubControl::EditAnswers(kCall, "GetAudioStatus", [](void* pAnswer, int32_t) {
        static_cast<AudioEngineInfo5Source*>(pAnswer)->text = "set";
    });
    EXPECT_EQ(m_pEngine->GetAudioStatus(&info, sizeof(info) - 1, ZubInfoKind_Quality), ZUB_E_INVALID_PARAMETER);
    EXPECT_EQ(m_pEngine->GetAudioStatus(&info, sizeof(info), ZubInfoKind_Texts + 1), ZUB_E_INVALID_PARAMETER);
    EXPECT_EQ(info.text, "");
    EXPECT_OK(m_pEngine->GetAudioStatus(&info, sizeof(info), ZubInfoKind_Quality));
    EXPECT_EQ(info.text, "set");
}

}  // namespace
}  // namespace kro::test
