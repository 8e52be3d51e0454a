#include "backends/rtp/RtpLibrary.h"

#include <algorithm>

#include "backends/rtp/NaspControl.h"
#include "platform/util/YqNeverDestroyed.h"

using namespace kro;

namespace nasp {
namespace {

/// The one readable option whose value has a length of its own; the others are 32-bit numbers, 0 until they are set.
constexpr uint32_t kTextOption = 2;
constexpr uint32_t kReadableOptions[] = {0, 1, kTextOption, 4};

}  // namespace

CYqGuarded<LibraryState>& TheLibrary() {
    static CYqNeverDestroyed<CYqGuarded<LibraryState>> s_library;
    return *s_library;
}

// Sessions hold all that needs starting or ending, so these two have nothing to do.
KroResult NASPInit() {
    return YqJournal(__func__).value_or(KRO_S_OK);
}

KroResult NASPUninit() {
    return YqJournal(__func__).value_or(KRO_S_OK);
}

KroResult NASPSetOption(uint32_t uOption, const void* pValue, uint32_t uSize) {
    YQ_PROBE(__func__, uOption, uSize);
    if (pValue == nullptr || uSize == 0) {
        return KRO_E_INVALIDARG;
    }
    const auto* pBytes = static_cast<const uint8_t*>(pValue);
    TheLibrary().Lock()->options[uOption].assign(pBytes, pBytes + uSize);
    return KRO_S_OK;
}

KroResult NASPGetOption(uint32_t uOption, void* pValue, uint32_t* pSize) {
    YQ_PROBE(__func__, uOption);
    if (pValue == nullptr || pSize == nullptr || std::ranges::count(kReadableOptions, uOption) == 0) {
        return KRO_E_INVALIDARG;
    }
    std::vector<uint8_t> value = naspControl::StoredOption(uOption);
    if (uOption != kTextOption) {
        value.resize(sizeof(uint32_t));
    }
    if (std::exchange(*pSize, static_cast<uint32_t>(value.size())) < value.size()) {
        return KRO_E_OUTOFMEMORY;
    }
    std::ranges::copy(value, static_cast<uint8_t*>(pValue));
    return KRO_S_OK;
}

void EnableDefaultServer4PrimaryIp(bool bEnable) {
    YqJournal(__func__, bEnable);
}

KroResult NASPGetNetworkMetrics(AggregateNetworkMetricStats* pStats, const uint8_t* /*pData*/, uint32_t uLength) {
    YQ_PROBE(__func__, uLength);
    *pStats = TheLibrary().Lock()->metrics.value_or(*pStats);
    return KRO_S_OK;
}

int32_t CNetworkIndicator::GetNetworkIndex(NetworkDirection eDirection) {
    YqJournal(__func__, eDirection);
    const auto library = TheLibrary().Lock();
    const auto found = library->networkIndexes.find(eDirection);
    return found == library->networkIndexes.end() ? 0 : found->second;
}

}  // namespace nasp

namespace naspControl {

using nasp::TheLibrary;

std::vector<std::shared_ptr<nasp::SessionCallbacks>> Sessions() {
    std::vector<std::shared_ptr<nasp::SessionCallbacks>> sinks;
    const auto library = TheLibrary().Lock();
    for (const auto& pSession : library->sessions) {
        sinks.emplace_back(pSession, &pSession->Callbacks());
    }
    return sinks;
}

std::vector<uint8_t> StoredSetting(size_t uSession, const std::string& sSetter, uint32_t uIndex) {
    const auto pSession = TheLibrary().Lock()->sessions.at(uSession);
    return pSession->Lock()->stored.Get(sSetter, uIndex);
}

std::vector<uint8_t> StoredOption(uint32_t uOption) {
    const auto library = TheLibrary().Lock();
    const auto found = library->options.find(uOption);
    return found == library->options.end() ? std::vector<uint8_t>() : found->second;
}

void SetNetworkMetrics(const nasp::AggregateNetworkMetricStats& metrics) {
    TheLibrary().Lock()->metrics = metrics;
}

void SetNetworkIndex(nasp::NetworkDirection eDirection, int32_t iIndex) {
    TheLibrary().Lock()->networkIndexes[eDirection] = iIndex;
}

void SetNodeTypeName(uint32_t uNodeId, const std::string& sName) {
    TheLibrary().Lock()->nodeTypeNames[uNodeId] = sName;
}

void Reset() {
    const auto library = TheLibrary().Lock();
    library->options.clear();
    library->metrics.reset();
    library->networkIndexes.clear();
    library->nodeTypeNames.clear();
}

}  // namespace naspControl
