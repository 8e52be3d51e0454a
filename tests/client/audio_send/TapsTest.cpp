/*
 * Checks how host objects tap the audio of a sending track: renderers listen, while processing
 * objects get the samples in a writable buffer. The kind or location an object is made with
 * decides where it attaches, and the amplitude that a PushedAudio collects tells at which stage it
 * heard the audio. zubControl counts what is still attached to the call, which shows whether
 * removal or Uninit left something behind.
 */
#include <thread>

#include "SendFixture.h"

namespace kro::test {
namespace {

using SendTapsTest = SendTest;

TEST_F(SendTapsTest, RenderersHearTheMicrophoneAtTheirPoints) {
    const TrackPtr pTrack = Started(Microphone());
    Halver early(KroProcessLocation_CaptureBeforeProcessing);
    Halver late(KroProcessLocation_CaptureBeforeEncode);
    ASSERT_OK(pTrack->AddMediaExternalProcessing(&early));
    ASSERT_OK(pTrack->AddMediaExternalProcessing(&late));
    // Adding the same object again succeeds but attaches nothing more: one removal at the end is
    // enough to bring the processors to 0.
    ASSERT_OK(pTrack->AddMediaExternalProcessing(&late));
    const struct {
        KroRenderKind eKind;
        int32_t iPoint;
        double dAmplitude;
    } kPoints[] = {{KroRenderKind_CaptureFromHardware, 1, 4096},
                   {KroRenderKind_CaptureBeforeProcessing, 1, 4096},
                   {KroRenderKind_CaptureBeforeEncode, 2, 2048},
                   {KroRenderKind_CaptureInProcessing, 4, 2048}};
    for (const auto& point : kPoints) {
        PushedAudio listener(point.eKind);
        EXPECT_OK(pTrack->AddExternalRenderer(&listener, nullptr));
        EXPECT_EQ(pTrack->AddExternalRenderer(&listener, nullptr), KRO_E_OUTOFMEMORY);
        EXPECT_EQ(m_probe.Calls({"AddAudioLocalDataTransport"}).back(),
                  "AddAudioLocalDataTransport(" + std::to_string(point.iPoint) + ")");
        RunFor(100ms);
        // Removal comes first, so that nothing more is pushed while the amplitude is taken.
        // TakeAmplitude also empties the listener, so audio found 20 ms later would have arrived
        // after the removal.
        EXPECT_OK(pTrack->RemoveExternalRenderer(&listener));
        EXPECT_NEAR(TakeAmplitude(listener, zubControl::kMicrophoneToneHz), point.dAmplitude, 20) << point.eKind;
        RunFor(20ms);
        EXPECT_TRUE(listener.Take().empty());
    }
    EXPECT_OK(pTrack->RemoveMediaExternalProcessing(&early));
    EXPECT_OK(pTrack->RemoveMediaExternalProcessing(&late));
    EXPECT_EQ(zubControl::GetAttachments(kCallId).uProcessors, 0U);
}

TEST_F(SendTapsTest, SharedAudioHasOnePoint) {
    const TrackPtr pTrack = Started(Sharing());
    Halver halver(KroProcessLocation_CaptureInProcessing);
    PushedAudio listener(KroRenderKind_CaptureBeforeEncode);
    EXPECT_OK(pTrack->AddMediaExternalProcessing(&halver));
    EXPECT_OK(pTrack->AddExternalRenderer(&listener, nullptr));
    RunFor(100ms);
    EXPECT_OK(pTrack->RemoveMediaExternalProcessing(&halver));
    EXPECT_OK(pTrack->RemoveExternalRenderer(&listener));
    EXPECT_NEAR(TakeAmplitude(listener, zubControl::kSharingToneHz), 4096, 20);

    PushedAudio microphoneOnly(KroRenderKind_CaptureFromHardware);
    EXPECT_EQ(pTrack->AddExternalRenderer(&microphoneOnly, nullptr), KRO_E_FAIL);
}

TEST_F(SendTapsTest, RefusesWhatDoesNotFitAndWithdrawsTheRestAtUninit) {
    // The braces build all three tracks before the first round, and attachments are counted for
    // the whole call, so a leftover of one track would also fail the rounds after it.
    for (const TrackPtr& pTrack : {Microphone(), HostFed(), Sharing()}) {
        PushedAudio wrongKind(KroRenderKind_PlaybackBeforeProcessing);
        PushedAudio listener(KroRenderKind_CaptureBeforeEncode);
        Halver wrongPlace(KroProcessLocation_PlaybackBeforeProcessing);
        Halver halver(KroProcessLocation_CaptureInProcessing);
        EXPECT_EQ(pTrack->AddExternalRenderer(nullptr, nullptr), KRO_E_INVALIDARG);
        EXPECT_EQ(pTrack->RemoveExternalRenderer(nullptr), KRO_E_INVALIDARG);
        EXPECT_EQ(pTrack->AddMediaExternalProcessing(nullptr), KRO_E_INVALIDARG);
        EXPECT_EQ(pTrack->RemoveMediaExternalProcessing(nullptr), KRO_E_INVALIDARG);
        EXPECT_EQ(pTrack->AddExternalRenderer(&wrongKind, nullptr), KRO_E_FAIL);
        // A renderer of the wrong kind fails to attach, yet a repeated add gets the code of a
        // duplicate.
        EXPECT_EQ(pTrack->AddExternalRenderer(&wrongKind, nullptr), KRO_E_OUTOFMEMORY);
        EXPECT_EQ(pTrack->RemoveExternalRenderer(&wrongKind), KRO_E_FAIL);
        EXPECT_EQ(pTrack->AddMediaExternalProcessing(&wrongPlace), KRO_E_FAIL);
        EXPECT_EQ(pTrack->RemoveMediaExternalProcessing(&wrongPlace), KRO_E_FAIL);
        // Removing a renderer that was not added succeeds, while removing such a processing object
        // fails.
        EXPECT_OK(pTrack->RemoveExternalRenderer(&listener));
        EXPECT_EQ(pTrack->RemoveMediaExternalProcessing(&halver), KRO_E_FAIL);

        EXPECT_OK(pTrack->AddExternalRenderer(&listener, nullptr));
        EXPECT_OK(pTrack->AddMediaExternalProcessing(&halver));
        EXPECT_OK(pTrack->Uninit());
        const zubControl::Attachments left = zubControl::GetAttachments(kCallId);
        EXPECT_EQ(left.uTaps + left.uProcessors, 0U);
        EXPECT_EQ(pTrack->RemoveExternalRenderer(&listener), KRO_E_INVALIDPOINTER);
        EXPECT_EQ(pTrack->RemoveMediaExternalProcessing(&halver), KRO_E_FAIL);
    }
}

// The callback starts Uninit on another thread, waits until that has reached the engine's removal,
// and then removes its own object. Uninit is waiting for this very callback to end, so a removal
// that waited for the callback too would never return.
TEST_F(SendTapsTest, AnObjectMayRemoveItselfWhileUninitWaitsForIt) {
    struct Leaver final : IKroMediaExternalProcessing {
        KroResult ProcessMediaData(uint32_t, const KroAudioRawFormat*, uint8_t*, uint32_t, uint64_t,
                                   uint32_t) override {
            leave();
            return KRO_S_OK;
        }
        std::function<void()> leave;
    } leaver;
    leaver.SetProcessLocation(KroProcessLocation_CaptureBeforeEncode);
    const TrackPtr pTrack = Started(HostFed());
    std::thread ender;
    // Set before the object is added, as calling an empty std::function throws. It may run just
    // once: assigning to a thread that is still joinable ends the program.
    leaver.leave = [&] {
        ender = std::thread([&] { EXPECT_OK(pTrack->Uninit()); });
        EXPECT_TRUE(WaitFor([&] { return m_probe.Count("RemoveAudioDataExternalProcessing") != 0; }));
        pTrack->RemoveMediaExternalProcessing(&leaver);
    };
    ASSERT_OK(pTrack->AddMediaExternalProcessing(&leaver));
    EXPECT_OK(Push(pTrack, 0, kNarrowband, Samples(80)));
    // Push must have run the callback by now, for joining a thread that was not started throws.
    ender.join();
    EXPECT_EQ(zubControl::GetAttachments(kCallId).uProcessors, 0U);
}

}  // namespace
}  // namespace kro::test
