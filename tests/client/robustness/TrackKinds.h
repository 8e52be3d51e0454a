// Every kind of track, and how a host gets one that can start.
#pragma once

#include <ostream>

#include "backends/video/DaxControl.h"
#include "kro/KroGamestateTrack.h"
#include "kro/KroLocalAudioTrack.h"
#include "kro/KroLocalScreenShareTrack.h"
#include "kro/KroLocalVideoTrack.h"
#include "kro/KroMediaEngine.h"
#include "kro/KroRemoteAudioTrack.h"
#include "kro/KroRemoteVideoTrack.h"
#include "kro/KroScreenSource.h"
#include "kro/KroVideoPreviewTrack.h"
#include "platform/util/RefPtr.h"

namespace kro::test::kinds {

using Engine = IKroMediaEngineInternal;

// The compiler deduces Track and Args from the pointer to the factory method, so one template fits
// every factory that takes the result pointer first. The further arguments are value-initialised,
// which makes numbers 0, flags false and pointers null.
template <typename Track, typename... Args>
RefPtr<Track> Create(Engine& engine, KroResult (Engine::*pFactory)(Track**, Args...)) {
    RefPtr<Track> pTrack;
    (engine.*pFactory)(pTrack.Receive(), Args{}...);
    return pTrack;
}

// The factory is a template argument and not a parameter, so each instantiation is an ordinary
// function with the signature of Kind::pCreate and can stand in the constant table below.
template <auto pFactory>
RefPtr<IKroMediaTrack> Plain(Engine& engine) {
    return Create(engine, pFactory);
}

// A screen share track needs something to share before it can start, so it is given the first
// desktop that the enumerator lists.
inline RefPtr<IKroMediaTrack> SharedDesktop(Engine& engine) {
    const auto pTrack = Create(engine, &Engine::CreateLocalScreenShareTrack);
    RefPtr<IKroScreenSourceEnumerator> pScreens;
    RefPtr<IKroScreenSource> pScreen;
    engine.CreateScreenSourceEnumerator(pScreens.Receive(), KroScreenSourceType_Desktop, false);
    pScreens->GetSource(0, pScreen.Receive());
    pTrack->AddScreenSource(pScreen.Get());
    return pTrack;
}

inline RefPtr<IKroMediaTrack> PlaybackMix(Engine& engine) {
    RefPtr<IKroRemoteAudioMixTrack> pTrack;
    // The remote audio track is a temporary: its reference goes at the end of this statement, and
    // only the mix track is handed out.
    Create(engine, &Engine::CreateRemoteAudioTrack)->GetPlayMixTrack(pTrack.Receive());
    return pTrack;
}

struct Kind {
    // More than a label: Conference puts names that start with "Remote" on the far engine, adds
    // those that start with "HostFed" with 2 instead of 1, and gives "RemoteVideo" its recorder.
    // Renaming an entry changes what is tested.
    const char* pName;
    RefPtr<IKroMediaTrack> (*pCreate)(Engine&);
    KroSessionType eSession;  ///< KroSessionType_Unknown for a track that joins none.
};

inline std::ostream& operator<<(std::ostream& out, const Kind& kind) {
    return out << kind.pName;
}

// Conference creates and starts the tracks in this order. Entries with the same session share one
// connection, which the first of them makes: "Microphone" makes the audio one, and "HostFedAudio"
// and "RemoteAudio" join it.
inline constexpr Kind kAll[] = {
    {"Microphone", Plain<&Engine::CreateLocalAudioTrack>, KroSessionType_Audio},
    {"HostFedAudio", Plain<&Engine::CreateLocalAudioExternalTrack>, KroSessionType_Audio},
    {"RemoteAudio", Plain<&Engine::CreateRemoteAudioTrack>, KroSessionType_Audio},
    {"AudioSharing", Plain<&Engine::CreateLocalAudioSharingTrack>, KroSessionType_AudioSlide},
    {"PlaybackMix", PlaybackMix, KroSessionType_Unknown},
    {"Camera", Plain<&Engine::CreateLocalVideoTrack>, KroSessionType_Video},
    {"HostFedVideo", Plain<&Engine::CreateLocalVideoExternalTrack>, KroSessionType_Video},
    {"RemoteVideo", Plain<&Engine::CreateRemoteVideoTrack>, KroSessionType_Video},
    {"Preview", Plain<&Engine::CreateVideoPreviewTrack>, KroSessionType_Unknown},
    {"ScreenShare", SharedDesktop, KroSessionType_ScreenShare},
    {"RemoteScreenShare", Plain<&Engine::CreateRemoteScreenShareTrack>, KroSessionType_ScreenShare},
    {"LocalGamestate", Plain<&Engine::CreateLocalGamestateTrack>, KroSessionType_Gamestate},
    {"RemoteGamestate", Plain<&Engine::CreateRemoteGamestateTrack>, KroSessionType_Gamestate},
};

/// While it lives the camera offers its smallest format alone, which makes its pictures cheap.
struct SmallCamera {
    SmallCamera() {
        daxControl::Camera camera = daxControl::MakeCamera(0);
        camera.capabilities.resize(1);
        daxControl::SetCameras({camera});
    }
    // Declare the object before whatever uses the camera, so that this runs last.
    ~SmallCamera() { daxControl::Reset(); }
};

}  // namespace kro::test::kinds
