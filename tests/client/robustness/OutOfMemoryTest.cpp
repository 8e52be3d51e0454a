// A host that runs out of memory: a factory answers a code, hands out an object only with success, and lets no
// exception through.
#include <cstdlib>
#include <new>

#include "TrackKinds.h"
#include "kro/KroAudioRecord.h"
#include "kro/KroLibrary.h"
#include "kro/KroMediaFile.h"
#include "kro/KroMediaSession.h"
#include "kro/KroMediaSync.h"
#include "kro/KroRingTone.h"
#include "support/Engine.h"

namespace {

/// How many heap calls of this thread succeed before one fails; negative when none is to fail.
thread_local int64_t t_iAllocationsBeforeFailure = -1;

void* Allocate(std::size_t uSize) {
    if (t_iAllocationsBeforeFailure >= 0 && t_iAllocationsBeforeFailure-- == 0) {
        throw std::bad_alloc();
    }
    if (void* pBlock = std::malloc(uSize == 0 ? 1 : uSize)) {
        return pBlock;
    }
    throw std::bad_alloc();
}

/// The library tests what `new (std::nothrow)` gives; the failures of interest here are those that throw.
void* AllocateOrNull(std::size_t uSize) noexcept {
    return std::malloc(uSize == 0 ? 1 : uSize);
}

}  // namespace

// They serve the whole program, and on platforms that bind them so also the libraries that it loads.
void* operator new(std::size_t uSize) {
    return Allocate(uSize);
}
void* operator new[](std::size_t uSize) {
    return Allocate(uSize);
}
void* operator new(std::size_t uSize, const std::nothrow_t&) noexcept {
    return AllocateOrNull(uSize);
}
void* operator new[](std::size_t uSize, const std::nothrow_t&) noexcept {
    return AllocateOrNull(uSize);
}
void operator delete(void* pBlock) noexcept {
    std::free(pBlock);
}
void operator delete[](void* pBlock) noexcept {
    std::free(pBlock);
}
void operator delete(void* pBlock, std::size_t) noexcept {
    std::free(pBlock);
}
void operator delete[](void* pBlock, std::size_t) noexcept {
    std::free(pBlock);
}
void operator delete(void* pBlock, const std::nothrow_t&) noexcept {
    std::free(pBlock);
}
void operator delete[](void* pBlock, const std::nothrow_t&) noexcept {
    std::free(pBlock);
}

namespace kro::test {
namespace {

using Engine = IKroMediaEngineInternal;

/// What one call of a factory did while the n-th heap call of its thread failed.
struct Outcome {
    KroResult result = KRO_E_FAIL;
    bool bHandedOut = false;
    bool bFailureMet = false;  ///< False when the call needed fewer heap calls than that.
};

/// Calls factory(Object**) with heap call `iFailing` failing; the object is released afterwards, with nothing failing.
template <typename Object, typename Factory>
Outcome Run(int64_t iFailing, Factory factory) {
    RefPtr<Object> pObject;
    t_iAllocationsBeforeFailure = iFailing;
    Outcome outcome;
    try {
        outcome.result = factory(pObject.Receive());
    } catch (...) {
        t_iAllocationsBeforeFailure = -1;
        ADD_FAILURE() << "an exception came out of the factory at heap call " << iFailing;
        return {KRO_E_FAIL, false, true};
    }
    outcome.bFailureMet = t_iAllocationsBeforeFailure < 0;
    t_iAllocationsBeforeFailure = -1;
    outcome.bHandedOut = pObject != nullptr;
    return outcome;
}

template <typename Owner, typename Object, typename... Args>
Outcome RunWithDefaults(Engine& engine, int64_t iFailing, KroResult (Owner::*pFactory)(Object**, Args...)) {
    return Run<Object>(iFailing, [&](Object** ppOut) { return (engine.*pFactory)(ppOut, Args{}...); });
}

template <auto pFactory>
Outcome Plain(Engine& engine, int64_t iFailing) {
    return RunWithDefaults(engine, iFailing, pFactory);
}

struct Factory {
    const char* pName;
    Outcome (*pCall)(Engine&, int64_t iFailing);
};

std::ostream& operator<<(std::ostream& out, const Factory& factory) {
    return out << factory.pName;
}

const Factory kFactories[] = {
    {"KroCreateMediaEngine",
     [](Engine&, int64_t iFailing) { return Run<IKroMediaEngine>(iFailing, KroCreateMediaEngine); }},
    {"CreateMediaSession",
     [](Engine& engine, int64_t iFailing) {
         return Run<IKroMediaSession>(iFailing, [&](IKroMediaSession** ppOut) {
             return engine.CreateMediaSession(KroSessionType_Video, ppOut);
         });
     }},
    {"CreateMediaSyncBox", Plain<&Engine::CreateMediaSyncBox>},
    {"CreateAudioRecord", Plain<&Engine::CreateAudioRecord>},
    {"CreateRingTone", Plain<&Engine::CreateRingTone>},
    {"CreateMediaFileCapturer", Plain<&Engine::CreateMediaFileCapturer>},
    {"CreateMediaFileRenderer", Plain<&Engine::CreateMediaFileRenderer>},
    {"CreateLocalAudioTrack", Plain<&Engine::CreateLocalAudioTrack>},
    {"CreateLocalAudioExternalTrack", Plain<&Engine::CreateLocalAudioExternalTrack>},
    {"CreateLocalAudioSharingTrack", Plain<&Engine::CreateLocalAudioSharingTrack>},
    {"CreateRemoteAudioTrack", Plain<&Engine::CreateRemoteAudioTrack>},
    {"CreateLocalVideoTrack", Plain<&Engine::CreateLocalVideoTrack>},
    {"CreateLocalVideoExternalTrack", Plain<&Engine::CreateLocalVideoExternalTrack>},
    {"CreateRemoteVideoTrack", Plain<&Engine::CreateRemoteVideoTrack>},
    {"CreateVideoPreviewTrack", Plain<&Engine::CreateVideoPreviewTrack>},
    {"CreateLocalScreenShareTrack", Plain<&Engine::CreateLocalScreenShareTrack>},
    {"CreateRemoteScreenShareTrack", Plain<&Engine::CreateRemoteScreenShareTrack>},
    {"CreateLocalGamestateTrack", Plain<&Engine::CreateLocalGamestateTrack>},
    {"CreateRemoteGamestateTrack", Plain<&Engine::CreateRemoteGamestateTrack>},
};

class OutOfMemory : public EngineTest, public ::testing::WithParamInterface<Factory> {};

// Fails each heap call of the factory's thread in turn, until the factory needs no more than those before it.
TEST_P(OutOfMemory, AFactoryAnswersACodeAndHandsOutAnObjectOnlyWithSuccess) {
#if defined(_WIN32)
    GTEST_SKIP() << "a program's heap calls are not the library's there";
#endif
    constexpr int64_t kMostHeapCalls = 100000;
    int64_t iFailing = 0;
    for (; iFailing < kMostHeapCalls; ++iFailing) {
        const Outcome outcome = GetParam().pCall(*m_pEngine, iFailing);
        ASSERT_EQ(outcome.bHandedOut, KroSucceeded(outcome.result))
            << "heap call " << iFailing << ", " << outcome.result;
        if (!outcome.bFailureMet) {
            EXPECT_OK(outcome.result);
            break;
        }
    }
    EXPECT_LT(iFailing, kMostHeapCalls);
    RecordProperty("ThrowingHeapCalls", std::to_string(iFailing));
}

INSTANTIATE_TEST_SUITE_P(Factories, OutOfMemory, ::testing::ValuesIn(kFactories));

}  // namespace
}  // namespace kro::test
