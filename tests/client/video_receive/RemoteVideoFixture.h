/*
 * Sets up a remote video track with a listening observer under a frozen clock, and an off-screen
 * window to draw into. The constructor creates and labels the track and registers one observer
 * object under two interfaces. A test then acts on the track and reads what was heard through
 * Events(), which first lets the other threads finish. A derived fixture can call Create() again
 * to put a track from another factory in its place.
 */
#pragma once

#include <gmock/gmock.h>

#include "backends/util/YqControl.h"
#include "backends/video/DaxControl.h"
#include "support/Engine.h"
#include "support/TraceRecorder.h"
#include "support/VideoCall.h"

namespace kro::test {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

inline constexpr uint32_t kLabel = 5;

/// An off-screen window.
class Window {
public:
    Window(uint32_t uWidth, uint32_t uHeight) : m_pHandle(daxControl::CreateSurface(uWidth, uHeight)) {}
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window() { daxControl::DestroySurface(m_pHandle); }

    void* Handle() const { return m_pHandle; }
    daxControl::SurfaceSnapshot Snapshot() const { return daxControl::SnapshotSurface(m_pHandle); }

private:
    void* const m_pHandle;
};

/// One remote video track with an observer, while time stands still.
class RemoteVideoTest : public EngineTest {
protected:
    RemoteVideoTest() { Create(&IKroMediaEngineInternal::CreateRemoteVideoTrack); }

    /// Replaces the track.
    void Create(KroResult (IKroMediaEngineInternal::*pFactory)(IKroRemoteVideoTrack**)) {
        ASSERT_OK((*m_pEngine.*pFactory)(m_pTrack.Receive()));
        m_pTrack->SetTrackLabel(kLabel);
        // The casts pick the interface under which the same object is registered, so reports of
        // both kinds land in one event list.
        ASSERT_OK(m_pTrack->AddObserver(static_cast<IKroRemoteVideoTrackObserver*>(&m_observer)));
        ASSERT_OK(m_pTrack->AddObserver(static_cast<IKroOcrOutputTrackObserver*>(&m_observer)));
    }

    KroTrackState State() const {
        KroTrackState eState{};
        m_pTrack->GetTrackState(&eState);
        return eState;
    }

    // A copy of the channel's state at this moment; at(0) fails when no channel exists, as after
    // Uninit().
    static daxControl::StageState Channel() { return daxControl::ListenChannels().at(0); }

    /// What the observer has heard since the last call, once every thread has caught up.
    std::vector<std::string> Events() {
        yqControl::Settle();
        return m_observer.events.Take();
    }

    // Members are destroyed in reverse order, so the track goes first, and the clock, observer and
    // renderer outlive it.
    const yqControl::FrozenClock m_clock;
    RemoteVideoObserver m_observer;
    VideoRecorder m_renderer;
    RefPtr<IKroRemoteVideoTrack> m_pTrack;
};

}  // namespace kro::test
