#include "Tracks.h"

namespace kro::test {
namespace {

using Engine = IKroMediaEngineInternal;

template <typename Track>
void IsAudioTrack(Party& party, SubjectOf<Track>& s) {
    party.audioTracks.push_back(&s);
    Renders(party, s);
    s.MustEndWith([&] { s.RemoveAllGuests(); });
    s.Does("AddMediaExternalProcessing", 3, [&] {
        const auto pTap = std::make_shared<Tap>();
        pTap->SetProcessLocation(KroProcessLocation(Below(KroProcessLocation_PlaybackToHardware + 1)));
        if (s->AddMediaExternalProcessing(pTap.get()) == KRO_S_OK) {
            s.Host(pTap, [&s, p = pTap.get()] { return s->RemoveMediaExternalProcessing(p); });
        }
    });
    s.Does("statistics", 2, [&] {
        KroAudioStatistics statistics{};
        int32_t iLevel = 0;
        s->GetStatistics(&statistics);
        s->GetVoiceLevel(&iLevel);
    });
}

/// PCMU or PCMA.
RefPtr<IKroMediaCodec> AnyCodec(Party& party) {
    return party.Codec(KroMediaType_MainAudio, AnyOf({0, 1}));
}

void Sends(Party& party, SubjectOf<IKroLocalAudioTrack>& s, Flow eFlow) {
    Carries(party, s, eFlow, KroTrackRole_Local);
    IsAudioTrack(party, s);
    s.BeginsWith("SetCodec", 1, [&] { s->SetCodec(AnyCodec(party).Get()); });
    s.Does("SwitchCodec", 1, [&] { s->SwitchCodec(AnyCodec(party).Get()); });
    s.Does("capture engine", 2, [&] { OneIn(3) ? s->StopCaptureEngine() : s->StartCaptureEngine(); });
    Runs(s, eFlow != HostAudio);
}

void AddReceiver(Party& party, Flow eFlow) {
    auto& s = party.Add<IKroRemoteAudioTrack>("remote audio", &Engine::CreateRemoteAudioTrack);
    Carries(party, s, eFlow, KroTrackRole_Remote);
    IsAudioTrack(party, s);
    NotesArrival(party, s, eFlow, KroRenderKind_PlaybackToHardware);
    s.Does("playback engine", 2, [&] { OneIn(3) ? s->StopPlaybackEngine() : s->StartPlaybackEngine(); });
    s.Does("playback settings", 1, [&] {
        const uint32_t uLeast = Below(100);  // Apart: compilers order arguments as they like.
        s->SetPlayBufferTime(uLeast, 100 + Below(400));
        s->SetPlayAngle(Below(360));
        s->PausePlaybackAudio(OneIn(4));
    });
    s.Does("concealment", 1, [&] {
        KroAudioConcealmentMetrics metrics;
        s->GetOption(KroTrackOption_GetConcealmentMetrics_BetweenPreviousQueryAndNow, &metrics, sizeof(metrics));
    });
    Runs(s, true);
    s.MustEndWith([&] { s->Stop(); });
}

}  // namespace

void AddAudioTracks(Party& party) {
    auto& microphone = party.Add<IKroLocalAudioTrack>("microphone", &Engine::CreateLocalAudioTrack);
    Sends(party, microphone, Microphone);
    microphone.Does("add in-band tones", 1, [&] {
        RefPtr<IKroRingTone> pTones;
        {
            const std::lock_guard lock(party.engineMutex);
            party.pEngine->CreateRingTone(pTones.Receive(), KroRingToneType_InBand);
        }
        pTones->StartDTMF(static_cast<int32_t>(Below(16)), 10, 50);
        auto* pProcessing = dynamic_cast<IKroMediaExternalProcessing*>(pTones.Get());
        if (microphone->AddMediaExternalProcessing(pProcessing) == KRO_S_OK) {
            microphone.Host(Shared(pTones),
                            [&, pProcessing] { return microphone->RemoveMediaExternalProcessing(pProcessing); });
        }
    });

    auto& fed = party.Add<IKroLocalAudioTrack>(
        "host audio", [](Engine& engine, auto pp) { engine.CreateLocalAudioExternalTrack(pp, OneIn(2)); });
    Sends(party, fed, HostAudio);
    fed.BeginsWith("GetExternalInputter", 1, LendInputter(party, fed, HostAudio));

    Sends(party, party.Add<IKroLocalAudioTrack>("shared audio", &Engine::CreateLocalAudioSharingTrack), SharedAudio);

    for (const Flow eFlow : {Microphone, HostAudio, SharedAudio}) {
        AddReceiver(party, eFlow);
    }
    IsAudioTrack(party, party.Add<IKroRemoteAudioMixTrack>("mix", [&party](Engine&, auto pp) {
        party.withReceiver[Microphone](
            [&](auto& track) { static_cast<IKroRemoteAudioTrack&>(track).GetPlayMixTrack(pp); });
    }));
}

void AddGamestateTracks(Party& party) {
    auto& sender = party.Add<IKroGamestateTrack>("gamestate", &Engine::CreateLocalGamestateTrack);
    Carries(party, sender, Gamestate, KroTrackRole_Local);
    Runs(sender);

    auto& receiver = party.Add<IKroGamestateTrack>("remote gamestate", &Engine::CreateRemoteGamestateTrack);
    Carries(party, receiver, Gamestate, KroTrackRole_Remote);
    receiver.IsObserved<IKroRemoteGamestateTrackObserver>([&party](Listener& listener) {
        listener.onCall = [&party] { party.arrived[Gamestate].store(true, std::memory_order_relaxed); };
    });
    Runs(receiver);
}

}  // namespace kro::test
