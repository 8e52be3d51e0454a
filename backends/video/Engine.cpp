/*
 * Hands out an engine that creates, keeps and closes source and listen channels. Each kind has its
 * own map by channel id, while the ids come from one counter shared by all engines. A channel
 * lives in its map from Create until Delete or the end of the engine, and both of those close it
 * after taking it out of the map.
 */
#include <map>

#include "backends/video/ListenChannel.h"
#include "backends/video/SourceChannel.h"

namespace tolan {
namespace {

constexpr uint32_t kEngineCodecs[] = {EngineCodec_H264, EngineCodec_H264Svc, EngineCodec_Extended, EngineCodec_H265,
                                      EngineCodec_AV1};

// Atomic because engines on different threads draw from it; a source and a listen channel never
// get the same number from one draw.
std::atomic<uint32_t> g_uNextChannelId{1};

/// An engine's channels of one kind, by id. The lock is not held while one is closed.
template <typename Channel>
class CChannels {
public:
    ~CChannels() {
        // Exchange empties the map first, so the channels are closed from a local copy with the
        // lock free.
        for (const auto& entry : m_channels.Exchange({})) {
            entry.second->Close();
        }
    }

    template <typename Interface, typename... Args>
    KroResult Create(Interface** ppChannel, Args... args) {
        if (!ppChannel) {
            return KRO_E_INVALIDARG;
        }
        const RefPtr<Channel> pChannel = MakeRef<Channel>(g_uNextChannelId++, args...);
        if (!pChannel) {
            return KRO_E_OUTOFMEMORY;
        }
        // The map's reference is what keeps the channel open for Delete to find; the caller gets
        // the channel separately through Answer.
        m_channels.Lock()->emplace(pChannel->GetChannelId(), pChannel);
        return Answer(ppChannel, pChannel.Get());
    }

    KroResult Delete(uint32_t uId) {
        // The guard lives only for this statement, while the node keeps the channel alive until
        // the function ends. A second Delete with the same id finds nothing and answers
        // KRO_E_NOTFOUND.
        const auto node = m_channels.Lock()->extract(uId);
        if (node.empty()) {
            return KRO_E_NOTFOUND;
        }
        node.mapped()->Close();
        return KRO_S_OK;
    }

private:
    CYqGuarded<std::map<uint32_t, RefPtr<Channel>>> m_channels;
};

class CEngine final : public CVxObject<Offers<>, IDaxEngine> {
public:
    KroResult CreateVideoSourceChannel(uint32_t uLabel, uint32_t eApplication, uint32_t eSourceType,
                                       IDaxVideoSampleAllocator* pAllocator,
                                       IDaxVideoSourceChannel** ppChannel) override {
        YQ_PROBE("Engine::CreateVideoSourceChannel", uLabel, eApplication, eSourceType);
        // The label and the application are only noted by the probe; the channel does not receive
        // them.
        return m_sources.Create(ppChannel, eSourceType, pAllocator);
    }

    KroResult DeleteVideoSourceChannel(uint32_t uChannelId) override {
        YQ_PROBE("Engine::DeleteVideoSourceChannel");
        return m_sources.Delete(uChannelId);
    }

    KroResult CreateVideoListenChannel(uint32_t uLabel, uint32_t eThreadMode, KroVideoRawType eOutputType,
                                       uint32_t eCodec, uint32_t eApplication, IDaxVideoSampleAllocator* pAllocator,
                                       IDaxVideoListenChannel** ppChannel) override {
        YQ_PROBE("Engine::CreateVideoListenChannel", uLabel, eThreadMode, eOutputType, eCodec, eApplication);
        // A codec that is not in the list is refused before a channel is made, so no id is used
        // up.
        const bool bKnown = std::ranges::count(kEngineCodecs, eCodec) != 0;
        return bKnown ? m_listeners.Create(ppChannel, eOutputType, eCodec, pAllocator) : KRO_E_INVALIDARG;
    }

    KroResult DeleteVideoListenChannel(uint32_t uChannelId) override {
        YQ_PROBE("Engine::DeleteVideoListenChannel");
        return m_listeners.Delete(uChannelId);
    }

    KroResult InitKroConfig(uint32_t uCallId, uint32_t eSessionType, uint32_t eDirection) override {
        // An answer from the journal wins; without one the call succeeds and changes nothing in
        // the engine.
        return YqJournal("Engine::InitKroConfig", uCallId, eSessionType, eDirection).value_or(KRO_S_OK);
    }

private:
    CChannels<CSourceChannel> m_sources;
    CChannels<CListenChannel> m_listeners;
};

}  // namespace

KroResult TolanDaxCreateEngine(IDaxEngine** ppEngine) {
    YQ_PROBE("TolanDaxCreateEngine");
    return HandOut<CEngine>(ppEngine);
}

}  // namespace tolan
