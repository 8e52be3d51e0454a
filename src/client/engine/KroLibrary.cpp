// The exports that start and end the library, install its sinks and make its root objects.
#include "kro/KroLibrary.h"

#include "core/KroGlobals.h"
#include "core/KroPackageAllocatorRegistry.h"
#include "engine/KroFactory.h"
#include "engine/KroLibraryState.h"
#include "engine/KroMediaEngine.h"
#include "platform/rtp/RTPLibrary.h"
#include "platform/util/YqThread.h"
#include "platform/video/DaxLibrary.h"
#include "platform/video/DaxVideoSample.h"
#include "screen/KroAsModule.h"

using namespace kro;

namespace {

// No platform that the library runs on has such a mode, but log readers expect the field.
constexpr int32_t g_AndroidAudioMode = -1;

uint32_t g_uGlobalRef = 0;  // Guarded by InitMutex().
std::atomic<IKroTraceSink*> g_pTraceSink{nullptr};

void TraceSinkForwarder(uint32_t uLevel, const char* pText) {
    if (IKroTraceSink* pSink = g_pTraceSink.load()) {
        pSink->OnTrace(uLevel, pText);
    }
}

// The backends stay loaded when the library is unloaded; from then on they must not call TraceSinkForwarder.
struct ForgetTraceSinkAtUnload {
    ForgetTraceSinkAtUnload() = default;
    ForgetTraceSinkAtUnload(const ForgetTraceSinkAtUnload&) = delete;
    ForgetTraceSinkAtUnload& operator=(const ForgetTraceSinkAtUnload&) = delete;
    ~ForgetTraceSinkAtUnload() { set_util_external_trace_sink(nullptr); }
} g_forgetTraceSinkAtUnload;

void TraceVersion() {
    CYqTextFormator version;
    version << kVersion.uMajor << "." << kVersion.uMinor << "." << kVersion.uPatch << "." << kVersion.uBuild;
    KRO_INFO("KroInit SDK version = [" << version.Text() << "], build number = [" << kBuildInfo << "],KRO version:"
                                       << version.Text() << ", build timestamp:" __DATE__ " " __TIME__ ",[CheckPoint]");
}

void CreateSampleAllocator() {
    constexpr uint32_t kAlignment = 64;
    constexpr uint32_t kKeepUnusedMs = 30000;
    RefPtr<tolan::IDaxVideoSampleAllocator> pAllocator;
    tolan::CreateVideoSampleAllocator2(kAlignment, pAllocator.Receive(), kKeepUnusedMs, kKeepUnusedMs);
    SetVideoSampleAllocator(std::move(pAllocator));
}

void ShutDown() {
    if (nasp::NASPUninit() != KRO_S_OK) {
        KRO_WARNING("KroUninit uninit nasp fail");
    }
    YqUtilCleanup();
    SetVideoSampleAllocator(nullptr);
    if (tolan::TolanDaxUninit() != KRO_S_OK) {
        KRO_WARNING("KroUninit unint daxclient fail");
    }
    CKroAsModule::Uninit();
    CZubAudioEngineWrapperManager::DestroyInstance();
    SetConfigHelper(nullptr);
}

}  // namespace

KroResult KroInit(uint32_t dwReserved) {
    KRO_ENTRY("kro::KroInit", 150, KRO_PAIR(dwReserved));
    const std::lock_guard lock(InitMutex());
    if (g_uGlobalRef != 0) {
        ++g_uGlobalRef;
        KRO_INFO("KroInit done already, g_uGlobalRef=" << g_uGlobalRef);
        return KRO_S_OK;
    }
    TraceVersion();
    if (tolan::TolanDaxInit(dwReserved) != KRO_S_OK) {
        KRO_WARNING("KroInit init daxclient fail");
        return KRO_E_FAIL;
    }
    CreateSampleAllocator();
    YqUtilInit();
    if (nasp::NASPInit() != KRO_S_OK) {
        KRO_WARNING("KroInit init nasp fail");
    }
    g_uGlobalRef = 1;
    SetConfigHelper(
        std::shared_ptr<kroStore::KroConfigHelper>(new (std::nothrow) kroStore::KroConfigHelper(kLibraryCallId)));
    KRO_INFO("KroInit end");
    return KRO_S_OK;
}

KroResult KroUninit() {
    KRO_ENTRY("kro::KroUninit", 198);
    const std::lock_guard lock(InitMutex());
    if (g_uGlobalRef == 0) {
        KRO_WARNING("KroUninit done already, g_uGlobalRef=" << g_uGlobalRef);
    } else if (--g_uGlobalRef != 0) {
        KRO_INFO("KroUninit still using, g_uGlobalRef=" << g_uGlobalRef);
    } else {
        ShutDown();
    }
    return KRO_S_OK;
}

KroResult KroSetTraceSink(IKroTraceSink* pSink) {
    g_pTraceSink = pSink;
    set_util_external_trace_sink(pSink ? TraceSinkForwarder : nullptr);
    return KRO_S_OK;
}

KroResult KroSetTraceMaxLevel(int32_t iLevel) {
    set_external_trace_mask(iLevel);
    return KRO_S_OK;
}

KroResult KroSetCrashEventFunc(KroCrashEventFunc pCallback) {
    set_util_external_crash_sink(pCallback);
    return KRO_S_OK;
}

KroResult KroCreateMediaEngineEx(IKroMediaEngine** ppEngine, bool bSharedEngine, uint32_t callId, bool bTrainUse) {
    KRO_ENTRY("kro::KroCreateMediaEngineEx", 274, KRO_PAIR(bSharedEngine) << KRO_PAIR(callId) << KRO_PAIR(bTrainUse));
    const auto configure = [&](CKroMediaEngine& engine) {
        engine.SetCaptureRawDataEnable(false);
        engine.SetPlaybackRawDataEnable(false);
        engine.SetTrainSolutionFlag(bTrainUse);
        engine.SetIOSVPIOEnable(g_bEnableIOSVPIO);
        engine.SetIOSSessionControlDisable(g_bDisableIOSAudioSessionCtrl);
        engine.SetQHAECEnable(g_bEnableQHAEC);
        KRO_INFO("KroCreateMediaEngineEx, end. bSingleEngine=" << bSharedEngine << KRO_PAIR(callId)
                                                               << KRO_PAIR(bTrainUse)
                                                               << ",g_AndroidAudioMode= " << g_AndroidAudioMode);
        return KRO_S_OK;
    };
    return CreateObject<CKroMediaEngine>(ppEngine, InitRule::NonZeroFails, configure, bSharedEngine, callId);
}

KroResult KroCreateMediaEngine(IKroMediaEngine** ppEngine) {
    return KroCreateMediaEngineEx(ppEngine, false, 0, false);
}

KroResult KroCreateMediaPackageAllocator(uint32_t, IKroMediaPackageAllocator** ppAllocator) {
    return CKroPackageAllocatorRegistry::Instance().GetAllocator(0, ppAllocator);
}

KroResult KroDestoryMediaPackageAllocator() {
    return KRO_S_OK;
}
