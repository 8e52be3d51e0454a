/*
 * These tests follow audio settings from a media engine without audio into a running audio engine
 * and back out through Uninit. They look at both sides: the getters of m_pEngine give the media
 * engine's view, while zubControl and m_probe show which values and calls reached the audio engine
 * behind it. What happens before StartAudio matters as much as what follows, since some settings
 * are kept for the start, some are refused and some start audio themselves. A failure code
 * therefore does not by itself mean that a value was dropped.
 */
#include "AudioEngineTest.h"
#include "kro/KroAudioEngineTypes.h"
#include "support/TraceRecorder.h"

namespace kro::test {
namespace {

using ::testing::ElementsAre;
using Engine = IKroMediaEngineInternal;
using AudioSettings = AudioEngineTest;

// One on/off setting with its expected behaviour. The two results before audio are separate
// because a setter may succeed where its getter fails, as in the SetBypassPlaybackNR row.
struct Switch {
    const char* pName;  ///< Also that of the audio engine's setter.
    KroResult (Engine::*pSet)(bool);
    KroResult (Engine::*pGet)(bool*);
    bool bDefault;
    KroResult setBeforeAudio;
    KroResult getBeforeAudio;
    // Whether a value set before the start is still there after it. Rows that leave it out get
    // true.
    bool bKept = true;
};

// Fills the first three fields of a row, so a row goes on with bDefault. The setter's name is
// turned into text because it is also the key for zubControl::Stored and m_probe.Force.
#define SWITCH(set, get) #set, &Engine::set, &Engine::get
const Switch kSwitches[] = {
    {SWITCH(SetEnableMeasureSNR, GetEnableMeasureSNR), false, KRO_S_OK, KRO_S_OK, false},
    {SWITCH(SetEnableRxCallBNR, GetEnableRxCallBNR), false, KRO_S_OK, KRO_S_OK},
    {SWITCH(SetPlaybackCapabilityBNR, GetPlaybackCapabilityBNR), false, KRO_E_FAIL, KRO_E_FAIL},
    {SWITCH(SetPlaybackCapabilityBWE, GetPlaybackCapabilityBWE), false, KRO_E_FAIL, KRO_E_FAIL},
    {SWITCH(SetEnableRxSpeechEnhancements, GetEnableRxSpeechEnhancements), false, KRO_E_FAIL, KRO_E_FAIL},
    {SWITCH(SetEnableStereoContentAudio, GetEnableStereoContentAudio), false, KRO_S_OK, KRO_S_OK},
    {SWITCH(SetPlaybackCNGFlag, GetPlaybackCNGFlag), true, KRO_S_OK, KRO_E_FAIL},
    {SWITCH(SetBypassPlaybackNR, GetBypassPlaybackNR), false, KRO_S_OK, KRO_E_FAIL},
    {SWITCH(EnableStereoTSM, IsStereoTSMEnabled), false, KRO_S_OK, KRO_S_OK},
    {SWITCH(EnableIntelSSTDriverSupport, IsIntelSSTDriverSupport), true, KRO_S_OK, KRO_S_OK},
};

// Returns the value even when the getter is expected to fail, because some getters deliver a kept
// value along with KRO_E_FAIL. A getter that writes nothing reads as false.
bool Read(Engine& engine, KroResult (Engine::*pGet)(bool*), KroResult expected = KRO_S_OK) {
    bool bValue = false;
    EXPECT_EQ((engine.*pGet)(&bValue), expected);
    return bValue;
}

TEST_F(AudioSettings, SwitchesAreKeptForTheStartAndThenFollowTheAudioEngine) {
    for (const Switch& row : kSwitches) {
        SCOPED_TRACE(row.pName);
        // A new engine for each row keeps a setting, or running audio, of one row from reaching
        // the next.
        m_pEngine = NewEngine(kCallId);
        Engine& engine = *m_pEngine;
        EXPECT_EQ(Read(engine, row.pGet, row.getBeforeAudio), row.bDefault);
        EXPECT_EQ((engine.*row.pSet)(!row.bDefault), row.setBeforeAudio);
        // The value must have flipped even where the setter reported failure:
        // SetPlaybackCapabilityBNR(true) answers KRO_E_FAIL, and its getter then gives true, again
        // with KRO_E_FAIL.
        EXPECT_EQ(Read(engine, row.pGet, row.getBeforeAudio), !row.bDefault);
        EXPECT_FALSE(engine.IsAudioEngineCreated());

        StartAudio();
        // The value set above is the opposite of the default, so a kept value differs from it.
        // SetEnableMeasureSNR was set to true but reads false, its default, after the start; false
        // != false is false, which matches its bKept.
        EXPECT_EQ(Read(engine, row.pGet) != row.bDefault, row.bKept);
        EXPECT_OK((engine.*row.pSet)(row.bDefault));
        EXPECT_THAT(zubControl::Stored(kCallId, row.pName), ElementsAre(row.bDefault));
        // The forced result holds for one call and shows that the setter hands on the audio
        // engine's own error once audio runs.
        m_probe.Force(row.pName, KRO_E_NOTREADY, 1);
        EXPECT_EQ((engine.*row.pSet)(true), KRO_E_NOTREADY);
        EXPECT_EQ((engine.*row.pGet)(nullptr), KRO_E_INVALIDARG);
    }
}

TEST_F(AudioSettings, OnlySomeGettersRefreshTheKeptValue) {
    TraceRecorder trace;
    StartAudio();
    // Stored directly in the audio engine, past the setters, so the media engine's own copies are
    // still false at this point.
    zubControl::Store(kCallId, "SetEnableRxCallBNR", {1});
    zubControl::Store(kCallId, "SetBypassPlaybackNR", {1});
    EXPECT_TRUE(Read(*m_pEngine, &Engine::GetEnableRxCallBNR));
    EXPECT_TRUE(Read(*m_pEngine, &Engine::GetBypassPlaybackNR));
    // Without an audio engine the getters can only answer from the kept copies. GetEnableRxCallBNR
    // had refreshed its copy and still gives true; GetBypassPlaybackNR had only passed the value
    // on, so its copy is false.
    m_pEngine->Uninit();
    EXPECT_TRUE(Read(*m_pEngine, &Engine::GetEnableRxCallBNR));
    EXPECT_FALSE(Read(*m_pEngine, &Engine::GetBypassPlaybackNR, KRO_E_FAIL));
    EXPECT_TRUE(trace.Has("CKroMediaEngine::GetEnableRxCallBNR() EnableRxCallBNR = 1kroResult = 0 [this="));
    // The trace shows the difference directly: the value read is 1 while the member beside it is
    // still 0. The texts are compared character for character, so spacing counts.
    EXPECT_TRUE(
        trace.Has("CKroMediaEngine::GetBypassPlaybackNR enable:1, m_bBypassPlaybackNR = 0, kroResult=0 [this="));
}

TEST_F(AudioSettings, NullPointersAreRefusedBeforeAudioStarts) {
    for (const auto pGet : std::initializer_list<KroResult (Engine::*)(bool*)>{
             &Engine::GetAudioEngineStartFlag, &Engine::IsWatermarkEnabled, &Engine::IsGlobalAudioDeviceEnumEnabled,
             &Engine::IsAudioEngineModeEnabled}) {
        EXPECT_EQ((*m_pEngine.*pGet)(nullptr), KRO_E_INVALIDARG);
    }
    // This call and the next would start audio if given a valid pointer. The check of
    // IsAudioEngineCreated below proves that the null check comes first.
    EXPECT_EQ(m_pEngine->GetAudioEngineParam(nullptr, 0), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pEngine->GetAudioEngineFeatureInfo(nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pEngine->SetAdaptiveAudioBandwidthConfig(nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pEngine->SetOption(KroEngineOption_1001, nullptr, 1), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pEngine->GetOption(KroEngineOption_1001, nullptr, 1), KRO_E_INVALIDARG);
    EXPECT_FALSE(m_pEngine->IsAudioEngineCreated());
    // The state query also returns false without audio, so only with running audio does a false
    // result say something about the null pointer.
    StartAudio();
    EXPECT_FALSE(m_pEngine->QueryAudioEngineState(nullptr));
}

TEST_F(AudioSettings, PassThroughsHaveAnAnswerOfTheirOwnWithoutAudio) {
    // A braced list is evaluated from left to right, so the answers line up with the calls. The
    // cast gives all elements one type, which the deduction of the vector's element type needs.
    // The token is larger than 32 bits can hold and would show a truncation.
    const auto callAll = [&] {
        return std::vector{m_pEngine->SetEnableBNRAGC(true),
                           m_pEngine->UpdateAudioDPC(2, true),
                           static_cast<KroResult>(m_pEngine->GetAudioPerfState()),
                           m_pEngine->SetAudioEngineParam(7, 3),
                           m_pEngine->ResetAudioEngineState(),
                           m_pEngine->SetMultiMicProximityGroup(4, true),
                           m_pEngine->ProcessMultiMicVbztToken(5'000'000'000, 6),
                           m_pEngine->EnableGatherAudioDriverInfo(false)};
    };
    AudioEngineStateRecord state;
    // A marker value: a query that fails must leave it at 9, and one that succeeds must overwrite
    // it with 0.
    state.bSharing = 9;
    EXPECT_THAT(callAll(), ElementsAre(KRO_S_OK, KRO_E_FAIL, KRO_E_FAIL, KRO_E_FAIL, KRO_S_FALSE, KRO_S_FALSE,
                                       KRO_S_FALSE, KRO_S_OK));
    EXPECT_FALSE(m_pEngine->QueryAudioEngineState(&state));
    EXPECT_EQ(state.bSharing, 9);
    // Of the calls that answered KRO_S_OK, SetEnableBNRAGC did so without reaching the audio
    // engine; only the driver info request was handed on.
    EXPECT_THAT(m_probe.Names(), ElementsAre("EnableGatherAudioDriverInfo"));

    StartAudio();
    EXPECT_THAT(callAll(), ::testing::Each(KRO_S_OK));
    // The parameter id 7 arrives as 0 while its value 3 is unchanged. The matcher ignores order
    // and further calls, so the calls made by the start do no harm.
    EXPECT_THAT(m_probe.Calls(), ::testing::IsSupersetOf(
                                     {"SetEnableBNRAGC(1)", "UpdateAudioDPC(2, 1)", "SetParam(0, 3)", "ResetState()",
                                      "SetMultiMicProximityGroup(4, 1)", "ProcessMultiMicVbztToken(5000000000, 6)"}));
    EXPECT_TRUE(m_pEngine->QueryAudioEngineState(&state));
    EXPECT_EQ(state.bSharing, 0);
}

TEST_F(AudioSettings, SomeStartAudioAndFailWithIt) {
    uint32_t uParam = 0;
    KroAudioFeatureInfo info;
    const auto callAll = [&] {
        return std::vector{m_pEngine->EnableReserveDelayForRTX(5),
                           m_pEngine->SetAudioDeviceSettings("a"),
                           m_pEngine->SetAudioPerfMode(2),
                           m_pEngine->GetAudioEngineParam(&uParam, 2),
                           m_pEngine->EnableAudioEngineFeature(true),
                           m_pEngine->SetAudioEngineFeatureFlag(true),
                           m_pEngine->GetAudioEngineFeatureInfo(&info),
                           m_pEngine->EnableAudioEngineMode(true)};
    };
    // Forced without a count, so it lasts until StopForcing. Each call has to try to create the
    // audio engine for itself to end with KRO_E_INVALIDPOINTER.
    m_probe.Force("CreateInstance", KRO_E_FAIL);
    EXPECT_THAT(callAll(), ::testing::Each(KRO_E_INVALIDPOINTER));
    EXPECT_FALSE(Read(*m_pEngine, &Engine::IsAudioEngineModeEnabled));

    m_probe.StopForcing("CreateInstance");
    StartAudio();
    // Checked before callAll runs again, so the 1 comes from the EnableAudioEngineFeature(true)
    // that failed earlier: the request was remembered and applied by the start.
    EXPECT_THAT(zubControl::Stored(kCallId, "EnableFeature"), ElementsAre(1));
    // Gives parameter 2 a known value for GetAudioEngineParam in callAll to fetch.
    EXPECT_OK(m_pEngine->SetAudioEngineParam(2, 44));
    EXPECT_THAT(callAll(), ::testing::Each(KRO_S_OK));
    EXPECT_EQ(uParam, 44u);
    EXPECT_TRUE(info.bEnabled && info.bFlag);
    EXPECT_TRUE(Read(*m_pEngine, &Engine::IsAudioEngineModeEnabled));
}

TEST_F(AudioSettings, StaticPerfModeAppliesTheLevelAgain) {
    m_pEngine->SetAudioStaticPerfLevel(3);
    EXPECT_EQ(m_pEngine->GetAudioStaticPerfLevel(), 3);
    EXPECT_OK(m_pEngine->SetAudioPerfMode(0));
    EXPECT_OK(m_pEngine->SetAudioPerfMode(KroAudioPerfMode_Static));
    // Mode 0 passes only the mode on. The static mode arrives as 1 and is followed by the stored
    // level 3, in that order.
    EXPECT_THAT(m_probe.Calls({"SetPerfMode", "SetStaticPerfLevel"}),
                ElementsAre("SetStaticPerfLevel(3)", "SetPerfMode(0)", "SetPerfMode(1)", "SetStaticPerfLevel(3)"));
}

TEST_F(AudioSettings, BandwidthAndOptionsSetBeforeTheStartArrive) {
    KroAdaptiveBandwidthConfig config;
    config.uMaxBW = 31000;
    // Refused for want of audio, yet kept: the 31000 turns up in the call made by the start. The
    // other two numbers of that call are not set by this test.
    EXPECT_EQ(m_pEngine->SetAdaptiveAudioBandwidthConfig(&config), KRO_E_FAIL);
    // Four bytes are refused for an option that is read as a single byte, and it still reads 1
    // afterwards.
    EXPECT_EQ(Set(m_pEngine, KroEngineOption_1001, uint32_t{0}), KRO_E_INVALIDARG);
    EXPECT_EQ(Set(m_pEngine, 2000, true), KRO_E_INVALIDARG);
    // The byte 2 reads back as 1, both before and after the start.
    EXPECT_OK(Set(m_pEngine, KroEngineOption_1003, uint8_t{2}));
    const auto options = [&] {
        return std::vector{Get<uint8_t>(m_pEngine, 1001), Get<uint8_t>(m_pEngine, 1002), Get<uint8_t>(m_pEngine, 1003)};
    };
    EXPECT_THAT(options(), ElementsAre(1, 0, 1));

    StartAudio();
    EXPECT_THAT(options(), ElementsAre(1, 0, 1));
    EXPECT_THAT(m_probe.Calls(), ::testing::Contains("SetAdaptiveBandwidthConfig(1, 26000, 31000)"));
    // Without audio the id 2000 was an invalid argument. With audio running the answer is the
    // audio engine's, here the forced KRO_S_FALSE.
    m_probe.Force("SetOption", KRO_S_FALSE);
    EXPECT_EQ(Set(m_pEngine, 2000, true), KRO_S_FALSE);
}

TEST_F(AudioSettings, WatermarkIdsAreCheckedAndLoggedByTheirLength) {
    TraceRecorder trace;
    // Has no terminating null, so a log that ignored the length would run past the end.
    const std::vector<char> id(37, 'w');
    const auto enable = [&](uint32_t uOrgLength, uint32_t uIdLength) {
        return m_pEngine->EnableWatermark(true, id.data(), uOrgLength, id.data(), uIdLength);
    };
    EXPECT_EQ(enable(2, 2), KRO_E_FAIL);
    StartAudio();
    // Each call has one length out of range: 1 and 38 for the first id, 1 and 10 for the second.
    // The lengths 37 and 9 are accepted further down.
    EXPECT_THAT((std::vector{enable(1, 5), enable(38, 5), enable(5, 1), enable(5, 10)}), ::testing::Each(KRO_E_FAIL));
    EXPECT_EQ(m_pEngine->EnableWatermark(true, nullptr, 5, id.data(), 5), KRO_E_FAIL);
    EXPECT_EQ(m_probe.Count("EnableWatermark"), 0u);

    // Switching off skips the checks of pointer and length. The ids are logged as empty, so the
    // claimed 900 characters are not read from the buffer of 37.
    EXPECT_OK(m_pEngine->EnableWatermark(false, nullptr, 900, id.data(), 900));
    EXPECT_TRUE(trace.Has("value = 0, SetOrgId = , len = 900, SetWatermarkId = , len = 900"));
    EXPECT_OK(enable(37, 9));
    // The leading w is the last letter of the first id; the second is cut to its 9 letters.
    EXPECT_TRUE(trace.Has("w, len = 37, SetWatermarkId = wwwwwwwww, len = 9, kroResult = 0"));

    m_probe.Force("EnableWatermark", KRO_E_NOTREADY);
    EXPECT_EQ(m_pEngine->EnableWatermark(false, nullptr, 0, nullptr, 0), KRO_E_NOTREADY);
    m_pEngine->Uninit();
    // Switching off failed, so the kept value is still the true from the successful enable(37, 9).
    EXPECT_TRUE(Read(*m_pEngine, &Engine::IsWatermarkEnabled, KRO_E_FAIL));
}

}  // namespace
}  // namespace kro::test
