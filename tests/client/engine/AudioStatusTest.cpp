/*
 * Track status reports go into the engine's IKroAudioTrackStatusSink, and the calls they cause in
 * the audio engine are compared in order. The engine remembers what is running between reports, so
 * a test's later expectations build on its earlier ones. Reports need running audio and the
 * engine's own call id. The last tests cover how Uninit ends whatever runs, also while another
 * thread keeps reporting.
 */
#include <thread>

#include "AudioEngineTest.h"
#include "kro/KroAudioTrackStatusSink.h"

namespace kro::test {
namespace {

using ::testing::ElementsAre;

// The calls the tests compare; others are filtered out. ReleaseInstance is among them so that the
// order of the stops and the release can be checked.
const std::vector<std::string> kPathCalls = {"StartSend",
                                             "StopSend",
                                             "StartPlayback",
                                             "StopPlayback",
                                             "StartSharing",
                                             "StopSharing",
                                             "DisposeIOSAudioUnit4Capture",
                                             "DisposeIOSAudioUnit4Playback",
                                             "SpecialInit4Capture",
                                             "SpecialInit4Playback",
                                             "ForceStartOrStopIOSAudioUnit4Capture",
                                             "ForceStartOrStopIOSAudioUnit4Playback",
                                             "SetAGCStatus",
                                             "SetSharingScenario",
                                             "ReleaseInstance"};

class AudioStatus : public AudioEngineTest {
protected:
    static constexpr int32_t kChannel = 3;

    // There is no track, and so no channel that could really be sent.
    AudioStatus() {
        for (const char* pCall : {"StartSend", "StopSend", "StartSharing"}) {
            m_probe.Force(pCall, KRO_S_OK);
        }
    }

    // Takes a plain number so that undefined statuses such as -1 can be sent. The cast is to a
    // reference, so an engine without the sink throws instead of giving a null pointer.
    KroResult Report(int32_t iStatus, int32_t iValue = kChannel, uint32_t uCallId = kCallId) {
        return dynamic_cast<IKroAudioTrackStatusSink&>(*m_pEngine)
            .AudioTrackStatusChanged(static_cast<KroAudioTrackStatus>(iStatus), uCallId, iValue);
    }

    /// What these reports, which all succeed, make the audio engine do.
    std::vector<std::string> CallsFor(std::initializer_list<int32_t> statuses) {
        // Only the record of calls is cleared. The engine's state carries over from one CallsFor
        // to the next.
        m_probe.Clear();
        for (const int32_t iStatus : statuses) {
            EXPECT_OK(Report(iStatus)) << iStatus;
        }
        return m_probe.Calls(kPathCalls);
    }
};

TEST_F(AudioStatus, NeedsRunningAudioAndTheEnginesCallId) {
    EXPECT_EQ(Report(KroAudioTrackStatus_StartPlayback), KRO_E_FAIL);
    EXPECT_FALSE(m_pEngine->IsAudioEngineCreated());
    StartAudio();
    EXPECT_EQ(Report(KroAudioTrackStatus_StartPlayback, 0, kCallId + 1), KRO_S_FALSE);
    // Unknown statuses, and stops of things that never started, succeed without any call.
    EXPECT_THAT(CallsFor({5, 300, -1, 1, 11, 101, 201}), ElementsAre());
}

TEST_F(AudioStatus, EachChangeOfStateMakesOneCall) {
    StartAudio();
    EXPECT_THAT(CallsFor({0, 0, 1, 1}), ElementsAre("StartSend(3)", "StopSend(3)"));
    // Statuses 10 and 200 share one playback: the first of them starts it, and it stops only when
    // both 201 and 11 have been reported.
    EXPECT_THAT(CallsFor({10, 200, 201, 11}), ElementsAre("StartPlayback()", "StopPlayback()"));
    // The scenario is set before sharing starts, and repeated reports add nothing.
    EXPECT_THAT(CallsFor({100, 100, 101, 101}),
                ElementsAre("SetSharingScenario(2)", "StartSharing()", "StopSharing()"));
    EXPECT_THAT(CallsFor({206, 207, 208, 209, 1001}),
                ElementsAre("ForceStartOrStopIOSAudioUnit4Capture(1)", "ForceStartOrStopIOSAudioUnit4Capture(0)",
                            "ForceStartOrStopIOSAudioUnit4Playback(1)", "ForceStartOrStopIOSAudioUnit4Playback(0)",
                            "SetAGCStatus(1, 2, 0)"));
}

TEST_F(AudioStatus, EachStopRearmsItsOwnOneTimeRequests) {
    StartAudio();
    EXPECT_THAT(CallsFor({202, 203, 204, 205}),
                ElementsAre("DisposeIOSAudioUnit4Capture()", "DisposeIOSAudioUnit4Playback()", "SpecialInit4Capture()",
                            "SpecialInit4Playback()"));
    // None of the four is made twice, and the stops 201 and 101 do not rearm them.
    EXPECT_THAT(CallsFor({201, 101, 202, 203, 204, 205}), ElementsAre());
    // Status 1 rearms the two capture requests, although no sending was running and so StopSend is
    // not called.
    EXPECT_THAT(CallsFor({1, 202, 203, 204, 205}),
                ElementsAre("DisposeIOSAudioUnit4Capture()", "SpecialInit4Capture()"));
    // Status 11 rearms both dispose requests but neither of the special inits.
    EXPECT_THAT(CallsFor({11, 202, 203, 204, 205}),
                ElementsAre("DisposeIOSAudioUnit4Capture()", "DisposeIOSAudioUnit4Playback()"));
}

TEST_F(AudioStatus, AFailedStartIsTriedAgainButAFailedStopIsNot) {
    StartAudio();
    m_probe.Force("StartPlayback", ZUB_E_DEVICE_IN_USE, 1);
    m_probe.Force("StopPlayback", ZUB_E_INVALID_DEVICE, 1);
    EXPECT_EQ(Report(KroAudioTrackStatus_StartPlayback), ZUB_E_DEVICE_IN_USE);
    // The failed start was not recorded as running, so the same report calls StartPlayback again.
    EXPECT_THAT(CallsFor({10}), ElementsAre("StartPlayback()"));
    EXPECT_EQ(Report(KroAudioTrackStatus_StopPlayback), ZUB_E_INVALID_DEVICE);
    // The failed stop was still recorded as stopped, so nothing is left to stop.
    EXPECT_THAT(CallsFor({11}), ElementsAre());
}

TEST_F(AudioStatus, UninitStopsWhatRuns) {
    StartAudio();
    CallsFor({100, 10, 0});
    m_probe.Clear();
    m_pEngine->Uninit();
    // Sending stops first and sharing last, whatever the order of the starts, and the instance is
    // released only after all three.
    EXPECT_THAT(m_probe.Calls(kPathCalls),
                ElementsAre("StopSend(3)", "StopPlayback()", "StopSharing()", "ReleaseInstance(7)"));
    StartAudio();
    // Uninit also cleared the record of sending; otherwise this report would count as a repeat and
    // make no call.
    EXPECT_THAT(CallsFor({0}), ElementsAre("StartSend(3)"));
}

TEST_F(AudioStatus, ToneReportsMayRaceWithTracksAndUninit) {
    std::atomic<bool> bDone{false};
    // The results are ignored because a report may arrive while no audio is running. The lambda
    // uses locals by reference, so the thread must be joined before the test returns.
    std::thread tone([&] {
        while (!bDone) {
            Report(KroAudioTrackStatus_StartTonePlayback);
            Report(KroAudioTrackStatus_StopTonePlayback);
            std::this_thread::yield();
        }
    });
    // The checks in this loop must not return early: destroying a thread that has not been joined
    // ends the process.
    for (int i = 0; i < 30; ++i) {
        EXPECT_OK(StartAudio());
        EXPECT_OK(Report(KroAudioTrackStatus_StartPlayback));
        m_pEngine->Uninit();
    }
    bDone = true;
    tone.join();
    // After the last Uninit no tone report can start playback, so each start must have found its
    // stop, whichever thread caused it.
    EXPECT_EQ(m_probe.Count("StartPlayback"), m_probe.Count("StopPlayback"));
}

}  // namespace
}  // namespace kro::test
