#pragma once

#include <memory>

#include "platform/util/RefPtr.h"
#include "platform/util/YqMutex.h"

namespace tolan {
class IDaxVideoSampleAllocator;
}
namespace kroStore {
class KroConfigHelper;
}

// What the whole process shares. Any thread may call these functions at any time, also from a host's static
// destructors: nothing here is ever destroyed.
namespace kro {

/// Held around every call into the application-sharing module, and while it is loaded or unloaded.
CYqMutexThreadRecursive& AsModuleMutex();
/// Held for the length of KroInit and KroUninit.
CYqMutexThreadRecursive& InitMutex();
/// Guards the table of package allocators and their reference counts. Taken before an allocator's own lock.
CYqMutexThreadRecursive& AllocatorTableMutex();

/// The allocator of video samples; null outside KroInit .. KroUninit.
RefPtr<tolan::IDaxVideoSampleAllocator> GetVideoSampleAllocator();
void SetVideoSampleAllocator(RefPtr<tolan::IDaxVideoSampleAllocator> pAllocator);

/// The configuration helper of call id 0; null outside KroInit .. KroUninit.
std::shared_ptr<kroStore::KroConfigHelper> GetConfigHelper();
/// A helper that is still set when the library is unloaded is released then.
void SetConfigHelper(std::shared_ptr<kroStore::KroConfigHelper> pHelper);

}  // namespace kro
