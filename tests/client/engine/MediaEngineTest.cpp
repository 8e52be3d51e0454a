/*
 * Checks the media engine object through its public interface: what its factories answer, when the
 * audio engine beneath it starts and ends, and how settings made beforehand reach it. The fixture
 * supplies an engine, a probe that records and forces backend calls, and StartAudio. Audio is
 * started on demand by the calls that need it, and settings made earlier are kept until then. It
 * ends with Uninit or with the last reference to the engine. Engines of one call share the audio
 * side, so the tests also look at how they affect each other.
 */
#include "AudioEngineTest.h"
#include "backends/rtp/NaspControl.h"
#include "kro/KroGamestateTrack.h"
#include "kro/KroMediaCodec.h"
#include "kro/KroMediaInfo.h"
#include "kro/KroMediaSession.h"
#include "kro/KroScreenSource.h"
#include "support/TraceRecorder.h"

namespace kro::test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using MediaEngine = AudioEngineTest;

TEST_F(MediaEngine, BothInterfacesAreOneObject) {
    RefPtr<IKroMediaEngine> pEngine;
    ASSERT_OK(KroCreateMediaEngine(pEngine.Receive()));
    EXPECT_EQ(pEngine->GetReference(), 1u);
    // The query has to lead back to the same object and not to a separate helper, while an
    // interface that the engine lacks gives an empty pointer.
    EXPECT_EQ(Query<IKroMediaEngineInternal>(pEngine).Get(), pEngine.Get());
    EXPECT_FALSE(Query<IKroNetworkIndicator>(pEngine));
    EXPECT_EQ(KroCreateMediaEngine(nullptr), KRO_E_INVALIDPOINTER);
}

TEST_F(MediaEngine, FactoriesRefuseEachInItsOwnWay) {
    // Callers see different codes for the same mistake, depending on the factory. The table of
    // expectations pins them one by one, so that unifying them does not pass unnoticed.
    EXPECT_EQ(m_pEngine->CreateMediaSession(KroSessionType_Audio, nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pEngine->CreateMediaInfoGetter(KroMediaType_MainAudio, nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pEngine->CreateLocalGamestateTrack(nullptr), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(m_pEngine->CreateMediaCodecEnumerator(KroMediaType_MainVideo, nullptr), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(m_pEngine->CreateNetworkIndicator(nullptr), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(m_pEngine->CreateWindowEnumerator(nullptr), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(m_pEngine->CreateLocalReservedTrack(nullptr), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(m_pEngine->CreateAudioDeviceManager(nullptr), KRO_E_FAIL);
    EXPECT_EQ(m_pEngine->CreateMediaDeviceEnumerator(KroMediaType_MainVideo, KroDeviceInOutType_Capture, nullptr),
              KRO_E_INVALIDARG);

    // These start as null and are checked together below. Even CreateLocalReservedTrack, which
    // reports success, leaves its pointer null, so a caller has to test the pointer and not just
    // the result.
    IKroMediaCodecEnumerator* pCodecs = nullptr;
    IKroMediaInfoGetter* pGetter = nullptr;
    IKroMediaSession* pSession = nullptr;
    IKroScreenSourceEnumerator* pSources = nullptr;
    IKroUnknown* pReserved = nullptr;
    EXPECT_EQ(m_pEngine->CreateMediaCodecEnumerator(KroMediaType_ContentVideo, &pCodecs), KRO_E_NOTIMPL);
    EXPECT_EQ(m_pEngine->CreateMediaInfoGetter(KroMediaType_ContentVideo, &pGetter), KRO_E_OUTOFMEMORY);
    EXPECT_EQ(m_pEngine->CreateScreenSourceEnumerator(&pSources, KroScreenSourceType_Camera, false), KRO_E_NOTIMPL);
    EXPECT_OK(m_pEngine->CreateLocalReservedTrack(&pReserved));
    // The reason given by the backend is lost on the way: KRO_E_NOTREADY reaches the caller as
    // KRO_E_FAIL.
    m_probe.Force("NASPCreateRTPSessionClient", KRO_E_NOTREADY);
    EXPECT_EQ(m_pEngine->CreateMediaSession(KroSessionType_Video, &pSession), KRO_E_FAIL);
    EXPECT_FALSE(pCodecs || pGetter || pSession || pSources || pReserved);
    EXPECT_FALSE(m_pEngine->IsAudioEngineCreated());
}

TEST_F(MediaEngine, AudioFactoriesStartAudioBeforeTheyLookAtTheOutPointer) {
    // Calls every factory in the list with a null out pointer and returns the results in order, so
    // the same set can be run without audio and with it.
    const auto createAll = [&engine = *m_pEngine] {
        return std::vector{
            engine.CreateMediaDeviceEnumerator(KroMediaType_MainAudio, KroDeviceInOutType_Capture, nullptr),
            engine.CreateMediaDevicesNotifier(KroMediaType_MainAudio, KroDeviceInOutType_Playback, nullptr),
            engine.CreateAudioVolumeController(nullptr, KroDeviceInOutType_Capture),
            engine.CreateAudioDeviceController(nullptr),
            engine.CreateRingTone(nullptr, 0),
            engine.CreateAudioRecord(nullptr),
            engine.CreateAudioEngineStatusNotifier(nullptr),
            engine.CreateLocalAudioTrack(nullptr),
            engine.CreateLocalAudioSharingTrack(nullptr),
            engine.CreateRemoteAudioTrack(nullptr)};
    };
    m_probe.Force("CreateInstance", KRO_E_FAIL);
    const auto withoutAudio = createAll();
    EXPECT_THAT(withoutAudio, Each(KRO_E_INVALIDPOINTER));
    // One creation attempt for each factory shows that audio is tried before the pointer is looked
    // at, and that a failed start is tried afresh by the next call.
    EXPECT_EQ(m_probe.Count("CreateInstance"), withoutAudio.size());
    // Kept out of the list because its answer depends on audio: KRO_E_INVALIDPOINTER when the
    // start fails, KRO_E_INVALIDARG for the null pointer once audio runs. It comes after the count
    // above, which its own attempt would upset.
    EXPECT_EQ(m_pEngine->CreateLocalAudioExternalTrack(nullptr, false), KRO_E_INVALIDPOINTER);

    m_probe.StopForcing("CreateInstance");
    EXPECT_EQ(m_pEngine->CreateLocalAudioExternalTrack(nullptr, false), KRO_E_INVALIDARG);
    EXPECT_THAT(createAll(), Each(KRO_E_INVALIDPOINTER));
}

TEST_F(MediaEngine, NetworkIndicatorMapsDirectionsAndRatings) {
    RefPtr<IKroNetworkIndicator> pIndicator;
    ASSERT_OK(m_pEngine->CreateNetworkIndicator(pIndicator.Receive()));
    std::vector<int32_t> ratings;
    // The eight indexes become ratings 1 to 7, except that 25 gives 0. The direction -4 is
    // answered from the value set for both directions.
    for (const int32_t iIndex : {10, 20, 25, 30, 35, 40, 45, 50}) {
        naspControl::SetNetworkIndex(nasp::NetworkDirection::Both, iIndex);
        ratings.push_back(pIndicator->GetNetworkIndex(static_cast<KroNetworkDirection>(-4)));
    }
    EXPECT_THAT(ratings, ElementsAre(1, 2, 0, 3, 4, 5, 6, 7));
    naspControl::SetNetworkIndex(nasp::NetworkDirection::Downlink, 20);
    // The uplink reads 0 although a value was set for both directions before, so each direction
    // has its own value.
    EXPECT_EQ(pIndicator->GetNetworkIndex(KroNetworkDirection_Uplink), 0);
    EXPECT_EQ(pIndicator->GetNetworkIndex(KroNetworkDirection_Downlink), 2);
    naspControl::Reset();
}

TEST_F(MediaEngine, AudioStartsOnceAndEndsWithUninitOrTheLastRelease) {
    EXPECT_OK(StartAudio());
    EXPECT_OK(StartAudio());
    EXPECT_TRUE(m_pEngine->IsAudioEngineCreated());
    EXPECT_GT(zubControl::EnumeratorReferences(), 0u);
    EXPECT_OK(m_pEngine->Uninit());
    EXPECT_OK(m_pEngine->Uninit());
    EXPECT_FALSE(m_pEngine->IsAudioEngineCreated());

    EXPECT_OK(StartAudio());
    // Dropping the last reference without Uninit has to release the audio instance as well, which
    // gives the second pair of calls in the list.
    m_pEngine.Reset();
    EXPECT_THAT(m_probe.Calls({"CreateInstance", "ReleaseInstance"}),
                ElementsAre("CreateInstance(7)", "ReleaseInstance(7)", "CreateInstance(7)", "ReleaseInstance(7)"));
    EXPECT_EQ(zubControl::EnumeratorReferences(), 0u);
}

TEST_F(MediaEngine, StartSettingsArriveBeforeInitAndTheRestAfter) {
    // StartAudio is not called in this test: one of the setters below brings audio up itself, and
    // the values given before that are held until the start.
    EXPECT_OK(m_pEngine->SetEnableHDAudio(false));
    EXPECT_OK(m_pEngine->SetAudioEngineStartFlag(true));
    EXPECT_OK(m_pEngine->SetCaptureRawDataEnable(true));
    // The two calls do not overwrite each other: the first arrives as SetSpeakerDAGCStatus(1, 3),
    // the second as SetAGCStatus(0, 1, 0).
    EXPECT_OK(m_pEngine->SetEnableDAGC(true, false, 3));
    EXPECT_OK(m_pEngine->SetEnableDAGC(false, true, 0));
    EXPECT_OK(m_pEngine->EnableAutoAudioDucking(true));
    // SetStaticPerfLevel is in the filter below but not among the expected calls, so a level of -2
    // must not reach the engine.
    m_pEngine->SetAudioStaticPerfLevel(-2);
    EXPECT_OK(m_pEngine->EnableGlobalAudioDeviceEnum(false));
    EXPECT_OK(m_pEngine->EnableReserveDelayForRTX(80));
    EXPECT_OK(m_pEngine->EnableGlobalAudioDeviceEnum(true));

    EXPECT_THAT(
        m_probe.Calls({"Initialize", "SetStartOption", "EnableReserveDelayForRTX", "Init", "SetSpeakerDAGCStatus",
                       "SetAGCStatus", "SetStaticPerfLevel", "EnableAutoAudioDucking", "ApplyCaptureRawData"}),
        ElementsAre("Initialize(16000, 0, 1, 0)", "SetStartOption(1)", "EnableReserveDelayForRTX(80)", "Init()",
                    "SetSpeakerDAGCStatus(1, 3)", "SetAGCStatus(0, 1, 0)", "EnableAutoAudioDucking(1)",
                    "ApplyCaptureRawData(1)"));
    // The option holds one zero byte, which is not the same as an empty string.
    EXPECT_EQ(zubControl::ProcessOption(ZubProcessOption_DisableIOSSessionControl), std::string(1, '\0'));
    // Once audio runs the HD setting is fixed: the change is refused and the earlier false stays
    // in force.
    EXPECT_EQ(m_pEngine->SetEnableHDAudio(true), KRO_E_FAIL);
    EXPECT_FALSE(m_pEngine->IsHDAudioEnabled());
}

TEST_F(MediaEngine, ASecondEngineOfTheCallLeavesTheFirstOnesAudioAlone) {
    EXPECT_OK(StartAudio());
    const auto pSecond = NewEngine(kCallId);
    pSecond->SetEnableHDAudio(false);
    pSecond->SetEnableRxCallBNR(true);
    EXPECT_OK(pSecond->SetFixedAudioProcessingArch(false));
    EXPECT_TRUE(pSecond->IsHDAudioEnabled());

    m_pEngine->Uninit();
    // Starts as true so that the false below must have been written by the call. It shows that the
    // second engine's own request was dropped and not kept for later.
    bool bEnabled = true;
    EXPECT_OK(pSecond->GetEnableRxCallBNR(&bEnabled));
    EXPECT_FALSE(bEnabled);
}

TEST_F(MediaEngine, AFailedStartLeavesNothingSoTheNextOneGetsTheSettings) {
    TraceRecorder trace;
    m_pEngine->SetEnableRxCallBNR(true);
    // Each stage of the start fails once in turn. Whatever the stage, the caller gets
    // KRO_E_INVALIDPOINTER, and no share of the wrapper may be left, or the next attempt would
    // find a half-started engine.
    for (const char* pCall : {"CreateInstance", "GetAudioEngineInstance", "Init"}) {
        SCOPED_TRACE(pCall);
        m_probe.Force(pCall, KRO_E_NOTREADY, 1);
        EXPECT_EQ(StartAudio(), KRO_E_INVALIDPOINTER);
        EXPECT_FALSE(m_pEngine->IsAudioEngineCreated());
        EXPECT_EQ(zubControl::WrapperShares(kCallId), 0u);
    }
    // Three failed starts lead to one Uninit, as only the last of them got as far as Init.
    EXPECT_EQ(m_probe.Count("Uninit"), 1u);
    EXPECT_EQ(trace.Count("InitAudioEnvironment() Failed to create audio engine wrapper!"), 3u);

    // A missing device enumerator costs a warning and not the start. The setting made before the
    // three failures arrives now, and just once.
    m_probe.Force("GetDeviceEnumerator", KRO_E_FAIL);
    EXPECT_OK(StartAudio());
    EXPECT_TRUE(trace.Has(KroTraceLevel_Warning, "Get audio device enumerator fail"));
    EXPECT_THAT(zubControl::Stored(kCallId, "SetEnableRxCallBNR"), ElementsAre(1));
}

TEST_F(MediaEngine, SurvivesTheLibraryBeingShutDownUnderIt) {
    EXPECT_OK(StartAudio());
    // Takes the library away while the engine still has audio running. Calls that need the audio
    // backend then fail with KRO_E_FAIL instead of crashing, and the engine can still be shut down
    // properly.
    KroUninit();
    uint32_t uValue = 0;
    EXPECT_EQ(m_pEngine->GetAudioEngineInfo(&uValue, 4, KroAudioEngineInfo_Value12), KRO_E_FAIL);
    EXPECT_EQ(m_pEngine->SetAudioEngineInfo(&uValue, 4, KroAudioEngineInfo_Value12), KRO_E_FAIL);
    EXPECT_EQ(m_pEngine->SetAudioDeviceSettings("x"), KRO_E_FAIL);
    EXPECT_EQ(m_pEngine->SetAudioPerfMode(0), KRO_E_FAIL);
    EXPECT_OK(m_pEngine->EnableAudioEngineFeature(true));
    EXPECT_OK(m_pEngine->Uninit());
}

}  // namespace
}  // namespace kro::test
