#include "Tracks.h"
#include "backends/share/VirtualDesktop.h"
#include "backends/video/DaxControl.h"
#include "platform/util/KroObject.h"
#include "support/ShareModule.h"

namespace kro::test {
namespace {

using Engine = IKroMediaEngineInternal;

template <typename Track>
void Send(Track& track, KroTrackEvent eEvent, auto value) {
    track.SendEvent(eEvent, &value, sizeof(value));
}

/// A camera as something to share.
class CameraSource final : public CKroObject<Offers<>, IKroScreenSource> {
public:
    explicit CameraSource(std::string name) : m_name(std::move(name)) {}

    KroResult GetSourceType(eKroScreenSourceType* pType) override {
        *pType = KroScreenSourceType_Camera;
        return KRO_S_OK;
    }
    KroResult GetSourceId(char* pBuffer, uint32_t* pLength) override {
        *pLength = static_cast<uint32_t>(m_name.copy(pBuffer, *pLength - 1));
        pBuffer[*pLength] = '\0';
        return KRO_S_OK;
    }
    KroResult GetSourceName(char*, int32_t*) override { return KRO_E_NOTIMPL; }
    KroResult GetSourceData(void*, uint32_t*) override { return KRO_E_NOTIMPL; }
    KroResult GetSourceRect(KroScreenRect*) override { return KRO_E_NOTIMPL; }
    KroResult GetSourceFlag(bool*) override { return KRO_E_NOTIMPL; }
    uint64_t GetSourceHandle() override { return 0; }

private:
    const std::string m_name;
};

void ReadStatistics(IKroVideoTrack& track) {
    KroVideoStatistics statistics{};
    KroVideoCommonMetrics metrics{};
    track.GetStatistics(&statistics, OneIn(2));
    track.GetOption(KroTrackOption_MetricCommon, &metrics, sizeof(metrics));
}

template <typename Track>
void IsVideoTrack(Party& party, SubjectOf<Track>& s) {
    Renders(party, s);
    s.Does("AddRenderWindow", 2, [&] {
        if (s->AddRenderWindow(party.pWindow) == KRO_S_OK) {
            s.Host(nullptr, [&] { return s->RemoveRenderWindow(party.pWindow); });
        }
    });
    s.Does("add a window renderer", 1, [&] {
        RefPtr<IKroVideoRender> pRender;
        KroCreateVideoRender(party.pWindow, pRender.Receive());
        s->AddExternalRenderer(pRender.Get(), nullptr);
        pRender->ReDraw();
        s.Host(Shared(pRender), [&s, p = pRender.Get()] { return s->RemoveExternalRenderer(p); });
    });
    s.Does("window events", 1, [&] {
        s->SetWindowRenderMinInterval(party.pWindow, Below(50));
        s->SendEvent(KroTrackEvent_RenderingDisplayChanged, nullptr, 0);
        s->SendEvent(KroTrackEvent_RenderingReDrawRequest, party.pWindow, sizeof(party.pWindow));
    });
    s.Does("VideoWindowLessRender", 2, [&] { SetValue(s, KroTrackOption_VideoWindowLessRender, OneIn(2)); });
    s.template IsObserved<IKroVideoRenderObserver>([&](Listener& listener) {
        listener.onCall = [&] {
            s.Borrow([&](Track& track) {
                Send(track, KroTrackEvent_RenderWithDC, KroRenderWithDCParam{party.pWindow, 0, 0, 16, 16, 0, {}});
            });
        };
    });
    s.Does("VideoQuality", 1, [&] {
        SetValue(s, KroTrackOption_VideoQuality, KroVideoQuality{KroVideoQualityType(Below(4)), 0, {}});
    });
    s.Does("statistics", 2, [&] { ReadStatistics(*s.Get()); });
    s.Does("SetCodec", 1, [&] { s->SetCodec(party.Codec(KroMediaType_MainVideo, AnyOf({0, 1})).Get()); });
}

template <typename Track>
void Encodes(Party& party, SubjectOf<Track>& s, Flow eFlow) {
    Carries(party, s, eFlow, KroTrackRole_Local);
    IsVideoTrack(party, s);
    s.template IsObserved<IKroLocalVideoTrackObserver>();
    s.Does("VideoEncodeConfiguraion", 1, [&] {
        SetValue(s, KroTrackOption_VideoEncodeConfiguraion,
                 KroVideoEncodeConfiguration{AnyOf({160, 320}), 180, AnyOf({1, 2}), 15});
    });
    s.Does("UpLinkStat", 1, [&] {
        Send(*s.Get(), KroTrackEvent_UpLinkStat, KroUpLinkStat{Below(100), 20, 5, 0, Below(4000000), 0});
    });
    s.Does("AddEffect", 2, [&] {
        party.pEffect->Borrow([&](IKroVideoEffect& effect) {
            if (s->AddEffect(&effect) == KRO_S_OK) {
                s.Host(Shared(RefPtr(&effect)), [&] { return s->RemoveEffect(&effect); });
            }
        });
    });
}

template <typename Track>
void HasCamera(Party& party, SubjectOf<Track>& s, const std::function<void(Listener&)>& prepare) {
    s.template IsObserved<IKroMediaCaptureObserver>(prepare);
    s.Does("SetCaptureDevice", 3,
           [&] { s->SetCaptureDevice(party.AnyDevice(KroMediaType_MainVideo, KroDeviceInOutType_Capture).Get()); });
    s.Does("GetCaptureDevice", 1, [&] {
        RefPtr<IKroMediaDevice> pDevice;
        s->GetCaptureDevice(pDevice.Receive());
    });
    s.Does("CaptureStartAsync", 1, [&] { SetValue(s, KroTrackOption_CaptureStartAsync, OneIn(2)); });
}

void AddCameraTracks(Party& party) {
    auto& s = party.Add<IKroLocalVideoTrack>("camera", &Engine::CreateLocalVideoTrack);
    Encodes(party, s, Camera);
    HasCamera(party, s, [&](Listener& listener) {
        listener.onCall = [&] {
            if (party.bCareless.load(std::memory_order_relaxed) && OneIn(8)) {
                s.Borrow([](auto& track) { OneIn(3) ? track.Start() : track.Stop(); });
            }
        };
    });
    s.Does("TakePhoto", 1, [&] { s->TakePhoto(); });
    Runs(s);

    auto& preview = party.Add<IKroVideoPreviewTrack>("preview", &Engine::CreateVideoPreviewTrack);
    TakesOptions(party, preview, Camera);
    IsVideoTrack(party, preview);
    HasCamera(party, preview, [](Listener&) {});
    Runs(preview);
}

void AddHostFedTrack(Party& party) {
    auto& s = party.Add<IKroLocalVideoExternalTrack>("host video", [](Engine& engine, auto pp) {
        engine.CreateLocalVideoExternalTrack(pp, AnyOf({Kro_SourceType_Unspecified, Kro_SourceType_ExternalCamera}));
    });
    Encodes(party, s, HostVideo);
    s.BeginsWith("GetExternalInputter", 1, LendInputter(party, s, HostVideo));
    s.Does("SetResolutionInfo", 1, [&] {
        const KroVideoResolutionInfo info{64, 36, 30, Kro_SourceType_FixedSize};
        OneIn(4) ? s->ApplyFourByThreeLayers() : s->SetResolutionInfo(&info);
    });
    Runs(s);
}

void AddScreenTrack(Party& party) {
    using namespace share_module;
    auto& s = party.Add<IKroLocalScreenShareTrack>("screen", &Engine::CreateLocalScreenShareTrack);
    Encodes(party, s, Screen);
    s.IsObserved<IKroScreenCaptureEngineEventObserver>();
    s.BeginsWith("SelectSharedDisplay", 3, [&] { SetValue(s, KroTrackOption_SelectSharedDisplay, kMainDisplay); });
    s.Does("screen source", 3, [&] {
        const auto pSource =
            party.AnyScreenSource(AnyOf({KroScreenSourceType_Desktop, KroScreenSourceType_Application}));
        OneIn(4) ? s->RemoveScreenSource(pSource.Get()) : s->AddScreenSource(pSource.Get());
    });
    s.Does("share a camera", 2,
           [&] { s->AddScreenSource(MakeRef<CameraSource>(daxControl::MakeCamera(Below(2)).uniqueName).Get()); });
    s.Does("windows", 2, [&] {
        SetValue(s,
                 AnyOf({KroTrackOption_AddSharedWindow, KroTrackOption_RemoveSharedWindow,
                        KroTrackOption_AddUnSharedWindow}),
                 WindowHandle(AnyOf({kDocumentWindow, kChatWindow})));
    });
    s.Does("SelectSharedPortion", 1, [&] {
        SetValue(s, KroTrackOption_SelectSharedPortion, KroScreenRect{8, 8, 64, 48});
    });
    s.Does("ConfigSourceInfo", 1, [&] {
        SetValue(s, KroTrackOption_ConfigSourceInfo, KroShareSourceInfo{320, 180, 15, 0});
    });
    s.Does("CapturePause", 1, [&] { SetValue(s, KroTrackOption_CapturePause, OneIn(3)); });
    s.Does("GetExternalInputter", 1, LendInputter(party, s, Screen));
    s.Does("SetShareOption", 2, [&] {
        const uint32_t uValue = Below(3);
        const auto eOption = OneIn(2) ? SHARE_CONFIG_SWITCH_LOCAL_TRACK_CAPTURER : eKroShareConfigOption(Below(32));
        SetValue(s, KroTrackOption_SetShareOption, KroShareTrackOptionData{eOption, &uValue, 1});
        SetValue(s, KroTrackOption_SetShareOption, KroShareTrackOptionData{eOption, &uValue, sizeof(uValue)});
    });
    s.Does("share statistics", 1, [&] {
        KroScreenShareStatistics statistics{};
        s->GetStatistics(&statistics);
    });
    Runs(s);
}

void AddReceiver(Party& party, Flow eFlow) {
    auto& s = eFlow == Screen ? party.Add<IKroRemoteVideoTrack>("remote screen", &Engine::CreateRemoteScreenShareTrack)
                              : party.Add<IKroRemoteVideoTrack>("remote video", &Engine::CreateRemoteVideoTrack);
    Carries(party, s, eFlow, KroTrackRole_Remote);
    IsVideoTrack(party, s);
    NotesArrival(party, s, eFlow, KroRenderKind_Default);
    s.IsObserved<IKroRemoteVideoTrackObserver>([&, eFlow](Listener& listener) {
        listener.onCall = [&s, pOwner = s.Get()] {
            s.Borrow([&](IKroRemoteVideoTrack& track) {
                if (&track == pOwner) {
                    ReadStatistics(track);
                }
            });
        };
        listener.onKeyFrameLost = [&party, eFlow](uint32_t uSsrc) {
            bool bMsync = false;
            party.WithSession(eFlow,
                              [&](auto& session) { session.IndicatePictureLoss(eFlow, uSsrc, 0, OneIn(2), &bMsync); });
        };
    });
    s.Does("ListenChannelEnable", 1, [&] { Send(*s.Get(), KroTrackEvent_ListenChannelEnable, !OneIn(4)); });
    Runs(s);
}

}  // namespace

void AddVideoTracks(Party& party) {
    AddCameraTracks(party);
    AddHostFedTrack(party);
    AddScreenTrack(party);
    for (const Flow eFlow : {Camera, HostVideo, Screen}) {
        AddReceiver(party, eFlow);
    }
}

}  // namespace kro::test
