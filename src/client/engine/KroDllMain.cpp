#ifdef _WIN32

#include <windows.h>

// Nothing starts at load, and the library keeps nothing per thread.
extern "C" BOOL WINAPI DllMain(HINSTANCE hModule, DWORD dwReason, LPVOID) {
    if (dwReason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(hModule);
    }
    return TRUE;
}

#endif
