// Everything that an engine makes besides sessions and tracks.
#include <fstream>

#include "Party.h"
#include "backends/share/VirtualDesktop.h"
#include "support/ShareModule.h"

namespace kro::test {
namespace {

using Engine = IKroMediaEngineInternal;

RefPtr<IKroMediaDevice> AnyMicrophone(Party& party) {
    return party.AnyDevice(KroMediaType_MainAudio, KroDeviceInOutType_Capture);
}

RefPtr<IKroMediaDevice> AnySpeaker(Party& party) {
    return party.AnyDevice(KroMediaType_MainAudio, KroDeviceInOutType_Playback);
}

void AddNotifiers(Party& party) {
    const auto addNotifier = [&](KroMediaType eType, KroDeviceInOutType eDirection) {
        party
            .Add<IKroMediaDeviceNotifier>(
                "device notifier",
                [=](Engine& engine, auto pp) { engine.CreateMediaDevicesNotifier(eType, eDirection, pp); })
            .IsObserved<IKroMediaDeviceObserver>();
    };
    addNotifier(KroMediaType_MainAudio, KroDeviceInOutType_Capture);
    addNotifier(KroMediaType_MainAudio, KroDeviceInOutType_Playback);
    addNotifier(KroMediaType_MainVideo, KroDeviceInOutType_Capture);
    party.Add<IKroAudioEngineStatusNotifier>("status notifier", &Engine::CreateAudioEngineStatusNotifier)
        .IsObserved<IKroAudioEngineStatusObserver>();
}

void AddVolume(Party& party) {
    auto& s = party.Add<IKroAudioVolumeNotifier>("volume", [](Engine& engine, auto pp) {
        RefPtr<IKroAudioVolumeController> pController;
        engine.CreateAudioVolumeController(pController.Receive(), Below(KroDeviceInOutType_NoDevice + 1));
        *pp = Query<IKroAudioVolumeNotifier>(pController).Detach();
    });
    s.IsObserved<IKroAudioVolumeObserver>();
    s.DoesFreely("volume and mute", 6, [](IKroAudioVolumeNotifier& notifier) {
        auto& volume = dynamic_cast<IKroAudioVolumeController&>(notifier);
        const uint32_t uLevel = Below(KroAudioVolume_Max);  // Apart: compilers order arguments as they like.
        volume.SetVolume(uLevel, Below(3));
        volume.GetVolume(Below(3));
        volume.IsMute(Below(3)) ? volume.UnMute(Below(3)) : volume.Mute(Below(3));
    });
}

void AddDeviceControl(Party& party) {
    auto& choice = party.Add<IKroAudioDeviceController>("device controller", &Engine::CreateAudioDeviceController);
    choice.DoesFreely("SetCaptureDevice", 1,
                      [&](auto& controller) { controller.SetCaptureDevice(AnyMicrophone(party).Get()); });
    choice.DoesFreely("SetPlayDevice", 1, [&](auto& controller) { controller.SetPlayDevice(AnySpeaker(party).Get()); });
    choice.DoesFreely("get devices", 1, [](IKroAudioDeviceController& controller) {
        RefPtr<IKroMediaDevice> pDevice;
        controller.GetCaptureDevice(pDevice.Receive());
        controller.GetPlayDevice(pDevice.Receive());
    });

    auto& manager = party.Add<IKroAudioDeviceManager>("device manager", &Engine::CreateAudioDeviceManager);
    manager.Does("Open", 1, [&] {
        const RefPtr<IKroMediaDevice> pDevice = OneIn(2) ? AnyMicrophone(party) : AnySpeaker(party);
        const auto pTap = std::make_shared<Tap>();
        manager->Open(pDevice.Get(), &kHostAudioFormat, pTap.get());
        manager.Host(pTap, [&, pDevice, p = pTap.get()] { return manager->Close(pDevice.Get(), p); });
    });
}

void AddRecorder(Party& party) {
    auto& s = party.Add<IKroAudioRecord>("recorder", &Engine::CreateAudioRecord);
    s.Does("Open", 2, [&] {
        const auto pSink = std::make_shared<Listener>();
        pSink->onCall = [&] {
            s.Borrow([](auto& recorder) { dynamic_cast<IKroAudioRecordInternal&>(recorder).GetVoiceLevel(); });
        };
        s->Open(AnyMicrophone(party).Get(), pSink.get());
        s.Host(pSink, [&s, p = pSink.get()] { return s->Close(p); });
    });
    s.DoesFreely("StartRecord", 3, [](auto& recorder) { recorder.StartRecord(); });
    s.DoesFreely("StopRecord", 1, [](auto& recorder) { recorder.StopRecord(); });
}

void AddRingTone(Party& party) {
    auto& s = party.Add<IKroRingTone>(
        "ring tone", [](Engine& engine, auto pp) { engine.CreateRingTone(pp, KroRingToneType_Local); });
    s.DoesFreely("Open", 3, [&](auto& tones) { tones.Open(AnySpeaker(party).Get()); });
    s.DoesFreely("Close", 1, [](auto& tones) { tones.Close(); });
    s.DoesFreely("StartDTMF", 2, [](auto& tones) { tones.StartDTMF(static_cast<int32_t>(Below(16)), 10, 50); });
    s.DoesFreely("StopRingTone", 1, [](auto& tones) { tones.StopRingTone(); });
    s.Does("StartRingTone", 3, [&] {
        const std::array<uint8_t, 480> clip{1, 2, 3};
        const auto pSink = std::make_shared<Listener>();
        pSink->onCall = [&] { s.Borrow([](auto& tones) { tones.StopRingTone(); }); };
        s->StartRingTone(clip.data(), &kHostAudioFormat, clip.size(), 1);
        s->SetPlayStatusSink(pSink.get());
        s.Host(pSink, [&] { return s->SetPlayStatusSink(nullptr); });
    });
}

void AddSyncBox(Party& party) {
    auto& s = party.Add<IKroMediaSyncBox>("sync box", &Engine::CreateMediaSyncBox);
    s.DoesFreely("members", 1, [&](IKroMediaSyncBox& box) {
        (OneIn(4) ? party.withSender : party.withReceiver)[Below(kFlowCount)](
            [&](auto& track) { OneIn(3) ? box.RemoveTrack(&track) : box.AddTrack(&track); });
        KroMediaSyncStatistics statistics{};
        box.GetStatistics(&statistics);
    });
    s.Does("ResetStatistics", 1, [&] { s->ResetStatistics(); });
}

void AddEffect(Party& party) {
    auto& s = party.Add<IKroVideoEffect>("effect", [](Engine&, auto pp) {
        KroCreateVideoEffect(AnyOf({KroVideoEffect_Portrait, KroVideoEffect_Fenra, KroVideoEffect_Gesture}), pp);
    });
    party.pEffect = &s;
    s.IsObserved<IKroVideoEffectObserver>();
    s.DoesFreely("parameters", 4, [](IKroVideoEffect& effect) {
        PortraitParams params{};
        uint32_t uSize = sizeof(params);
        effect.SetEffectParam(KroVideoEffect_Portrait, &params, &uSize);
        effect.GetEffectParam(KroVideoEffect_Portrait, &params, &uSize);
    });
}

void AddScreenTools(Party& party) {
    auto& list = party.Add<IKroScreenSourceEnumerator>("screen sources", [](Engine& engine, auto pp) {
        engine.CreateScreenSourceEnumerator(pp, KroScreenSourceType_Application, false);
    });
    list.IsObserved<IKroScreenSourceEnumeratorEventObserver>();
    list.Does("Refresh", 2, [&] { list->Refresh(); });

    static struct : IKroAsScreenCaptureEngineDeliverer {
        KroResult DeliverImage(tolan::IDaxVideoSample*) override { return KRO_S_OK; }
    } s_deliverer;
    auto& s = party.Add<IKroScreenCaptureEngine>(
        "screen capturer", [](Engine&, auto pp) { *pp = KroCreateScreenCaptureEngine(&s_deliverer); });
    s.IsObserved<IKroScreenCaptureEngineEventObserver>();
    s.DoesFreely("choose", 3, [](IKroScreenCaptureEngine& capturer) {
        OneIn(2) ? capturer.SelectSharedDisplay(share_module::kSideDisplay)
                 : capturer.AddSharedWindow(WindowHandle(share_module::kChatWindow));
    });
    s.DoesFreely("Start", 3, [](auto& capturer) { capturer.Start(); });
    s.DoesFreely("Stop", 1, [](auto& capturer) { capturer.Stop(); });
    s.DoesFreely("Pause, Resume", 1, [](auto& capturer) { OneIn(3) ? capturer.Pause() : capturer.Resume(); });
    s.DoesFreely("settings", 2, [](IKroScreenCaptureEngine& capturer) {
        KroScreenCaptureStatistics statistics{};
        capturer.SetCaptureFps(AnyOf({5, 15}));
        capturer.RefreshCapture();
        capturer.GetCaptureStatistics(&statistics);
    });
}

void AddFileCapturer(Party& party) {
    const std::string path = party.folder + "/in.i420";
    std::ofstream(path) << std::string(16 * 16 * 3, 'x');
    auto& s = party.Add<IKroMediaFileCapturer>("file capturer", &Engine::CreateMediaFileCapturer);
    s.IsObserved<IKroMediaFileCapturerObserver>(
        [&](Listener& listener) { listener.onCall = [&] { s.Borrow([](auto& capturer) { capturer.Stop(); }); }; });
    s.BeginsWith("configure", 1, [&s, path] {
        KroVideoRawFormat format{KroI420, 16, 16, 30, 0, 0};
        uint8_t uLoop = OneIn(2);
        s->SetCaptureFile(path.data(), static_cast<int32_t>(path.size()));
        s->SetConfig(KroMediaFileConfig_VideoRawFormat, &format, sizeof(format));
        s->SetConfig(KroMediaFileConfig_GoLoop, &uLoop, sizeof(uLoop));
    });
    s.Does("SetExternalInputter", 3, [&] {
        party.inputters[HostVideo].Call(
            [&](auto& inputter) { s->SetExternalInputter(KroMediaType_MainVideo, &inputter); });
    });
    s.Does("Start", 3, [&] { s->Start(); });
    s.Does("Pause, Resume", 1, [&] { OneIn(3) ? s->Pause() : s->Resume(); });
    s.EndsWith("Stop", 1, [&] { s->Stop(); });
}

void AddFileRenderer(Party& party) {
    auto& s = party.Add<IKroMediaFileRenderer>("file renderer", &Engine::CreateMediaFileRenderer);
    party.pFileRenderer = &s;
    s.BeginsWith("configure", 1, [&] {
        const std::string path = party.folder + AnyOf({"/out.raw", "/out.wav"});
        KroAudioRawFormat format = kHostAudioFormat;
        bool bSave = OneIn(4);
        s->SetConfig(KroMediaFileConfig_AudioRawFormat, &format, sizeof(format));
        s->SetConfig(KroMediaFileConfig_SaveToFile, &bSave, sizeof(bSave));
        s->SetTargetFile(path.data(), static_cast<int32_t>(path.size()));
    });
}

}  // namespace

void AddDevices(Party& party) {
    for (const auto add : {AddNotifiers, AddVolume, AddDeviceControl, AddRecorder, AddRingTone}) {
        add(party);
    }
}

void AddAccessories(Party& party) {
    for (const auto add : {AddSyncBox, AddEffect, AddScreenTools, AddFileCapturer, AddFileRenderer}) {
        add(party);
    }
}

}  // namespace kro::test
