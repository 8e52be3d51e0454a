/*
 * Keeps one entity for each pair of media kind and call in a process-wide map, and counts its
 * holders. Creating finds or makes the entity and adds a hold; the release that drops the last
 * hold destroys it, so each successful create needs one release. Reports overwrite what was there
 * before, and tests read a copy of the result. Where both locks are needed, the map's is taken
 * before that of an entity's state.
 */
#include "platform/config/ZindleEntity.h"

#include <algorithm>

#include "backends/config/ConfigControl.h"
#include "backends/util/YqProbe.h"
#include "kro/KroVideoStatistics.h"
#include "platform/util/YqGuarded.h"
#include "platform/util/YqNeverDestroyed.h"

using namespace kro;

namespace kroStore {
namespace {

class CZindleEntity final : public IZindleEntity {
public:
    explicit CZindleEntity(uint32_t uCallId) : m_uCallId(uCallId) {}

    uint32_t GetCallId() const override { return m_uCallId; }

    KroResult GetStatistics(KroVideoStatistics* pStatistics) override {
        if (!pStatistics) {
            return KRO_E_INVALIDARG;
        }
        *pStatistics = m_video.Load();
        return KRO_S_OK;
    }

    void ReportVideoStatistics(const KroVideoStatistics& statistics) override { m_video.Store(statistics); }
    void SetBitRate(uint32_t uBitsPerSecond) override { state.Lock()->uBitRate = uBitsPerSecond; }
    void SetSharingValue(uint32_t uValue) override { state.Lock()->uSharingValue = uValue; }
    void SetCaptureErrorCount(uint32_t uCount) override { state.Lock()->uCaptureErrorCount = uCount; }

    void ReportBitrate(int32_t iChannel, uint32_t uBitsPerSecond) override {
        state.Lock()->channelBitRates[iChannel] = uBitsPerSecond;
    }

    void ReportSyncStatistics(int32_t iChannel, const KroMediaSyncStatistics& statistics) override {
        state.Lock()->channelSync[iChannel] = statistics;
    }

    // Public because the functions below count holds and copy the state directly.
    CYqGuarded<configControl::EntityState> state;

private:
    const uint32_t m_uCallId;
    CYqGuarded<KroVideoStatistics> m_video;
};

using Entities = std::map<std::pair<KroMediaType, uint32_t>, CZindleEntity>;

CYqGuarded<Entities>& TheEntities() {
    static CYqNeverDestroyed<CYqGuarded<Entities>> s_entities;
    return *s_entities;
}

}  // namespace

KroResult createZindleEntity(KroMediaType eKind, uint32_t uCallId, IZindleEntity** ppEntity) {
    YQ_PROBE("createZindleEntity", eKind, uCallId);
    if (!ppEntity) {
        return KRO_E_INVALIDARG;
    }
    const auto entities = TheEntities().Lock();
    // Constructs an entity only if the key is new. Map nodes do not move, so the pointer handed
    // out stays valid while other entities come and go.
    CZindleEntity& entity = entities->try_emplace({eKind, uCallId}, uCallId).first->second;
    ++entity.state.Lock()->uHolds;
    *ppEntity = &entity;
    return KRO_S_OK;
}

// Finds the entity by address alone; the kind and call serve just the probe. A null pointer
// matches no entry and gives KRO_E_NOTFOUND. After two creates for one key, the first release
// leaves uHolds at 1 and the second erases the entity.
KroResult releaseZindleEntity(KroMediaType eKind, uint32_t uCallId, IZindleEntity* pEntity) {
    YQ_PROBE("releaseZindleEntity", eKind, uCallId);
    const auto entities = TheEntities().Lock();
    const auto it = std::ranges::find_if(*entities, [&](const auto& entry) { return &entry.second == pEntity; });
    if (it == entities->end()) {
        return KRO_E_NOTFOUND;
    }
    // The count is copied out so that the state's lock ends with this statement, before erase
    // destroys the lock along with the entity.
    const uint32_t uHolds = --it->second.state.Lock()->uHolds;
    if (uHolds == 0) {
        entities->erase(it);
    }
    return KRO_S_OK;
}

}  // namespace kroStore

namespace configControl {

// The map stays locked during the copy, so a release on another thread cannot destroy the entity
// meanwhile.
std::optional<EntityState> FindEntity(KroMediaType eKind, uint32_t uCallId) {
    const auto entities = kroStore::TheEntities().Lock();
    const auto it = entities->find({eKind, uCallId});
    return it != entities->end() ? std::optional(it->second.state.Load()) : std::nullopt;
}

size_t LiveEntities() {
    return kroStore::TheEntities().Lock()->size();
}

}  // namespace configControl
