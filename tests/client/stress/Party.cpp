#include "Party.h"

#include "Crew.h"
#include "support/VideoCall.h"

namespace kro::test {
namespace {

constexpr uint32_t kFeedMs = 20;
constexpr size_t kFeedBytes = 320;

void AskForStreams(IKroMediaSession& session) {
    RefPtr<IKroSimulcastRequester> pRequester;
    if (session.GetSimulcastRequester(pRequester.Receive()) != KRO_S_OK) {
        return;
    }
    KroSimulcastSubscribeRequest request{};
    request.params.basic.uVid = static_cast<uint8_t>(Below(4));
    OneIn(4) ? pRequester->UnsubscribeAll() : pRequester->Subscribe(&request);
    pRequester->SendRequest();
    const KroSimulcastAnnounceInfo announcement{};
    pRequester->Announce(&announcement, OneIn(2));
}

void AddSession(Party& party, KroSessionType eType) {
    auto& s = party.Add<IKroMediaSession>("session",
                                          [eType](auto& engine, auto pp) { engine.CreateMediaSession(eType, pp); });
    QueueTransport& transport = party.lines[eType].transport;
    party.lines[eType].pSession = &s;
    s.BeginsWith("SetTransport", 4, [&] { s->SetTransport(&transport); });
    s.EndsWith("SetTransport(null)", 1, [&] { s->SetTransport(nullptr); });
    s.IsObserved<IKroMediaMessageTransmitterObserver>([&party](Listener& listener) {
        listener.onKeyFrameWanted = [&party](uint32_t uLabel, KroKeyFrameRequest* pRequest) {
            party.withSender.at(uLabel)(
                [&](auto& track) { track.SendEvent(KroTrackEvent_ForceKeyFrame, pRequest, sizeof(*pRequest)); });
        };
    });
    s.Does("options", 6, [&] {
        TryOption(*s.Get(), KroSessionOption(Below(KroSessionOption_EnablePLI + 1)));
        TryOption(*s.Get(), KroSessionOption(KroSessionOption_EnableOrvaDREDRecommendation - Below(28)));
    });
    s.Does("EnableQOS", 2, [&] {
        SetValue(s, KroSessionOption_EnableQOS, KroSessionQosSwitch{{}, OneIn(2), OneIn(2), 0, 0});
    });
    s.Does("InitKroConfig", 1, [&, eType] { s->InitKroConfig(party.uCallId, eType); });
    s.Does("impair", 1, [&] { transport.Impair({AnyOf({0U, 0U, 5U}), AnyOf({0U, 10U}), Below(1000) + 1}); });
    s.DoesFreely("statistics", 3, [](IKroMediaSession& session) {
        KroSessionStatistics totals{};
        KroStreamStatistics streams[4]{};
        auto uCount = static_cast<uint32_t>(std::size(streams));
        session.GetStatistics(&totals);
        session.GetStreamStatistics(streams, &uCount, KroStreamDirection(Below(3)), false);
    });
    s.DoesFreely("CName", 1, [](IKroMediaSession& session) {
        char name[kKroCNameSize];
        session.SetLocalCName(AnyOf({"a", "another name"}));
        session.GetLocalCName(name);
    });
    s.IsObserved<IKroSimulcastRequestObserver>();
    s.IsObserved<IKroSimulcastResponseObserver>();
    s.DoesFreely("simulcast", 3, AskForStreams);
    s.DoesFreely("Failover", 1, [](auto& session) { session.Failover(); });
}

}  // namespace

void AddSessions(Party& party) {
    for (const KroSessionType eType : kSessionOfFlow) {
        if (!party.lines[eType].pSession) {
            AddSession(party, eType);
        }
    }
}

Party::Party(uint32_t uId, void* pSurface, const std::string& ownFolder)
    : uCallId(uId), pWindow(pSurface), folder(ownFolder) {
    RefPtr<IKroMediaEngine> pRoot;
    KroCreateMediaEngineEx(pRoot.Receive(), false, uCallId, false);
    pEngine = Query<IKroMediaEngineInternal>(pRoot);
    for (const auto add :
         {AddSessions, AddAudioTracks, AddVideoTracks, AddGamestateTracks, AddDevices, AddAccessories}) {
        add(*this);
    }
}

RefPtr<IKroMediaDevice> Party::AnyDevice(KroMediaType eType, KroDeviceInOutType eDirection) {
    RefPtr<IKroMediaDeviceEnumerator> pList;
    {
        const std::lock_guard lock(engineMutex);
        pEngine->CreateMediaDeviceEnumerator(eType, eDirection, pList.Receive());
    }
    RefPtr<IKroMediaDevice> pDevice;
    if (int32_t iCount = 0; pList && pList->GetDeviceNumber(&iCount) == KRO_S_OK && iCount > 0) {
        pList->GetDevice(static_cast<int32_t>(Below(static_cast<size_t>(iCount))), pDevice.Receive());
    }
    return pDevice;
}

RefPtr<IKroScreenSource> Party::AnyScreenSource(eKroScreenSourceType eType) {
    RefPtr<IKroScreenSourceEnumerator> pList;
    {
        const std::lock_guard lock(engineMutex);
        pEngine->CreateScreenSourceEnumerator(pList.Receive(), eType, false);
    }
    RefPtr<IKroScreenSource> pSource;
    if (uint32_t uCount = 0; pList && pList->GetNumber(&uCount) == KRO_S_OK && uCount > 0) {
        pList->GetSource(static_cast<int32_t>(Below(uCount)), pSource.Receive());
    }
    return pSource;
}

RefPtr<IKroMediaCodec> Party::Codec(KroMediaType eType, int32_t iIndex) {
    const std::lock_guard lock(engineMutex);
    RefPtr<IKroMediaCodecEnumerator> pList;
    RefPtr<IKroMediaCodec> pCodec;
    if (pEngine->CreateMediaCodecEnumerator(eType, pList.Receive()) == KRO_S_OK) {
        pList->GetCodec(iIndex, pCodec.Receive());
    }
    return pCodec;
}

void Party::CallEngine() {
    if (OneIn(60)) {
        UninitEngine();
        return;
    }
    Announce("engine", "settings");
    using Engine = IKroMediaEngineInternal;
    const auto setter = AnyOf<KroResult (Engine::*)(bool)>(
        {&Engine::SetEnableHDAudio, &Engine::SetEnableMeasureSNR, &Engine::SetEnableRxCallBNR,
         &Engine::SetPlaybackCNGFlag, &Engine::SetEnableStereoContentAudio, &Engine::EnableStereoTSM,
         &Engine::EnableAudioEngineMode, &Engine::EnableGlobalAudioDeviceEnum, &Engine::SetCaptureRawDataEnable});
    const std::lock_guard lock(engineMutex);
    std::invoke(setter, *pEngine, OneIn(2));
    pEngine->SetRemoteVideoType(Below(3));
    AudioEngineStateRecord state{};
    pEngine->QueryAudioEngineState(&state);
    RefPtr<IKroMediaDevice> pDevice;
    pEngine->GetSystemDefaultDevice(KroMediaType_MainAudio, KroDeviceInOutType(Below(2)), pDevice.Receive());
}

void Party::UninitEngine() {
    Announce("engine", "Uninit");
    std::vector<std::unique_lock<std::mutex>> locks;
    for (Subject* pTrack : audioTracks) {
        locks.emplace_back(pTrack->control);
    }
    locks.emplace_back(engineMutex);
    pEngine->Uninit();
}

void Party::ReceiveFrom(Party& peer) {
    for (size_t i = 0; i < lines.size(); ++i) {
        for (const Packet& packet : peer.lines[i].transport.Take()) {
            Announce("session", packet.bRtcp ? "ReceiveRTCPPacket" : "ReceiveRTPPacket");
            const auto uSize = static_cast<uint32_t>(packet.bytes.size());
            lines[i].pSession->Borrow([&](IKroMediaSession& session) {
                if (packet.bRtcp) {
                    session.ReceiveRTCPPacket(packet.bytes.data(), uSize);
                } else {
                    withReceiver.at(packet.uLabel)(
                        [&](auto& track) { session.ReceiveRTPPacket(&track, packet.bytes.data(), uSize, 0); });
                }
            });
        }
    }
}

void Party::Feed() {
    uFedMs += kFeedMs;
    std::array<uint8_t, kFeedBytes> bytes{1, 2, 3};
    Announce("host audio", "InputMediaData");
    inputters[HostAudio].Call([&](IKroExternalInputter& inputter) {
        inputter.InputMediaData(uFedMs, KroMediaFormatType_AudioRaw, &kHostAudioFormat, bytes.data(), kFeedBytes);
    });
    for (const Flow eFlow : {HostVideo, Screen}) {
        Announce(eFlow == Screen ? "screen" : "host video", "InputMediaData");
        inputters[eFlow].Call(
            [&](auto& inputter) { NoisePicture(OneIn(20) ? 48 : 64, 36, uFedMs).PushInto(inputter); });
    }
    Announce("gamestate", "SendMediaData");
    withSender[Gamestate](
        [&](auto& track) { static_cast<IKroGamestateTrack&>(track).SendMediaData(bytes.data(), kFeedBytes, uFedMs); });
    Announce("remote audio", "OnRequestData");
    pullers.ForEach([&](const Puller& puller) {
        uint32_t uSize = kFeedBytes;
        puller.pAnswerer->OnRequestData(nullptr, nullptr, nullptr, bytes.data(), &uSize);
    });
}

}  // namespace kro::test
