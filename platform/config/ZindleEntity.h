#pragma once

#include <cstdint>

#include "kro/KroResult.h"
#include "kro/KroTypes.h"
#include "platform/PlatformExport.h"

namespace kro {
struct KroMediaSyncStatistics;
struct KroVideoStatistics;
}  // namespace kro

namespace kroStore {

/// Where tracks and engines collect the statistics of one kind of media in one call. Works from any thread.
class IZindleEntity {
public:
    virtual uint32_t GetCallId() const = 0;

    /// Writes the record that was last reported; zeros before the first report.
    virtual kro::KroResult GetStatistics(kro::KroVideoStatistics* pStatistics) = 0;
    virtual void ReportVideoStatistics(const kro::KroVideoStatistics& statistics) = 0;

    virtual void SetBitRate(uint32_t uBitsPerSecond) = 0;
    virtual void SetSharingValue(uint32_t uValue) = 0;
    virtual void SetCaptureErrorCount(uint32_t uCount) = 0;
    virtual void ReportBitrate(int32_t iChannel, uint32_t uBitsPerSecond) = 0;
    virtual void ReportSyncStatistics(int32_t iChannel, const kro::KroMediaSyncStatistics& statistics) = 0;

protected:
    ~IZindleEntity() = default;
};

/// One more hold on the entity of that kind and call.
KRO_PLATFORM_API kro::KroResult createZindleEntity(kro::KroMediaType eKind, uint32_t uCallId, IZindleEntity** ppEntity);
/// Gives a hold back. The pointer alone identifies the entity.
KRO_PLATFORM_API kro::KroResult releaseZindleEntity(kro::KroMediaType eKind, uint32_t uCallId, IZindleEntity* pEntity);

}  // namespace kroStore
