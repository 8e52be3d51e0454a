/*
 * Finds the sharing module's file, loads it and fetches its control through the exported
 * GetShareControl; a missing file and a missing symbol end in the same exception.
 */
#include "support/ShareModule.h"

#include <stdexcept>
#include <string>

#include "platform/util/YqSystem.h"

namespace kro::test {

ShareModule::ShareModule() {
    char szDirectory[2048] = {};
    kro_get_module_path(kShareModuleName, szDirectory, sizeof(szDirectory));
    const std::string path = std::string(szDirectory) + "/" + YqLibraryFileName(kShareModuleName);
    m_pLibrary = YqLoadLibrary(path.c_str());
    void* pGetControl = m_pLibrary ? YqFindSymbol(m_pLibrary, "GetShareControl") : nullptr;
    if (!pGetControl) {
        throw std::runtime_error("cannot load " + path);
    }
    m_pControl = reinterpret_cast<decltype(&share_module::GetShareControl)>(pGetControl)();
}

ShareModule::~ShareModule() {
    // Must precede the unloading, which may unmap the control's code.
    m_pControl->Reset();
    YqFreeLibrary(m_pLibrary);
}

}  // namespace kro::test
