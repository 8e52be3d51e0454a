// The exports that describe the library, and those that only pass a call on.
#include <algorithm>
#include <string_view>

#include "core/KroGlobals.h"
#include "core/KroJson.h"
#include "core/KroOutValue.h"
#include "core/KroTrace.h"
#include "engine/KroLibraryState.h"
#include "platform/config/KroConfigHelper.h"
#include "platform/rtp/RTPLibrary.h"
#include "platform/video/DaxLibrary.h"
#include "screen/KroAsModule.h"

using namespace kro;

namespace {

constexpr struct {
    const char* pName;
    int32_t iPriority;
} AIModuleTable[] = {{"pellit", 1}, {"zrk_engine", 2}, {"fenra", 3}, {"vorn", 3}};

constexpr uint32_t kFenraVersionGroup = 5;

KroResult CopyWholeText(std::string_view text, char* pBuffer, int32_t* pLength) {
    if (!pBuffer || !pLength || *pLength < 0) {
        return KRO_E_INVALIDARG;
    }
    std::fill_n(pBuffer, *pLength, '\0');
    if (*pLength <= std::ssize(text)) {
        return KRO_E_OUTOFMEMORY;
    }
    *pLength = static_cast<int32_t>(text.copy(pBuffer, text.size()));
    return KRO_S_OK;
}

std::string DescribeAIModules() {
    JsonValue description;
    for (const auto& row : AIModuleTable) {
        JsonValue entry;
        entry.Member("name") = JsonValue(row.pName);
        entry.Member("priority") = JsonValue(row.iPriority);
        description.Member("modules").Append(std::move(entry));
    }
    return description.ToString();
}

nasp::AggregateNetworkMetricStats UnmeasuredMetrics() {
    nasp::AggregateNetworkMetricStats stats{};
    stats.ratios[2] = 1.0f;
    for (auto& entry : stats.entries) {
        entry.uKind = KroNetworkMetrics::kUnknownKind;
    }
    return stats;
}

void CopyMetrics(const nasp::AggregateNetworkMetricStats& stats, KroNetworkMetrics& host) {
    for (size_t i = 0; i < std::size(host.blocks); ++i) {
        std::ranges::copy(stats.blocks[i], host.blocks[i]);
    }
    std::ranges::copy(stats.ratios, host.ratios);
    host.uFlag = stats.uFlag;
    // The last entry is the host's own.
    for (size_t i = 0; i + 1 < std::size(host.entries); ++i) {
        host.entries[i].uKind = std::min(stats.entries[i].uKind, KroNetworkMetrics::kUnknownKind);
        host.entries[i].uValue = stats.entries[i].uValue;
        std::ranges::copy(stats.entries[i].values, host.entries[i].values);
    }
}

}  // namespace

KroResult KroGetVersion(KroVersionRecord* pVersion) {
    return WriteOut(pVersion, kVersion);
}

KroResult KroGetBuildInfo(char* pBuffer, int32_t* pLength) {
    return CopyWholeText(kBuildInfo, pBuffer, pLength);
}

KroResult KroGetFenraSDKVersion(char* pBuffer, int32_t* pLength) {
    const auto pConfig = GetConfigHelper();
    return CopyWholeText(pConfig ? pConfig->GetKroConfig(kFenraVersionGroup, "FenraSDKVersion").ToString() : "",
                         pBuffer, pLength);
}

KroResult KroGetFenraVersion(char*, int32_t*) {
    return KRO_E_FAIL;
}

KroResult KroGetAIModuleDescription(char* pBuffer, int32_t* pLength) {
    if (!pBuffer || !pLength || *pLength < 1) {
        return KRO_E_INVALIDARG;
    }
    std::fill_n(pBuffer, *pLength, '\0');
    DescribeAIModules().copy(pBuffer, static_cast<size_t>(*pLength - 1));
    KRO_INFO("KroGetAIModuleRequiredVersion, version:" << pBuffer);
    return KRO_S_OK;
}

KroResult KroGetNetworkMetrics(KroNetworkMetrics* pMetrics, const uint8_t* pData, uint32_t uLength) {
    if (!pMetrics) {
        return KRO_E_INVALIDARG;
    }
    nasp::AggregateNetworkMetricStats stats = UnmeasuredMetrics();
    nasp::NASPGetNetworkMetrics(&stats, pData, uLength);
    CopyMetrics(stats, *pMetrics);
    return KRO_S_OK;
}

bool KroDeviceSupportCVORecv() {
    return tolan::TolanDaxDeviceSupportCVORecv();
}

bool KroDeviceSupportCVOSend() {
    return tolan::TolanDaxDeviceSupportCVOSend();
}

KroResult KroSetFenraSDKSetUnrecoverableErrorCallback(KroUnrecoverableErrorCallback pCallback) {
    return tolan::TolanDaxSetFenraSDKUnrecoverableErrorCallback(pCallback);
}

KroResult KroLaunchRYLHost() {
    return MapShareEngineResult(CKroAsModule::LaunchRYLHost());
}

KroResult KroStopRYLHost() {
    return MapShareEngineResult(CKroAsModule::StopRYLHost());
}

int32_t KroGetWindowDisplayAffinity(void* pWindow, uint32_t* pAffinity) {
    return CKroAsModule::GetWindowDisplayAffinity(pWindow, pAffinity);
}

int32_t KroSetWindowDisplayAffinity(void* pWindow, uint32_t uAffinity) {
    return CKroAsModule::SetWindowDisplayAffinity(pWindow, uAffinity);
}
