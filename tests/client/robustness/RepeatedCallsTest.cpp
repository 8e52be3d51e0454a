// A long-lived host: call after call leaves nothing behind.
#include <map>

#include "TrackKinds.h"
#include "backends/util/YqControl.h"
#include "support/Endpoints.h"
#include "support/Engine.h"
#include "support/VideoCall.h"
// Last, for the macros of the system's headers.
#include "ProcessCensus.h"

namespace kro::test {
namespace {

constexpr uint32_t kCallsPerInit = 10;

/// Two engines with a started track of every kind; each session's senders reach the far side's receiver.
class Conference {
public:
    explicit Conference(uint32_t uCallId) : m_pNear(NewEngine(uCallId)), m_pFar(NewEngine(uCallId + 1)) {
        for (const kinds::Kind& kind : kinds::kAll) {
            Join(kind);
        }
    }

    /// Until the camera's picture has come through, and so has sound.
    bool Talk() {
        Connection& audio = m_calls.at(KroSessionType_Audio);
        return m_calls.at(KroSessionType_Video).RunUntil([&] {
            for (auto& call : m_calls) {
                call.second.Pump();
            }
            return m_recorder.pictures.Count() > 0 && audio.a.transport.SentRtp() > 0;
        });
    }

    /// What a tidy host does before it lets go.
    void HangUp() {
        for (const RefPtr<IKroMediaTrack>& pTrack : m_tracks) {
            pTrack->Stop();
            for (auto& call : m_calls) {
                call.second.a.Remove(pTrack);
                call.second.b.Remove(pTrack);
            }
            pTrack->Uninit();
        }
        m_pNear->Uninit();
        m_pFar->Uninit();
    }

private:
    void Join(const kinds::Kind& kind) {
        const std::string_view name = kind.pName;
        const bool bRemote = name.starts_with("Remote");
        const RefPtr<IKroMediaTrack> pTrack = m_tracks.emplace_back(kind.pCreate(bRemote ? *m_pFar : *m_pNear));
        if (kind.eSession != KroSessionType_Unknown) {
            Connection& call = m_calls.try_emplace(kind.eSession, *m_pNear, *m_pFar, kind.eSession).first->second;
            EXPECT_OK((bRemote ? call.b : call.a).Add(pTrack, name.starts_with("HostFed") ? 2 : 1)) << name;
        }
        if (name == "RemoteVideo") {
            dynamic_cast<IKroVideoTrack&>(*pTrack).AddExternalRenderer(&m_recorder, nullptr);
        }
        EXPECT_OK(pTrack->Start()) << name;
    }

    VideoRecorder m_recorder;
    RefPtr<IKroMediaEngineInternal> m_pNear;
    RefPtr<IKroMediaEngineInternal> m_pFar;
    std::map<KroSessionType, Connection> m_calls;
    std::vector<RefPtr<IKroMediaTrack>> m_tracks;
};

/// Every call has ids of its own, and every other one is just released.
void MakeCalls(uint32_t uFirst, uint32_t uEnd) {
    for (uint32_t uCall = uFirst; uCall < uEnd;) {
        const Library library;
        do {
            Conference conference(1000 + 2 * uCall);
            ASSERT_TRUE(conference.Talk());
            if (uCall % 2 == 0) {
                conference.HangUp();
            }
        } while (++uCall % kCallsPerInit != 0);
    }
}

TEST(RepeatedCalls, LeaveNoThreadDescriptorOrMemory) {
    constexpr uint32_t kSettlingCalls = 20;
    constexpr uint32_t kCalls = 200;
    const yqControl::FrozenClock clock;
    const kinds::SmallCamera camera;
    size_t uThreads = 0;
    // Inside the macro, whose first use starts a thread of GoogleTest's own on Windows.
    ASSERT_NO_FATAL_FAILURE(uThreads = InitialThreadCount());
    ASSERT_NO_FATAL_FAILURE(MakeCalls(0, kSettlingCalls));
    ASSERT_TRUE(WaitFor([&] { return ThreadCount() <= uThreads; }));
    const size_t uDescriptors = DescriptorCount();
    const size_t uHeap = HeapBytes();

    ASSERT_NO_FATAL_FAILURE(MakeCalls(kSettlingCalls, kCalls));
    EXPECT_TRUE(WaitFor([&] { return ThreadCount() <= uThreads; }));
    EXPECT_LE(DescriptorCount(), uDescriptors);
    EXPECT_LE(HeapBytes(), uHeap + HeapUncertainty());
}

}  // namespace
}  // namespace kro::test
