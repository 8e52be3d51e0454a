/*
 * Checks how a video track keeps its windows, host renderers and windowless renderer, and what it
 * passes on to a derived class. TestVideoTrack plays that derived class: its overrides note their
 * calls as strings in hooks, keep attached deliverers in path and can be told to fail. The tests
 * drive the track through its public calls, then compare hooks, path and the renderer states that
 * daxControl reports. TearDown drops the track and expects that no renderer is left, so a leaked
 * reference fails the test that caused it.
 */
#include <set>
#include <thread>

#include <gmock/gmock.h>

#include "TestTracks.h"
#include "backends/util/YqProbe.h"
#include "backends/video/DaxControl.h"
#include "support/FakeRTPChannel.h"
#include "support/Results.h"
#include "support/TraceRecorder.h"
#include "support/Wait.h"
#include "track/KroVideoTrackImp.h"

namespace kro::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using tolan::IDaxVideoDeliverer;

// Both calls are pure virtual here and TestVideoTrack defines neither, so its bases have to supply
// them before it can be created.
class ITestVideoTrack : public IKroVideoTrack {
public:
    virtual KroResult AddObserver(IKroVideoRenderObserver* pObserver) = 0;
    virtual KroResult RemoveObserver(IKroVideoRenderObserver* pObserver) = 0;
};

/// A track whose video path is a set.
class TestVideoTrack final
    : public CKroObject<Offers<>, WithObservers<CKroVideoTrack<ITestVideoTrack>, IKroVideoRenderObserver>> {
public:
    TestVideoTrack() : CKroObject("ITestVideoTrack", KroTrackRole_None) {}

    ~TestVideoTrack() override {
        if (onDestroy) {
            onDestroy();
        }
    }

    using CKroObservable::RemoveObserverGroup;
    using CKroVideoTrackBase::m_pVideoProcessor;

    // Bare pointers that own nothing: an entry here does not keep its renderer alive.
    std::set<IDaxVideoDeliverer*> path;
    std::vector<std::string> hooks;
    KroResult hookResult = KRO_S_OK;
    // Makes CreateVideoRenderer report success without writing a renderer, a case that the track
    // has to detect by the pointer and not by the result.
    bool bCreatesNothing = false;
    // Runs at the start of removeVideoRender, on the removing thread and while the deliverer is
    // still in path.
    std::function<void()> onRemove;
    std::function<void()> onDestroy;

private:
    KroResult Hook(std::string name) {
        hooks.push_back(std::move(name));
        return hookResult;
    }

    // The deliverer goes into path even when hookResult makes the call fail, so after a failed
    // append the set says nothing about what the track kept.
    KroResult appendVideoRender(IDaxVideoDeliverer* pRender) override {
        path.insert(pRender);
        return Hook("append");
    }

    KroResult removeVideoRender(IDaxVideoDeliverer* pRender) override {
        if (onRemove) {
            onRemove();
        }
        path.erase(pRender);
        return Hook("remove");
    }

    // Leaves path alone and notes the kind as its number, so a test can tell this route from the
    // plain "append" of a deliverer.
    KroResult appendExternalRender(IDaxVideoDeliverer*, KroRenderKind eKind) override {
        return Hook("append " + std::to_string(eKind));
    }

    KroResult removeExternalRender(IDaxVideoDeliverer*, KroRenderKind eKind) override {
        return Hook("remove " + std::to_string(eKind));
    }

    // An interval for a deliverer outside path fails without a note in hooks, which catches a
    // track that sets it on a renderer not attached.
    KroResult ConfigVideoRenderMinInterval(IDaxVideoDeliverer* pRender, uint32_t uInterval) override {
        return path.contains(pRender) ? Hook("interval " + std::to_string(uInterval)) : KRO_E_FAIL;
    }

    KroResult OnRenderNotify(uint32_t, uint32_t, uint32_t uWidth, uint32_t uHeight, IKroExternalRenderer*) override {
        return Hook(std::to_string(uWidth) + "x" + std::to_string(uHeight));
    }

    KroResult CreateVideoRenderer(void* pWindow, tolan::IDaxVideoRenderer** ppRender) override {
        return bCreatesNothing ? KRO_S_OK : CKroVideoTrackBase::CreateVideoRenderer(pWindow, ppRender);
    }
};

// A test must set onRequest before a picture is delivered, since calling an empty std::function
// throws.
struct RenderObserver : IKroVideoRenderObserver {
    KroResult OnRequestDC(IKroVideoTrack* pTrack, uint32_t uLabel) override {
        onRequest(*pTrack, uLabel);
        return KRO_S_OK;
    }

    std::function<void(IKroVideoTrack&, uint32_t)> onRequest;
};

// Makes distinct fake handles: Window(2) is 0x2000. Number 0 would give null, which the track
// refuses.
void* Window(uintptr_t uNumber) {
    return reinterpret_cast<void*>(uNumber * 0x1000);
}

// Reads one field of every live renderer through a member pointer. The tests rely on the order of
// creation: the renderer added first comes first.
template <typename T>
std::vector<T> OfRenderers(T daxControl::RendererState::*pField) {
    std::vector<T> values;
    for (const auto& renderer : daxControl::Renderers()) {
        values.push_back(renderer.*pField);
    }
    return values;
}

RefPtr<tolan::IDaxVideoSample> MakePicture() {
    RefPtr<tolan::IDaxVideoSampleAllocator> pAllocator;
    tolan::CreateVideoSampleAllocator2(64, pAllocator.Receive(), 0, 0);
    const tolan::VideoFormat format{KroI420, 16, 16};
    RefPtr<tolan::IDaxVideoSample> pPicture;
    pAllocator->GetSample(&format, pPicture.Receive(), true);
    return pPicture;
}

class VideoTrack : public testing::Test {
protected:
    // The track has to go first, since it may still hold renderers that a test did not remove. A
    // test that has already reset it loses nothing by the second Reset.
    void TearDown() override {
        pTrack.Reset();
        EXPECT_THAT(daxControl::Renderers(), IsEmpty());
    }

    KroResult SetWindowless(uint8_t uValue) { return Set(pTrack, KroTrackOption_VideoWindowLessRender, uValue); }
    // Empties the list as it reads it, so the next call gives just what came in between.
    std::vector<std::string> TakeHooks() { return std::exchange(pTrack->hooks, {}); }

    CYqProbe probe;
    FakeRTPChannel channel;
    TestRenderer renderer;
    RenderObserver observer;
    // Declared last, so it is built after the probe, channel, renderer and observer and destroyed
    // before them.
    RefPtr<TestVideoTrack> pTrack = MakeRef<TestVideoTrack>();
};

TEST_F(VideoTrack, KeepsOneRendererPerWindow) {
    EXPECT_OK(pTrack->AddRenderWindow(Window(1)));
    EXPECT_OK(pTrack->SetWindowRenderMinInterval(Window(1), 40));
    // All five calls run, from left to right, before the first comparison. The hook list checked
    // below has no entry for them, so a refused call stops before it reaches the derived class.
    for (const KroResult result :
         {pTrack->AddRenderWindow(Window(1)), pTrack->AddRenderWindow(nullptr), pTrack->RemoveRenderWindow(nullptr),
          pTrack->RemoveRenderWindow(Window(2)), pTrack->SetWindowRenderMinInterval(Window(2), 40)}) {
        EXPECT_EQ(result, KRO_E_INVALIDARG);
    }
    EXPECT_THAT(OfRenderers(&daxControl::RendererState::pWindow), ElementsAre(Window(1)));

    EXPECT_OK(pTrack->RemoveRenderWindow(Window(1)));
    EXPECT_THAT(TakeHooks(), ElementsAre("append", "interval 40", "remove"));
    EXPECT_THAT(daxControl::Renderers(), IsEmpty());
}

TEST_F(VideoTrack, AFailedAddStoresNothingAndAFailedRemoveStillLetsGo) {
    probe.Force("TolanDaxCreateVideoRenderer", KRO_E_NOTREADY, 1);
    // An error from creating the renderer comes out as KRO_E_FAIL, whatever it was, while an error
    // from a hook, as below, is passed on unchanged.
    EXPECT_EQ(pTrack->AddRenderWindow(Window(1)), KRO_E_FAIL);
    pTrack->bCreatesNothing = true;
    EXPECT_EQ(pTrack->AddRenderWindow(Window(1)), KRO_E_FAIL);
    pTrack->bCreatesNothing = false;

    pTrack->hookResult = KRO_E_NOTREADY;
    EXPECT_EQ(pTrack->AddRenderWindow(Window(1)), KRO_E_NOTREADY);
    EXPECT_EQ(pTrack->AddExternalRenderer(&renderer, nullptr), KRO_E_NOTREADY);
    EXPECT_EQ(SetWindowless(1), KRO_E_NOTREADY);
    // The option reads true although the switch failed and no renderer stayed. Setting 1 again
    // below still succeeds, so what blocks a second switch is an existing renderer and not this
    // value.
    EXPECT_TRUE(Get<bool>(pTrack, KroTrackOption_VideoWindowLessRender));
    EXPECT_THAT(daxControl::Renderers(), IsEmpty());

    pTrack->hookResult = KRO_S_OK;
    EXPECT_OK(pTrack->AddRenderWindow(Window(1)));
    EXPECT_OK(pTrack->AddExternalRenderer(&renderer, nullptr));
    EXPECT_OK(SetWindowless(1));

    pTrack->hookResult = KRO_E_NOTREADY;
    // In the first round each removal reports the hook's failure but drops its entry all the same;
    // the second round then finds nothing to remove and gives KRO_E_INVALIDARG.
    for (const KroResult expected : {KRO_E_NOTREADY, KRO_E_INVALIDARG}) {
        EXPECT_EQ(pTrack->RemoveRenderWindow(Window(1)), expected);
        EXPECT_EQ(pTrack->RemoveExternalRenderer(&renderer), expected);
        EXPECT_EQ(SetWindowless(0), expected);
    }
    EXPECT_THAT(daxControl::Renderers(), IsEmpty());
}

TEST_F(VideoTrack, RoutesAHostsRendererByItsKind) {
    pTrack->SetRTPChannel(&channel);
    // The numbers 8 and 10 are the values of the two kinds, as the hooks print them. An empty list
    // means that the renderer goes to the RTP channel and no hook runs.
    const std::pair<KroRenderKind, std::vector<std::string>> cases[] = {
        {KroRenderKind_Default, {"append", "remove"}},
        {KroRenderKind_ProcessedVideo, {"append 8", "remove 8"}},
        {KroRenderKind_EncodedVideo, {"append 10", "remove 10"}},
        {KroRenderKind_RtpData, {}},
        {KroRenderKind_RtpPackets, {}},
    };
    for (const auto& [eKind, hooks] : cases) {
        renderer.eKind = eKind;
        EXPECT_OK(pTrack->AddExternalRenderer(&renderer, nullptr));
        // Checks that the routes exclude each other: the channel holds a renderer exactly when no
        // hook is expected.
        EXPECT_EQ(channel.hook.pRenderer != nullptr, hooks.empty()) << eKind;
        EXPECT_OK(pTrack->RemoveExternalRenderer(&renderer));
        EXPECT_EQ(channel.hook.pRenderer, nullptr);
        EXPECT_EQ(TakeHooks(), hooks);
    }
    EXPECT_EQ(pTrack->AddExternalRenderer(nullptr, nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(pTrack->RemoveExternalRenderer(nullptr), KRO_E_INVALIDARG);
}

// With no channel set, the RTP renderer is put on the ordinary video path. Its removal must
// therefore go by where it was put, and not by its kind and the channel present by then.
TEST_F(VideoTrack, AnRtpRendererAddedBeforeTheChannelLeavesTheVideoPathAgain) {
    renderer.eKind = KroRenderKind_RtpData;
    EXPECT_OK(pTrack->AddExternalRenderer(&renderer, nullptr));
    EXPECT_EQ(pTrack->path.size(), 1u);
    pTrack->SetRTPChannel(&channel);
    EXPECT_OK(pTrack->RemoveExternalRenderer(&renderer));
    EXPECT_THAT(pTrack->path, IsEmpty());
}

TEST_F(VideoTrack, RemovingAListedRtpRendererUnhooksItButNoOther) {
    TestRenderer other(KroRenderKind_RtpData);
    renderer.eKind = KroRenderKind_RtpData;
    EXPECT_OK(pTrack->AddExternalRenderer(&renderer, nullptr));
    EXPECT_OK(pTrack->AddExternalRenderer(&other, nullptr));
    pTrack->SetRTPChannel(&channel);
    // A second add of a listed renderer would normally be refused. Here it succeeds because a
    // channel now exists, so the renderer is both in path and hooked to the channel.
    EXPECT_OK(pTrack->AddExternalRenderer(&renderer, nullptr));

    EXPECT_OK(pTrack->RemoveExternalRenderer(&other));
    // Both renderers are of the same kind, so the track has to compare pointers before it unhooks:
    // removing the other one must leave this hook in place.
    EXPECT_EQ(channel.hook.pRenderer, &renderer);
    EXPECT_OK(pTrack->RemoveExternalRenderer(&renderer));
    EXPECT_EQ(channel.hook.pRenderer, nullptr);
    EXPECT_THAT(pTrack->path, IsEmpty());
}

// The hook starts a thread that calls back into the track, and waits for it to return. If the
// track held the lock that SetRenderWindowInfo needs while it calls the hook, the wait would run
// out and the test would fail.
TEST_F(VideoTrack, ARendererMayCallTheTrackWhileItsRemovalWaitsForIt) {
    std::vector<std::jthread> deliveries;
    std::atomic<size_t> uReturned{0};
    pTrack->onRemove = [&] {
        deliveries.emplace_back([&] {
            const KroRenderWindowInfo info;
            pTrack->SetRenderWindowInfo(&renderer, &info);
            ++uReturned;
        });
        EXPECT_TRUE(WaitFor([&] { return uReturned == deliveries.size(); }));
    };
    EXPECT_OK(pTrack->AddExternalRenderer(&renderer, nullptr));
    pTrack->removeAllRenders();
    EXPECT_OK(pTrack->RemoveExternalRenderer(&renderer));
    // One delivery comes from removeAllRenders, which detaches the renderer but keeps it listed,
    // and one from the removal that follows.
    EXPECT_EQ(deliveries.size(), 2u);
    // Joins the threads now. The counter is declared after the vector and so is destroyed before
    // it, and a thread still running would then use a dead counter.
    deliveries.clear();
}

TEST_F(VideoTrack, ARendererWithItsOwnDelivererMayGoWhileThatIsAttached) {
    struct Owner : TestRenderer, IKroGetVideoDeliverer {
        IDaxVideoDeliverer* GetVideoDeliverer() override {
            // The track has to take over this reference: Owner does not release it, and TearDown
            // expects no renderer to be left.
            tolan::TolanDaxCreateVideoRenderer(Window(1), &pOwn);
            return pOwn;
        }
        tolan::IDaxVideoRenderer* pOwn = nullptr;
    };
    auto pOwner = std::make_unique<Owner>();
    EXPECT_OK(pTrack->AddExternalRenderer(pOwner.get(), nullptr));
    EXPECT_THAT(pTrack->path, ElementsAre(pOwner->pOwn));

    // From here on the track may use just the deliverer that it got at the add. Asking the host's
    // renderer for it again would touch a destroyed object.
    pOwner.reset();
    pTrack->removeAllRenders();
    EXPECT_THAT(pTrack->path, IsEmpty());
}

TEST_F(VideoTrack, TellsTheTrackOnlyOfANewWindowSize) {
    const auto setInfo = [&](KroRenderWindowInfo info) { return pTrack->SetRenderWindowInfo(&renderer, &info); };
    EXPECT_EQ(setInfo({640, 360, 1}), KRO_E_INVALIDARG);
    EXPECT_EQ(pTrack->SetExternalRenderMinInterval(&renderer, 20), KRO_E_INVALIDARG);
    EXPECT_OK(pTrack->AddExternalRenderer(&renderer, nullptr));
    EXPECT_EQ(pTrack->AddExternalRenderer(&renderer, nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(pTrack->SetRenderWindowInfo(&renderer, nullptr), KRO_E_INVALIDARG);

    EXPECT_OK(pTrack->SetExternalRenderMinInterval(&renderer, 20));
    EXPECT_OK(setInfo({640, 360, 1}));
    // Changes the scale alone. The track stores it, as the next check shows, but the hook runs for
    // a changed width or height, so "640x360" is noted once.
    EXPECT_OK(setInfo({640, 360, 2}));
    EXPECT_EQ(pTrack->FirstRenderWindowInfo().scale, 2.0f);
    pTrack->releaseAllRenders();
    // After the release the entry is still listed, so the call succeeds, but "320x180" does not
    // reach the hook.
    EXPECT_OK(setInfo({320, 180, 1}));
    EXPECT_THAT(TakeHooks(), ElementsAre("append", "interval 20", "640x360"));

    // A released entry may be added again without being removed first, unlike the duplicate above,
    // and it starts with blank window info.
    EXPECT_OK(pTrack->AddExternalRenderer(&renderer, nullptr));
    EXPECT_EQ(pTrack->FirstRenderWindowInfo().width, 0u);
}

TEST_F(VideoTrack, WalksAllRendersForStartStopAndUninit) {
    renderer.eKind = KroRenderKind_EncodedVideo;
    pTrack->AddExternalRenderer(&renderer, nullptr);
    pTrack->AddRenderWindow(Window(1));
    SetWindowless(1);
    TakeHooks();

    pTrack->removeAllRenders();
    EXPECT_THAT(pTrack->path, IsEmpty());
    pTrack->stopAllRenders();
    EXPECT_THAT(OfRenderers(&daxControl::RendererState::uClears), ElementsAre(1, 1));
    // Both renderers are cleared, but just the one with a window is redrawn; the windowless one
    // comes second because it was created second.
    EXPECT_THAT(OfRenderers(&daxControl::RendererState::uReDraws), ElementsAre(1, 0));
    pTrack->appendAllRenders();
    pTrack->releaseAllRenders();
    pTrack->appendAllRenders();
    // The window and windowless renderers come before the external one, although that was added
    // first. There is one round of appends for two calls, since after the release nothing is left
    // to attach.
    EXPECT_THAT(TakeHooks(), ElementsAre("remove", "remove", "remove 10", "append", "append", "append 10"));
    EXPECT_THAT(daxControl::Renderers(), IsEmpty());
}

TEST_F(VideoTrack, TheScalingModeReachesPresentAndLaterRenders) {
    const auto modes = [] { return OfRenderers(&daxControl::RendererState::eMode); };
    EXPECT_EQ(Get<uint32_t>(pTrack, KroTrackOption_RenderScalingMode), 1u);
    EXPECT_OK(Set(pTrack, KroTrackOption_RenderScalingMode, KroRenderScalingMode_CropFill));
    pTrack->AddRenderWindow(Window(1));
    SetWindowless(1);
    EXPECT_THAT(modes(), ElementsAre(2, 2));

    EXPECT_OK(Set(pTrack, KroTrackOption_RenderScalingMode, KroRenderScalingMode_User));
    EXPECT_EQ(Set(pTrack, KroTrackOption_RenderScalingMode, 5), KRO_E_INVALIDARG);
    EXPECT_EQ(Get<uint32_t>(pTrack, KroTrackOption_RenderScalingMode), 4u);

    probe.Force("Renderer::SetAspectRatioMode", KRO_E_NOTREADY, 1);
    EXPECT_EQ(Set(pTrack, KroTrackOption_RenderScalingMode, KroRenderScalingMode_Stretch), KRO_E_NOTREADY);
    EXPECT_EQ(Get<uint32_t>(pTrack, KroTrackOption_RenderScalingMode), 0u);
    // One failure is forced, yet both renderers keep mode 4: the walk ends at the first error. The
    // option was stored before the walk and already reads 0.
    EXPECT_THAT(modes(), ElementsAre(4, 4));
}

TEST_F(VideoTrack, TheAspectRatioFlagLivesInTheProcessingStage) {
    bool bFlag = true;
    // Without a processing stage the flag has nowhere to live, so both setting and reading fail.
    EXPECT_EQ(Set(pTrack, KroTrackOption_AdaptiveAspectRatio, true), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(pTrack->GetOption(KroTrackOption_AdaptiveAspectRatio, &bFlag, 1), KRO_E_INVALIDPOINTER);

    ASSERT_OK(tolan::TolanDaxCreateVideoProcessing(10, 0, pTrack->m_pVideoProcessor.Lock()->Receive(), false));
    for (const bool bValue : {true, false}) {
        EXPECT_OK(Set(pTrack, KroTrackOption_AdaptiveAspectRatio, bValue));
        // The last argument is what the variable holds before the read. Starting from the opposite
        // value shows that the track really wrote it.
        EXPECT_EQ(Get<bool>(pTrack, KroTrackOption_AdaptiveAspectRatio, !bValue), bValue);
    }
    EXPECT_EQ(Set(pTrack, KroTrackOption_AdaptiveAspectRatio, 1), KRO_E_INVALIDARG);

    EXPECT_OK(Set(pTrack, KroTrackOption_DataTerminatedAtRTP, true));
    // The result is the 77 put in beforehand: the read succeeds but writes nothing.
    EXPECT_EQ(Get<uint32_t>(pTrack, KroTrackOption_Cid, 77), 77u);
    EXPECT_EQ(pTrack->GetOption(KroTrackOption_SendingData, &bFlag, 1), KRO_E_INVALIDARG);
}

TEST_F(VideoTrack, WindowEventsReachTheWindowThatTheyName) {
    pTrack->AddRenderWindow(Window(1));
    pTrack->AddRenderWindow(Window(2));

    // The window handle itself is passed as the data pointer, with 8 as its size. A size of 4 is
    // refused further down.
    EXPECT_OK(pTrack->SendEvent(KroTrackEvent_RenderingReDrawRequest, Window(2), 8));
    EXPECT_THAT(OfRenderers(&daxControl::RendererState::uReDraws), ElementsAre(0, 1));
    EXPECT_OK(pTrack->SendEvent(KroTrackEvent_RenderingPositionChanged, Window(1), 8));
    EXPECT_EQ(probe.Count("Renderer::OnWindowPositionChange"), 1u);
    // Types 1 and 3 are kept, others become 0. The order matters: 2 follows 3 and 9 follows 1, so
    // a 0 must have been set and cannot be left over.
    for (const auto& [eGiven, eSet] : {std::pair{3u, 3u}, {2u, 0u}, {1u, 1u}, {9u, 0u}}) {
        KroRenderingTypeParam param{Window(2), eGiven};
        EXPECT_OK(pTrack->SendEvent(KroTrackEvent_RenderingType, &param, sizeof(param)));
        EXPECT_THAT(OfRenderers(&daxControl::RendererState::eType), ElementsAre(0, eSet));
    }

    // Two windows take two of the three failures in the first event. The second event meets the
    // last one at the first window and succeeds at the other, and then reports success.
    probe.Force("Renderer::OnDisplayChange", KRO_E_NOTREADY, 3);
    EXPECT_EQ(pTrack->SendEvent(KroTrackEvent_RenderingDisplayChanged, nullptr, 0), KRO_E_NOTREADY);
    EXPECT_OK(pTrack->SendEvent(KroTrackEvent_RenderingDisplayChanged, nullptr, 0));

    const TraceRecorder trace;
    EXPECT_EQ(pTrack->SendEvent(KroTrackEvent_RenderingPositionChanged, Window(3), 8), KRO_E_INVALIDARG);
    EXPECT_EQ(pTrack->SendEvent(KroTrackEvent_RenderingReDrawRequest, Window(1), 4), KRO_E_INVALIDARG);
    EXPECT_EQ(pTrack->SendEvent(KroTrackEvent_ForceKeyFrame, nullptr, 0), KRO_E_INVALIDARG);
    EXPECT_TRUE(trace.Has("CKroVideoTrack::SendEvent(KroTrackEvent_RenderingPositionChanged) fail. Not exist render"));
    EXPECT_TRUE(trace.Has("CKroVideoTrack::SendEvent fail. Unsupport event type, eEvent = 4"));
}

TEST_F(VideoTrack, AWindowlessPictureIsDrawnIntoTheObserversContext) {
    KroRenderWithDCParam param{daxControl::CreateSurface(32, 32), 1, 2, 17, 18, 1};
    // There is no windowless renderer yet, so there is nothing to draw with.
    EXPECT_EQ(pTrack->SendEvent(KroTrackEvent_RenderWithDC, &param, sizeof(param)), KRO_E_FAIL);
    EXPECT_EQ(SetWindowless(2), KRO_E_INVALIDARG);
    probe.Force("TolanDaxCreateWindowLessVideoRenderer", KRO_E_NOTREADY, 1);
    EXPECT_EQ(SetWindowless(1), KRO_E_NOTREADY);
    EXPECT_OK(SetWindowless(1));
    EXPECT_EQ(SetWindowless(1), KRO_E_INVALIDARG);

    // The full path of a picture: the delivery makes the track call the observer with its label,
    // and the observer answers, still inside that call, with the event that draws into its
    // context.
    observer.onRequest = [&](IKroVideoTrack& track, uint32_t uLabel) {
        EXPECT_EQ(uLabel, 6u);
        EXPECT_OK(track.SendEvent(KroTrackEvent_RenderWithDC, &param, sizeof(param)));
    };
    pTrack->SetTrackLabel(6);
    EXPECT_OK(pTrack->AddObserver(&observer));
    // Keeps its own reference, so the renderer can still be given a picture after the track has
    // dropped it.
    const auto pRender = pTrack->WindowlessRender();
    pRender->DeliverImage(MakePicture().Get());
    EXPECT_THAT(probe.Calls({"Renderer::RenderToDC"}), ElementsAre("Renderer::RenderToDC(1, 2, 17, 18, 1)"));

    // The engine may deliver to a render that the track has let go.
    EXPECT_OK(SetWindowless(0));
    pRender->DeliverImage(MakePicture().Get());
    EXPECT_EQ(daxControl::SnapshotSurface(param.hDC).uPicturesDrawn, 1u);
    daxControl::DestroySurface(param.hDC);

    pTrack->RemoveObserverGroup<IKroVideoRenderObserver>();
    EXPECT_EQ(pTrack->RequestDC(), KRO_E_FAIL);
}

// The observer stays in its callback until drawing fails, which happens once the renderer has been
// taken away. Switching off must therefore remove the renderer first, then wait for the callback,
// without holding a lock that SendEvent needs.
TEST_F(VideoTrack, SwitchingWindowlessOffWaitsForAnObserverWithoutBlockingIt) {
    SetWindowless(1);
    pTrack->AddObserver(&observer);
    std::atomic<bool> bInside{false};
    std::atomic<bool> bLeft{false};
    observer.onRequest = [&](IKroVideoTrack& track, uint32_t) {
        bInside = true;
        KroRenderWithDCParam param{};
        EXPECT_TRUE(WaitFor([&] { return track.SendEvent(KroTrackEvent_RenderWithDC, &param, 32) == KRO_E_FAIL; }));
        bLeft = true;
    };
    // Declared after the two flags, so the thread is joined before they are destroyed.
    const std::jthread engine([pRender = pTrack->WindowlessRender()] { pRender->DeliverImage(MakePicture().Get()); });
    // The switch must come while the callback is running; earlier, there would be nothing to wait
    // for.
    ASSERT_TRUE(WaitFor([&] { return bInside.load(); }));
    EXPECT_OK(SetWindowless(0));
    // True just when SetWindowless returned after the callback had ended.
    EXPECT_TRUE(bLeft);
}

TEST_F(VideoTrack, NoObserverIsCalledOnceDestructionHasBegun) {
    SetWindowless(1);
    pTrack->AddObserver(&observer);
    observer.onRequest = [](IKroVideoTrack&, uint32_t) { ADD_FAILURE() << "The track is half destroyed."; };
    // Runs in the destructor body of the derived class, while its members and bases still exist. A
    // delivery at that moment must already find the way to the observer closed.
    pTrack->onDestroy = [pRender = pTrack->WindowlessRender()] { pRender->DeliverImage(MakePicture().Get()); };
    pTrack.Reset();
}

}  // namespace
}  // namespace kro::test
