// What a host does to a track of any kind.
#pragma once

#include "Party.h"

namespace kro::test {

template <typename Track>
void TakesOptions(Party& party, SubjectOf<Track>& s, Flow eFlow) {
    s.Does("options", 8, [&] {
        for (int i = 0; i < 6; ++i) {
            TryOption(*s.Get(), KroTrackOption(Below(KroTrackOption_PellitDecHPVersion + 1)));
        }
    });
    s.BeginsWith("KROIdentity", 1, [&, eFlow] {
        SetValue(s, KroTrackOption_KROIdentity, KROIdentity{party.uCallId, kSessionOfFlow[eFlow]}.Pack());
        s->InitKroConfig(party.uCallId, kSessionOfFlow[eFlow], 0);
    });
    s.Does("VID, Bandwidth", 1, [&] {
        const uint8_t vids[] = {1, 2};
        SetValue(s, KroTrackOption_VID, KroVidList{static_cast<uint8_t>(Below(3)), vids});
        KroTrackBandwidth bandwidth{};
        s->GetOption(KroTrackOption_Bandwidth, &bandwidth, sizeof(bandwidth));
    });
}

/// Makes it the sender or the receiver of a flow.
template <typename Track>
void Carries(Party& party, SubjectOf<Track>& s, Flow eFlow, KroTrackRole eRole) {
    (eRole == KroTrackRole_Local ? party.withSender : party.withReceiver)[eFlow] = [&](const Party::TrackUse& use) {
        s.Borrow(use);
    };
    s.BeginsWith("AddTrack", 6, [&, eFlow] {
        s->SetTrackLabel(eFlow);
        party.WithSession(eFlow, [&](auto& session) { session.AddTrack(s.Get()); });
    });
    s.EndsWith("RemoveTrack", 1,
               [&, eFlow] { party.WithSession(eFlow, [&](auto& session) { session.RemoveTrack(s.Get()); }); });
    s.Does("ConfigRTPChannel", 1, [&] {
        const KroRTPChannelConfig config{Below(1000)};
        s->ConfigRTPChannel(&config);
    });
    TakesOptions(party, s, eFlow);
}

/// Comes last, so that Open starts a track that is ready. A track that its engine hands out again gets no Uninit.
template <typename Track>
void Runs(SubjectOf<Track>& s, bool bHandedOutAgain = false) {
    s.BeginsWith("Start", 6, [&] { s->Start(); });
    s.EndsWith("Stop", 2, [&] { s->Stop(); });
    if (!bHandedOutAgain) {
        s.EndsWith("Uninit", 0, [&] { s->Uninit(); });
        s.Does("Uninit", 1, [&] { OneIn(4) ? s->Uninit() : s->Stop(); });
    }
}

/// Lends the feeding thread the inputter, until the track is released.
template <typename Track>
Subject::Action LendInputter(Party& party, SubjectOf<Track>& s, Flow eFlow) {
    const auto ppHeld = std::make_shared<RefPtr<IKroExternalInputter>>();
    const auto lend = [&party, eFlow, ppHeld](const RefPtr<IKroExternalInputter>& pInputter) {
        party.inputters[eFlow].Set(pInputter.Get());
        *ppHeld = pInputter;
    };
    s.MustEndWith([lend] { lend(nullptr); });
    return [&s, lend] {
        RefPtr<IKroExternalInputter> pInputter;
        s->GetExternalInputter(pInputter.Receive());
        lend(pInputter);
    };
}

template <typename Track>
void AddRenderer(SubjectOf<Track>& s, const std::shared_ptr<Tap>& pTap) {
    KroAudioRawFormat format = kHostAudioFormat;
    if (s->AddExternalRenderer(pTap.get(), &format) == KRO_S_OK) {
        s.Host(pTap, [&s, pRenderer = pTap.get()] { return s->RemoveExternalRenderer(pRenderer); });
    }
}

/// Renderers of every kind come and go.
template <typename Track>
void Renders(Party& party, SubjectOf<Track>& s) {
    s.Does("AddExternalRenderer", 5, [&] {
        const auto pTap = std::make_shared<Tap>();
        pTap->eKind = OneIn(4) ? KroRenderKind_Default : KroRenderKind(Below(KroRenderKind_EncodedVideo + 1));
        pTap->ePreferred = AnyOf({KroVideoUnknown, KroI420, KroNV12, KroBGRA32Flip});
        pTap->onAnswerer = [&party, pSelf = pTap.get()](IKroExternalRenderAnswerer* pAnswerer) {
            party.pullers.RemoveIf([&](const Party::Puller& puller) { return puller.pTap == pSelf; });
            if (pAnswerer) {
                party.pullers.Add({pSelf, pAnswerer});
            }
        };
        AddRenderer(s, pTap);
    });
    s.Does("add a file renderer", 1, [&] {
        party.pFileRenderer->Borrow([&](IKroMediaFileRenderer& renderer) {
            if (KroAudioRawFormat format = kHostAudioFormat; s->AddExternalRenderer(&renderer, &format) == KRO_S_OK) {
                s.Host(Shared(RefPtr(&renderer)), [&] { return s->RemoveExternalRenderer(&renderer); });
            }
        });
    });
}

/// Notes that the flow has arrived.
template <typename Track>
void NotesArrival(Party& party, SubjectOf<Track>& s, Flow eFlow, KroRenderKind eKind) {
    s.BeginsWith("AddExternalRenderer", 1, [&, eFlow, eKind] {
        const auto pTap = std::make_shared<Tap>();
        pTap->eKind = eKind;
        pTap->onCall = [&party, eFlow] { party.arrived[eFlow].store(true, std::memory_order_relaxed); };
        AddRenderer(s, pTap);
    });
}

}  // namespace kro::test
