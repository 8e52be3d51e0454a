#pragma once

#include <atomic>
#include <span>

#include "backends/util/YqSinks.h"
#include "platform/audio/ZubCallbacks.h"

namespace zub {

/// The adapters of one kind, each registered once, at a point from 1 to kLastPoint. Any thread.
template <typename Adapter, int32_t kLastPoint>
class CAdapterSet {
public:
    ZubResult Add(Adapter* pAdapter, int32_t ePoint) {
        if (!pAdapter || ePoint < 1 || ePoint > kLastPoint) {
            return ZUB_E_INVALID_PARAMETER;
        }
        m_uCount += m_entries.Add({pAdapter, ePoint}) ? 1 : 0;
        return ZUB_OK;
    }

    ZubResult Remove(Adapter* pAdapter) {
        if (!m_entries.Remove({pAdapter, 0})) {
            return ZUB_E_INVALID_PARAMETER;
        }
        --m_uCount;
        return ZUB_OK;
    }

    template <typename F>
    void CallAt(int32_t ePoint, F&& call) {
        if (m_uCount != 0) {
            m_entries.ForEach([&](const Entry& entry) {
                if (entry.ePoint == ePoint) {
                    call(*entry.pAdapter);
                }
            });
        }
    }

    size_t Size() const { return m_uCount; }

private:
    struct Entry {
        bool operator==(const Entry& other) const { return pAdapter == other.pAdapter; }

        Adapter* pAdapter;
        int32_t ePoint;
    };

    CYqSinkList<Entry> m_entries;
    std::atomic<size_t> m_uCount = 0;  ///< Spares the usual, empty case the lock.
};

/// Where the client listens to, and changes, the blocks that pass through an engine. Any thread.
struct Taps {
    void Listen(ZubTapPoint ePoint, std::span<const int16_t> block, uint32_t uRate, uint32_t uSSRC = 0);
    void Process(ZubProcessingPoint ePoint, std::span<int16_t> block, uint32_t uRate);

    CAdapterSet<IZubAeAudioDataExternalTransport, ZubTapPoint_StreamDecoded> listeners;
    CAdapterSet<IZubAeMediaExternalProcessing, ZubProcessingPoint_PlaybackLate> processors;
};

}  // namespace zub
