#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/PlatformExport.h"

/// Generations of the operating system, in ascending order.
enum WIN_OS : uint32_t {
    WIN_OS_FirstWithModernCapture = 11,
    WIN_OS_Current = 13,
};

KRO_PLATFORM_API WIN_OS ZubGetOSVersion();
/// The machine's model name; may be empty.
KRO_PLATFORM_API std::string kro_get_devicemodel();

/// Switches that a developer sets on one machine.
class KRO_PLATFORM_API CKroDebugConfig {
public:
    static constexpr uint32_t kUnset = 0xFAFAFAFA;
    static uint32_t GetValue(uint32_t uKey);
};

// Paths and names are UTF-8. The two getters answer false when there is no such module or the text does not fit.

/// The directory, without a closing separator, of the module that holds the address.
KRO_PLATFORM_API bool kro_get_module_path(const void* pAddress, char* pBuffer, size_t uSize);
/// The file name of the module that holds the address.
KRO_PLATFORM_API bool GetCallerModuleName(const void* pAddress, char* pBuffer, size_t uSize);

/// The file name that this system gives a shared library: "libname.so" or "name.dll".
KRO_PLATFORM_API std::string YqLibraryFileName(const char* pName);
/// Null when the library cannot be loaded.
KRO_PLATFORM_API void* YqLoadLibrary(const char* pPath);
KRO_PLATFORM_API void* YqFindSymbol(void* pLibrary, const char* pName);
KRO_PLATFORM_API void YqFreeLibrary(void* pLibrary);
