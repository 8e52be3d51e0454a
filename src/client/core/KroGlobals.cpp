#include "core/KroGlobals.h"

#include <utility>

#include "platform/util/YqGuarded.h"
#include "platform/util/YqNeverDestroyed.h"
#include "platform/video/DaxVideoSample.h"

namespace kro {
namespace {

struct Globals {
    CYqMutexThreadRecursive asModuleMutex;
    CYqMutexThreadRecursive initMutex;
    CYqMutexThreadRecursive allocatorTableMutex;
    CYqGuarded<RefPtr<tolan::IDaxVideoSampleAllocator>> videoSampleAllocator;
    CYqGuarded<std::shared_ptr<kroStore::KroConfigHelper>> configHelper;
};

Globals& TheGlobals() {
    static const CYqNeverDestroyed<Globals> s_globals;
    return *s_globals;
}

struct ReleaseConfigHelperAtExit {
    ~ReleaseConfigHelperAtExit() { TheGlobals().configHelper.Store(nullptr); }
};

}  // namespace

CYqMutexThreadRecursive& AsModuleMutex() {
    return TheGlobals().asModuleMutex;
}

CYqMutexThreadRecursive& InitMutex() {
    return TheGlobals().initMutex;
}

CYqMutexThreadRecursive& AllocatorTableMutex() {
    return TheGlobals().allocatorTableMutex;
}

RefPtr<tolan::IDaxVideoSampleAllocator> GetVideoSampleAllocator() {
    return TheGlobals().videoSampleAllocator.Load();
}

void SetVideoSampleAllocator(RefPtr<tolan::IDaxVideoSampleAllocator> pAllocator) {
    TheGlobals().videoSampleAllocator.Store(std::move(pAllocator));
}

std::shared_ptr<kroStore::KroConfigHelper> GetConfigHelper() {
    return TheGlobals().configHelper.Load();
}

void SetConfigHelper(std::shared_ptr<kroStore::KroConfigHelper> pHelper) {
    // Built after the first helper, so it runs before the exit routines of whatever that helper needs.
    static const ReleaseConfigHelperAtExit s_releaseAtExit;
    TheGlobals().configHelper.Store(std::move(pHelper));
}

}  // namespace kro
