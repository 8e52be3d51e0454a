// A careless host: every option and event id gets a null pointer and zeroed buffers of many sizes. Each buffer ends
// where its heap block does, so the address sanitizer sees any access beyond the size given.
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "TrackKinds.h"
#include "backends/audio/ZubControl.h"
#include "backends/config/ConfigControl.h"
#include "backends/rtp/NaspControl.h"
#include "backends/util/YqControl.h"
#include "kro/KroAudioEngineTypes.h"
#include "support/Endpoints.h"
#include "support/Engine.h"
#include "support/ShareModule.h"

namespace kro::test {
namespace {

/// Ranges reach beyond the known ids, so that unknown and future ones are swept too.
struct IdRange {
    uint32_t uFirst;
    uint32_t uLast;
};

/// An id that by contract does not look at the size, and so only gets buffers that hold its value.
struct Unsized {
    uint32_t uId;
    uint32_t uValueSize;
};

/// An id whose record holds strings or vectors, which the host must construct: at its size it gets a real one.
struct Constructed {
    uint32_t uId;
    uint32_t uSize;
    std::shared_ptr<void> (*pMake)();
};

template <typename T>
Constructed Record(uint32_t uId) {
    return {uId, sizeof(T), []() -> std::shared_ptr<void> { return std::unique_ptr<T>(new T()); }};
}

struct Ids {
    std::vector<IdRange> ranges;
    std::vector<Unsized> unsized;
    std::vector<Constructed> constructed;
};

std::set<uint32_t> Sizes() {
    std::set<uint32_t> sizes = {0, 1, 2, 3, 5, 7, 9, 127, 1023, 1024, 8192};
    for (uint32_t uSize = 4; uSize <= 128; uSize += 4) {
        sizes.insert(uSize);
    }
    // The larger public records.
    sizes.insert({152, 164, 168, 200, 208, 236, 336, 368, 384, 488, 608, 748, 816, 1040, 1044, 1072, 1180, 1536});
    return sizes;
}

std::shared_ptr<void> MakeValue(const Ids& ids, uint32_t uId, uint32_t uSize) {
    for (const Constructed& record : ids.constructed) {
        if (record.uId == uId && record.uSize == uSize) {
            return record.pMake();
        }
    }
    // The sanitizer lets one byte of an empty block be touched, so an empty value is the end of a block instead.
    const size_t uLead = uSize == 0 ? alignof(std::max_align_t) : 0;
    const std::shared_ptr<uint8_t[]> pBlock(new uint8_t[uLead + uSize]());
    return {pBlock, pBlock.get() + uLead};
}

bool IsTooShort(const Ids& ids, uint32_t uId, uint32_t uSize) {
    return std::ranges::any_of(ids.unsized, [&](const Unsized& id) { return id.uId == uId && uSize < id.uValueSize; });
}

using Entry = std::function<KroResult(uint32_t uId, void* pValue, uint32_t uSize)>;

template <typename Object, typename Base, typename Id, typename Value>
Entry Bind(const RefPtr<Object>& pObject, KroResult (Base::*pMethod)(Id, Value*, uint32_t)) {
    return [=](uint32_t uId, void* pValue, uint32_t uSize) {
        return (pObject.Get()->*pMethod)(static_cast<Id>(uId), pValue, uSize);
    };
}

/// Gives the ids that took some buffer, which shows that the sweep gets past the checks.
std::set<uint32_t> Sweep(const Ids& ids, const Entry& entry) {
    const std::set<uint32_t> sizes = Sizes();
    std::set<uint32_t> taken;
    for (const IdRange& range : ids.ranges) {
        for (uint32_t uId = range.uFirst; uId <= range.uLast; ++uId) {
            for (const uint32_t uSize : sizes) {
                entry(uId, nullptr, uSize);
                if (!IsTooShort(ids, uId, uSize) && entry(uId, MakeValue(ids, uId, uSize).get(), uSize) == KRO_S_OK) {
                    taken.insert(uId);
                }
            }
        }
    }
    return taken;
}

/// Puts back what a sweep stores in the process.
struct Restorer {
    ~Restorer() {
        KroSetTraceMaxLevel(KroTraceLevel_Info);
        configControl::Reset();
        naspControl::Reset();
        zubControl::Reset();
    }
};

class OptionSweep : public ::testing::Test {
protected:
    Restorer m_restorer;
    yqControl::FrozenClock m_clock;
    ShareModule m_module;
    kinds::SmallCamera m_camera;
    Library m_library;
    RefPtr<IKroMediaEngineInternal> m_pEngine = NewEngine(7);
};

TEST_F(OptionSweep, Library) {
    // Left out: KroOption_TraceSink, whose value pointer is the sink itself.
    const Ids ids{
        {{KroOption_TraceSink + 1, 31}, {495, 540}},
        // Each of these is a flag of "any size".
        {{KroOption_IOSCaptureVPIO, 1}, {KroOption_IOSAudioSessionControlDisable, 1}, {KroOption_QHAECMode, 1}}};
    const auto set = [](uint32_t uId, void* pValue, uint32_t uSize) {
        return KroSetMediaEngineOption(static_cast<KroOption>(uId), pValue, uSize);
    };
    const auto get = [](uint32_t uId, void* pValue, uint32_t uSize) {
        return KroGetMediaEngineOption(static_cast<KroOption>(uId), pValue, &uSize);
    };
    EXPECT_TRUE(Sweep(ids, set).contains(KroOption_RtpOption14));
    // The last values set were the longest, so every shorter buffer is now too small for them.
    EXPECT_TRUE(Sweep({ids.ranges}, get).contains(KroOption_RtpOption2));
}

TEST_F(OptionSweep, EngineBeforeAndAfterAudioStarts) {
    const Ids options{{{0, 31}, {995, 1015}}};
    const Ids types{{{0, 31}},
                    {},
                    {Record<ConcealmentStatsRecord>(KroAudioEngineInfo_ConcealmentWithBursts),
                     Record<ConcealmentStatsRecord>(KroAudioEngineInfo_Concealment),
                     Record<AudioEngineInfo9Record>(KroAudioEngineInfo_Record9),
                     Record<AudioEngineInfo15Record>(KroAudioEngineInfo_Detail15),
                     Record<AudioEngineInfo16Record>(KroAudioEngineInfo_Record16),
                     Record<AudioEngineInfo15Record>(KroAudioEngineInfo_Detail19),
                     Record<AudioEngineInfo15Record>(KroAudioEngineInfo_Detail20)}};
    const auto get = [&](uint32_t uId, void* pValue, uint32_t uSize) {
        return m_pEngine->GetAudioEngineInfo(pValue, uSize, static_cast<KroAudioEngineInfoType>(uId));
    };
    const auto set = [&](uint32_t uId, void* pValue, uint32_t uSize) {
        return m_pEngine->SetAudioEngineInfo(pValue, uSize, static_cast<KroAudioEngineInfoType>(uId));
    };
    for (const bool bAudioRuns : {false, true}) {
        EXPECT_TRUE(Sweep(options, Bind(m_pEngine, &kinds::Engine::SetOption)).contains(KroEngineOption_1003));
        EXPECT_TRUE(Sweep(options, Bind(m_pEngine, &kinds::Engine::GetOption)).contains(KroEngineOption_1003));
        EXPECT_EQ(Sweep(types, get).contains(KroAudioEngineInfo_Texts), bAudioRuns);
        EXPECT_TRUE(Sweep(types, set).contains(KroAudioEngineInfo_Value12));
        ASSERT_TRUE(kinds::Create(*m_pEngine, &kinds::Engine::CreateLocalAudioTrack));
    }
}

TEST_F(OptionSweep, SessionsWithTheirTracks) {
    const Ids ids{{{0, 40}, {1995, 2035}}};
    for (const KroSessionType eType :
         {KroSessionType_Audio, KroSessionType_Video, KroSessionType_ScreenShare, KroSessionType_AudioSlide,
          KroSessionType_Application, KroSessionType_Gamestate}) {
        SCOPED_TRACE(eType);
        Endpoint endpoint(*m_pEngine, eType);
        uint32_t uLabel = 0;
        for (const kinds::Kind& kind : kinds::kAll) {
            if (kind.eSession == eType) {
                EXPECT_OK(endpoint.Add(kind.pCreate(*m_pEngine), ++uLabel));
            }
        }
        for (const auto pMethod : {&IKroMediaSession::GetOption, &IKroMediaSession::SetOption}) {
            EXPECT_TRUE(Sweep(ids, Bind(endpoint.pSession, pMethod)).contains(KroSessionOption_FeatureToggles));
        }
    }
}

class TrackSweep : public OptionSweep, public ::testing::WithParamInterface<kinds::Kind> {
protected:
    bool Is(std::string_view name) const { return GetParam().pName == name; }

    Ids Options() const {
        Ids ids{{{0, 223}},
                {},
                {Record<AudioCodecEntry>(KroTrackOption_SetPlayBackCodecInst),
                 Record<KroAudioConcealmentMetrics>(KroTrackOption_GetConcealmentMetrics_BetweenPreviousQueryAndNow)}};
        if (Is("Camera")) {  // These two read one byte whatever the size.
            ids.unsized = {{KroTrackOption_VideoProcessingSwitch7, 1}, {KroTrackOption_VideoProcessingSwitch8, 1}};
        }
        return ids;
    }

    Ids Events() const {
        Ids ids{{{0, 23}}};
        if (Is("Microphone") || Is("HostFedAudio")) {  // Their own timer sends this count with the size 1.
            ids.unsized = {{KroTrackEvent_AudioCaptureDataError, sizeof(int32_t)}};
        }
        if (Is("RemoteVideo") || Is("RemoteScreenShare")) {  // They put the record's size in place of the host's.
            ids.unsized = {{KroTrackEvent_RenderingType, sizeof(KroRenderingTypeParam)}};
        }
        return ids;
    }

    /// Answers how many ids took a value.
    size_t SweepTrack(const RefPtr<IKroMediaTrack>& pTrack) const {
        size_t uTaken = Sweep(Options(), Bind(pTrack, &IKroMediaTrack::GetOption)).size();
        uTaken += Sweep(Events(), Bind(pTrack, &IKroMediaTrack::SendEvent)).size();
        return uTaken + Sweep(Options(), Bind(pTrack, &IKroMediaTrack::SetOption)).size();
    }
};

TEST_P(TrackSweep, FreshStartedAndAfterUninit) {
    const kinds::Kind& kind = GetParam();
    EXPECT_GT(SweepTrack(kind.pCreate(*m_pEngine)), 0U);

    // Another engine, because some tracks are shared and the zeros may keep them from starting.
    const auto pEngine = NewEngine(8);
    const RefPtr<IKroMediaTrack> pTrack = kind.pCreate(*pEngine);
    std::optional<Endpoint> endpoint;
    if (kind.eSession != KroSessionType_Unknown) {
        EXPECT_OK(endpoint.emplace(*pEngine, kind.eSession).Add(pTrack));
    }
    EXPECT_OK(pTrack->Start());
    EXPECT_GT(SweepTrack(pTrack), 0U);
    // Media and statistics now meet what was stored.
    yqControl::AdvanceClock(std::chrono::milliseconds(1100));

    pTrack->Uninit();
    SweepTrack(pTrack);
}

INSTANTIATE_TEST_SUITE_P(, TrackSweep, ::testing::ValuesIn(kinds::kAll), ::testing::PrintToStringParamName());

}  // namespace
}  // namespace kro::test
