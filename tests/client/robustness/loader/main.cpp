// A host that does not link the library: it loads it from the path given, uses it and unloads it, several times.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "../ProcessCensus.h"
#include "backends/video/DaxControl.h"
#include "kro/KroLibrary.h"
#include "kro/KroLocalVideoTrack.h"
#include "kro/KroMediaEngine.h"
#include "kro/KroMediaSession.h"
#include "kro/KroRemoteAudioTrack.h"
#include "kro/KroScreenSource.h"
#include "kro/KroVideoPreviewTrack.h"
#include "platform/util/RefPtr.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

namespace {

using namespace kro;
using Path = std::filesystem::path;

#if defined(_WIN32)

void* Load(const Path& path) {
    return LoadLibraryW(path.c_str());
}
void* FindSymbol(void* pLibrary, const char* pName) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(pLibrary), pName));
}
void Unload(void* pLibrary) {
    FreeLibrary(static_cast<HMODULE>(pLibrary));
}
bool IsLoaded(const Path& path) {
    return GetModuleHandleW(path.filename().c_str()) != nullptr;
}

#else

void* Load(const Path& path) {
    return dlopen(path.c_str(), RTLD_NOW);
}
void* FindSymbol(void* pLibrary, const char* pName) {
    return dlsym(pLibrary, pName);
}
void Unload(void* pLibrary) {
    dlclose(pLibrary);
}
bool IsLoaded(const Path& path) {
    return dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD) != nullptr;
}

#endif

#define EXPORTED(pLibrary, name) reinterpret_cast<decltype(&name)>(FindSymbol(pLibrary, #name))

void Require(bool bHolds, const char* pWhat) {
    if (!bHolds) {
        std::fprintf(stderr, "Not true: %s\n", pWhat);
        std::_Exit(EXIT_FAILURE);
    }
}

/// The system lists a thread for a moment after it has been joined.
bool ThreadsFallTo(size_t uCount) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (test::ThreadCount() > uCount && std::chrono::steady_clock::now() < limit) {
        std::this_thread::yield();
    }
    return test::ThreadCount() <= uCount;
}

/// Wakes each backend and the sharing module.
void UseEngine(void* pLibrary) {
    RefPtr<IKroMediaEngine> pMediaEngine;
    Require(EXPORTED(pLibrary, KroCreateMediaEngine)(pMediaEngine.Receive()) == KRO_S_OK, "an engine is made");
    const auto pEngine = Query<IKroMediaEngineInternal>(pMediaEngine);
    RefPtr<IKroMediaSession> pSession;
    RefPtr<IKroRemoteAudioTrack> pAudio;
    RefPtr<IKroVideoPreviewTrack> pPreview;
    RefPtr<IKroLocalVideoTrack> pCamera;
    RefPtr<IKroScreenSourceEnumerator> pScreens;
    pEngine->CreateMediaSession(KroSessionType_Audio, pSession.Receive());
    pEngine->CreateRemoteAudioTrack(pAudio.Receive());
    pEngine->CreateVideoPreviewTrack(pPreview.Receive());
    pEngine->CreateLocalVideoTrack(pCamera.Receive());
    pEngine->CreateScreenSourceEnumerator(pScreens.Receive(), KroScreenSourceType_Desktop, false);
    Require(pSession && pAudio && pPreview && pCamera && pScreens, "the engine makes its objects");
    Require(pSession->AddTrack(pAudio.Get()) == KRO_S_OK && pAudio->Start() == KRO_S_OK, "audio starts");
    Require(pPreview->Start() == KRO_S_OK, "the camera starts");
    Require(pCamera->Start() == KRO_S_OK, "a camera track starts");
    uint32_t uScreens = 0;
    Require(pScreens->GetNumber(&uScreens) == KRO_S_OK && uScreens > 0, "the sharing module finds a screen");
}

}  // namespace

int main(int argc, char** argv) {
    Require(argc == 2, "the one argument is the path of the library");
    const Path path = Path(argv[1]).make_preferred();
    const size_t uThreads = test::InitialThreadCount();
    // The first use leaves the backends' state behind, for they stay loaded, as do two handles and some forty kilobytes
    // at each later use if they do not. With MinGW's thread library a standard mutex frees neither its lock nor the
    // event of a contended one when it is destroyed, so there a use seems to leave some hundred bytes, and now and then
    // one handle.
    constexpr size_t kWarmUps = 2;
    constexpr size_t kLeftPerUse = 4 * 1024;
#if defined(_WIN32)
    constexpr size_t kHandlesPerUse = 1;
#else
    constexpr size_t kHandlesPerUse = 0;
#endif
    const daxControl::Camera camera = daxControl::MakeCamera(1);
    size_t uUses = 0;
    size_t uDescriptors = 0;
    size_t uHeap = 0;
    for (const bool bUse : {false, true, true, true, true, true, true, true}) {
        Require(!IsLoaded(path), "the library is not loaded yet");
        void* pLibrary = Load(path);
        Require(pLibrary != nullptr, "the library loads");
        Require(ThreadsFallTo(uThreads), "loading starts no thread");
        if (bUse) {
            Require(EXPORTED(pLibrary, KroInit)(0) == KRO_S_OK, "KroInit succeeds");
            UseEngine(pLibrary);
            EXPORTED(pLibrary, KroUninit)();
        }
        Unload(pLibrary);
        Require(!IsLoaded(path), "the library unloads");
        // The video engine stays loaded: a camera that comes and goes now must reach nothing of the library.
        daxControl::PlugCamera(camera);
        daxControl::UnplugCamera(camera.uniqueName);
        Require(ThreadsFallTo(uThreads), "no thread is left");
        if (bUse && ++uUses == kWarmUps) {
            uDescriptors = test::DescriptorCount();
            uHeap = test::HeapBytes();
        } else if (bUse && uUses > kWarmUps) {
            const size_t uLaterUses = uUses - kWarmUps;
            Require(test::DescriptorCount() <= uDescriptors + uLaterUses * kHandlesPerUse, "no handle is left");
            const size_t uAllowed = uHeap + test::HeapUncertainty() + uLaterUses * kLeftPerUse;
            Require(test::HeapBytes() <= uAllowed, "no memory is left");
        }
    }
    return EXIT_SUCCESS;
}
