// The displays or the applications of the virtual desktop, as a list that reports its changes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/util/YqSinks.h"
#include "platform/share/ShareSource.h"
#include "platform/util/YqMutex.h"

namespace kro::share_module {

struct SourceDescription {
    uint64_t uId;
    ShareSourceType eType;
    std::string name;
    std::optional<ShareRect> rect;
    uint64_t uHandle;
};

/// Called from any thread; m_mutex guards the list and orders the events. The sink is called on the module's source
/// thread, with no lock held.
class ShareSourceEnumerator final : public IShareSourceEnumerator,
                                    public std::enable_shared_from_this<ShareSourceEnumerator> {
public:
    explicit ShareSourceEnumerator(ShareSourceType eType);

    ShareSourceType GetSourceType() override { return m_eType; }
    void SetSink(IShareSourceEnumSink* pSink) override { m_sink.Set(pSink); }
    void Refresh() override;
    ShareResult GetSourceCount(int32_t* pCount) override;
    ShareResult GetSource(int32_t iIndex, IShareSource** ppSource) override;

    /// Reads the desktop again and reports the differences.
    void Update();
    /// An id of 0 stands for no source.
    void Raise(ShareSourceEvent eEvent, uint64_t uId);

private:
    void Post(ShareSourceEvent eEvent, const std::optional<SourceDescription>& source);

    const ShareSourceType m_eType;
    CYqMutexThread m_mutex;
    std::vector<SourceDescription> m_sources;
    CYqSinkSlot<IShareSourceEnumSink*> m_sink;
};

}  // namespace kro::share_module
