#pragma once

#include <cstdint>

#include "backends/share/ShareControl.h"

namespace kro::test {

/// The control of the sharing module. It keeps the module's file loaded while it lives, whatever the library does,
/// and resets the module when it ends.
class ShareModule {
public:
    ShareModule();
    ShareModule(const ShareModule&) = delete;
    ShareModule& operator=(const ShareModule&) = delete;
    ~ShareModule();

    share_module::IShareControl* operator->() const { return m_pControl; }

private:
    void* m_pLibrary = nullptr;
    share_module::IShareControl* m_pControl = nullptr;
};

/// A virtual window's handle as the capture engine takes it.
inline void* WindowHandle(uint64_t uHandle) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(uHandle));
}

}  // namespace kro::test
