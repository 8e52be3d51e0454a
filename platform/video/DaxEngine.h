// The video engine's object for one track: it creates and owns that track's channels.
#pragma once

#include "platform/video/DaxListenChannel.h"
#include "platform/video/DaxSourceChannel.h"

namespace tolan {

enum ApplicationType : uint32_t {
    DAX_REALTIME_APP = 0,
};

enum ListenThreadMode : uint32_t {
    ListenThreadMode_Shared = 0,
    ListenThreadMode_Own = 1,
};

/// Channels are handed out without a reference. Deleting one, or the engine's last release, stops it and returns when
/// no other thread is inside its sinks or consumers. With a null allocator a channel pools its samples itself.
class KRO_INTERFACE IDaxEngine : public IVxUnknown {
public:
    /// `eSourceType` is a `kro::KroVideoSourceType`.
    virtual KroResult CreateVideoSourceChannel(uint32_t uLabel, uint32_t eApplication, uint32_t eSourceType,
                                               IDaxVideoSampleAllocator* pAllocator,
                                               IDaxVideoSourceChannel** ppChannel) = 0;
    virtual KroResult DeleteVideoSourceChannel(uint32_t uChannelId) = 0;
    /// `eThreadMode` is a `ListenThreadMode` and `eCodec` an `EngineCodec`.
    virtual KroResult CreateVideoListenChannel(uint32_t uLabel, uint32_t eThreadMode, kro::KroVideoRawType eOutputType,
                                               uint32_t eCodec, uint32_t eApplication,
                                               IDaxVideoSampleAllocator* pAllocator,
                                               IDaxVideoListenChannel** ppChannel) = 0;
    virtual KroResult DeleteVideoListenChannel(uint32_t uChannelId) = 0;
    virtual KroResult InitKroConfig(uint32_t uCallId, uint32_t eSessionType, uint32_t eDirection) = 0;

protected:
    ~IDaxEngine() = default;
};

KRO_PLATFORM_API KroResult TolanDaxCreateEngine(IDaxEngine** ppEngine);

}  // namespace tolan
