// Everything that the project asks of the operating system.

#include "backends/util/YqNative.h"

#include <filesystem>

#include "backends/util/YqProbe.h"
#include "platform/util/YqSystem.h"
#include "platform/util/YqThread.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <pthread.h>
#endif

namespace fs = std::filesystem;

namespace {

#if defined(_WIN32)

// Finds the module whose image contains pAddress, or gives an empty path when none does. The
// lookup takes no reference, so there is none to release.
fs::path ModuleFile(const void* pAddress) {
    HMODULE hModule = nullptr;
    const DWORD dwFlags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    if (!GetModuleHandleExW(dwFlags, static_cast<LPCWSTR>(pAddress), &hModule)) {
        return {};
    }
    // The buffer has room for the longest path the system can express. The call answers the length
    // without the terminator, or 0 on failure, so the resize leaves exactly the path or nothing.
    std::wstring path(UNICODE_STRING_MAX_CHARS, L'\0');
    path.resize(GetModuleFileNameW(hModule, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

// The altered search looks for the library's own dependencies beside it instead of beside the
// program. It wants backslashes, hence the path by value, which make_preferred rewrites.
void* OpenLibrary(fs::path path) {
    return LoadLibraryExW(path.make_preferred().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

#else

fs::path ModuleFile(const void* pAddress) {
    Dl_info info{};
    std::error_code error;
    // The loader may report the name as it was given, perhaps relative, so it is completed from
    // the current directory. The error overload yields an empty path instead of throwing.
    return dladdr(pAddress, &info) != 0 && info.dli_fname ? fs::absolute(info.dli_fname, error) : fs::path();
}

void* OpenLibrary(const fs::path& path) {
    // Resolving everything now makes a library with missing symbols fail here and not at a later
    // call.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

#endif

// Writes the path as UTF-8 with its terminator, or leaves the buffer untouched and returns false.
// Nothing is truncated: a text of 9 bytes needs uSize of at least 10.
bool CopyPath(const fs::path& path, char* pBuffer, size_t uSize) {
    const std::u8string text = path.u8string();
    if (text.empty() || !pBuffer || text.size() >= uSize) {
        return false;
    }
    *std::copy(text.begin(), text.end(), pBuffer) = '\0';
    return true;
}

}  // namespace

#if defined(_WIN32)

// The backends' process-wide state is never destroyed, so they stay loaded until the process ends, as they do on other
// systems: a host that unloads and reloads the library would otherwise leak that state, and its handles, each time.
// Pinning loads nothing and waits for nothing, as the loader lock requires.
extern "C" BOOL WINAPI DllMain(HINSTANCE hModule, DWORD dwReason, LPVOID) {
    if (dwReason == DLL_PROCESS_ATTACH) {
        HMODULE hPinned = nullptr;
        const DWORD dwFlags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN;
        GetModuleHandleExW(dwFlags, reinterpret_cast<LPCWSTR>(hModule), &hPinned);
    }
    return TRUE;
}

#endif

// Gives the directory of the module, without its file name. Any forced answer makes it fail, even
// a success code, because only the presence of an answer is tested.
bool kro_get_module_path(const void* pAddress, char* pBuffer, size_t uSize) {
    return !YqJournal("kro_get_module_path") && CopyPath(ModuleFile(pAddress).parent_path(), pBuffer, uSize);
}

bool GetCallerModuleName(const void* pAddress, char* pBuffer, size_t uSize) {
    return CopyPath(ModuleFile(pAddress).filename(), pBuffer, uSize);
}

void* YqLoadLibrary(const char* pPath) {
    // The journal comes first, so a call with an empty path is recorded too.
    if (YqJournal("YqLoadLibrary", pPath) || !pPath || !*pPath) {
        return nullptr;
    }
    const std::string_view path(pPath);
    // The char8_t string makes the path read the bytes as UTF-8; a plain char string would go
    // through the code page on Windows.
    return OpenLibrary(std::u8string(path.begin(), path.end()));
}

#if defined(_WIN32)

std::string YqLibraryFileName(const char* pName) {
    return std::string(pName) + ".dll";
}

// To the caller, a forced answer or a hidden name looks just like a symbol that the library lacks.
void* YqFindSymbol(void* pLibrary, const char* pName) {
    return YqJournal("YqFindSymbol", pName) || YqIsSymbolHidden(pName)
               ? nullptr
               : reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(pLibrary), pName));
}

void YqFreeLibrary(void* pLibrary) {
    FreeLibrary(static_cast<HMODULE>(pLibrary));
}

void YqNameThisThread(const std::string& name) {
    // Older systems lack the function.
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    const FARPROC pFunction = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription");
    if (const auto pSet = reinterpret_cast<SetDescription>(reinterpret_cast<void*>(pFunction))) {
        pSet(GetCurrentThread(), std::wstring(name.begin(), name.end()).c_str());
    }
}

YqPriorityChange YqSetThreadPriority(int32_t iPriority) {
    const HANDLE hThread = GetCurrentThread();
    const int32_t iBefore = GetThreadPriority(hThread);
    // The error is read straight after the failed call, before the next system call can overwrite
    // it. The priority is then read back, so the result tells what is in force and not what was
    // asked for.
    const uint32_t uError = SetThreadPriority(hThread, iPriority) ? 0 : GetLastError();
    return {iBefore, GetThreadPriority(hThread), uError};
}

#else

std::string YqLibraryFileName(const char* pName) {
    return "lib" + std::string(pName) + ".so";
}

void* YqFindSymbol(void* pLibrary, const char* pName) {
    return YqJournal("YqFindSymbol", pName) || YqIsSymbolHidden(pName) ? nullptr : dlsym(pLibrary, pName);
}

void YqFreeLibrary(void* pLibrary) {
    dlclose(pLibrary);
}

void YqNameThisThread(const std::string& name) {
    // Linux allows 16 bytes with the terminator and refuses a longer name outright, so a name of
    // 20 characters is cut to its first 15 rather than lost.
    constexpr size_t kLongestName = 15;
    pthread_setname_np(pthread_self(), name.substr(0, kLongestName).c_str());
}

YqPriorityChange YqSetThreadPriority(int32_t) {
    return {};  // Raising it takes a privilege that a host does not have.
}

#endif
