#include "backends/video/DaxControl.h"
#include "backends/video/Objects.h"
#include "platform/video/DaxLibrary.h"

using daxControl::LibrarySettings;

namespace tolan {
namespace {

CYqGuarded<LibrarySettings>& TheSettings() {
    static CYqNeverDestroyed<CYqGuarded<LibrarySettings>> s_settings;
    return *s_settings;
}

template <typename T>
KroResult Store(T LibrarySettings::*pField, T value) {
    (*TheSettings().Lock()).*pField = std::move(value);
    return KRO_S_OK;
}

KroResult StorePath(const char* pCall, std::string LibrarySettings::*pField, const char* pPath, uint32_t uLength) {
    YQ_PROBE(pCall, uLength);
    return pPath ? Store(pField, std::string(pPath, uLength)) : KRO_E_INVALIDARG;
}

bool HasAbility(const char* pCall) {
    return YqJournal(pCall).value_or(0) != 0;
}

}  // namespace

// Every object owns its threads and memory, so there is nothing to set up or to take down.
KroResult TolanDaxInit(uint32_t dwReserved) {
    return YqJournal("TolanDaxInit", dwReserved).value_or(KRO_S_OK);
}

KroResult TolanDaxUninit() {
    return YqJournal("TolanDaxUninit").value_or(KRO_S_OK);
}

KroResult TolanDaxSetDataDumpFlag(uint32_t uFlag) {
    YQ_PROBE("TolanDaxSetDataDumpFlag", uFlag);
    return Store(&LibrarySettings::uDumpFlag, uFlag);
}

KroResult TolanDaxSetDataDumpPath(const char* pPath, uint32_t uLength) {
    return StorePath("TolanDaxSetDataDumpPath", &LibrarySettings::dumpPath, pPath, uLength);
}

KroResult TolanDaxSetClientLogPath(const char* pPath, uint32_t uLength) {
    return StorePath("TolanDaxSetClientLogPath", &LibrarySettings::clientLogPath, pPath, uLength);
}

KroResult TolanDaxSetFenraLibPath(const char* pPath, uint32_t uLength) {
    return StorePath("TolanDaxSetFenraLibPath", &LibrarySettings::fenraLibPath, pPath, uLength);
}

KroResult TolanDaxSetZRKDirPath(const char* pPath, uint32_t uLength) {
    return StorePath("TolanDaxSetZRKDirPath", &LibrarySettings::zrkDirPath, pPath, uLength);
}

KroResult TolanDaxGetZRKDirPath(char* pBuffer, uint32_t uSize) {
    YQ_PROBE("TolanDaxGetZRKDirPath", uSize);
    const std::string path = TheSettings().Lock()->zrkDirPath;
    if (!pBuffer || uSize < path.size()) {
        return KRO_E_INVALIDARG;
    }
    std::memcpy(pBuffer, path.c_str(), std::min<size_t>(uSize, path.size() + 1));
    return KRO_S_OK;
}

KroResult TolanDaxSetVideoFramework(uint32_t uFramework) {
    YQ_PROBE("TolanDaxSetVideoFramework", uFramework);
    return Store(&LibrarySettings::uFramework, uFramework);
}

KroResult TolanDaxVideoCapFramework(VideoCapFrameworkRecord* pRecord) {
    YQ_PROBE("TolanDaxVideoCapFramework");
    VideoCapFrameworkRecord record{};
    const auto settings = TheSettings().Lock();
    record.uFramework = settings->uFramework;
    record.bSystemBufferPool = settings->bSystemBufferPool ? 1 : 0;
    return Answer(pRecord, record);
}

KroResult TolanDaxSetSystemBufferPool(bool bUse) {
    YQ_PROBE("TolanDaxSetSystemBufferPool", bUse);
    return Store(&LibrarySettings::bSystemBufferPool, bUse);
}

bool TolanDaxGetSystemBufferPool() {
    return TheSettings().Lock()->bSystemBufferPool;
}

KroResult TolanDaxSetFenraSDKUnrecoverableErrorCallback(KroUnrecoverableErrorCallback pCallback) {
    YQ_PROBE("TolanDaxSetFenraSDKUnrecoverableErrorCallback");
    return Store(&LibrarySettings::pErrorCallback, pCallback);
}

bool TolanDaxSupportGestureFilter() {
    return HasAbility("TolanDaxSupportGestureFilter");
}

bool TolanIsSupportRetouchFilter() {
    return HasAbility("TolanIsSupportRetouchFilter");
}

bool TolanDaxSupportMP4VBG() {
    return HasAbility("TolanDaxSupportMP4VBG");
}

bool TolanDaxDeviceSupportCVORecv() {
    return HasAbility("TolanDaxDeviceSupportCVORecv");
}

bool TolanDaxDeviceSupportCVOSend() {
    return HasAbility("TolanDaxDeviceSupportCVOSend");
}

bool TolanDaxCheckHardwareAcceleratorSupportH264() {
    return HasAbility("TolanDaxCheckHardwareAcceleratorSupportH264");
}

uint32_t TolanDaxCheckHardwareAcceleratorDecoderSupport(uint32_t uWanted) {
    return YqJournal("TolanDaxCheckHardwareAcceleratorDecoderSupport", uWanted).value_or(0);
}

}  // namespace tolan

LibrarySettings daxControl::ReadLibrarySettings() {
    return tolan::TheSettings().Load();
}

void daxControl::Reset() {
    tolan::TheSettings().Store({});
    SetCameras({MakeCamera(0)});
}
