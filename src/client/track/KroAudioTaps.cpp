#include "track/KroAudioTaps.h"

#include <string>

#include "platform/audio/ZubAudioEngine.h"

#define TAP_WARNING(message) KRO_WARNING(m_engine.OwnerClass() << "::" << message << m_engine.Owner())
#define TAP_INFO(message) KRO_INFO(m_engine.OwnerClass() << "::" << message << m_engine.Owner())

namespace kro {

std::optional<int32_t> FindTapPoint(TapRoutes routes, uint32_t uHostValue) {
    for (const TapRoute& route : routes) {
        if (route.uHostValue == uHostValue) {
            return route.iPoint;
        }
    }
    return std::nullopt;
}

KroResult CKroAudioTaps::Attach(IZubAudioEngine& engine, CKroAudioDataExternalTransport& adapter, int32_t iPoint) {
    adapter.m_uPoint = static_cast<uint32_t>(iPoint);
    return engine.AddAudioLocalDataTransport(&adapter, iPoint);
}

std::optional<KroResult> CKroAudioTaps::Detach(IZubAudioEngine& engine, IKroExternalRenderer* pRenderer,
                                               int32_t iPoint) {
    std::optional<KroResult> result;
    if (auto* pAdapter = m_lists.GetAudioExternalAudioDataTransport(pRenderer)) {
        result = engine.RemoveAudioLocalDataTransport(pAdapter, iPoint);
    }
    m_lists.RemoveExternalAudioDataRender(pRenderer);
    return result;
}

KroResult CKroAudioTaps::AddProcessing(const ProcessingTapRules& rules, IKroMediaExternalProcessing* pProcessing) {
    if (!pProcessing) {
        if (rules.bLogsNullOnAdd) {
            TAP_WARNING("AddMediaExternalProcessing, input paramter point is null");
        }
        return KRO_E_INVALIDARG;
    }
    const auto pEngine = m_engine.LockOrExpired("AddMediaExternalProcessing");
    if (!pEngine) {
        return KRO_E_FAIL;
    }
    const KroProcessLocation eLocation = pProcessing->GetProcessLocation();
    CKroMediaExternalProcessing* pAdapter = m_lists.GetMediaExternalProcessing(pProcessing);
    if (!pAdapter) {
        KRO_WARNING((rules.pNoAdapterClass ? rules.pNoAdapterClass : m_engine.OwnerClass())
                    << "::Add" << rules.pNoun << "(), processing = NULL" << m_engine.Owner());
        return KRO_E_OUTOFMEMORY;
    }
    const auto point = FindTapPoint(rules.routes, eLocation);
    if (!point) {
        TAP_INFO("Add" << rules.pNoun << "(), location is not support:" << eLocation);
        return KRO_E_FAIL;
    }
    pAdapter->m_uPoint = static_cast<uint32_t>(*point);
    const KroResult result = pEngine->AddAudioDataExternalProcessing(pAdapter, *point);
    TAP_INFO("Add" << rules.pNoun << "() end, pEngine->AddAudioDataExternalProcessing = " << result);
    return result;
}

KroResult CKroAudioTaps::RemoveProcessing(const ProcessingTapRules& rules, IKroMediaExternalProcessing* pProcessing) {
    const std::string operation = std::string("Remove") + rules.pNoun + "()";
    if (!pProcessing) {
        TAP_WARNING(operation << ", input processing = NULL");
        return KRO_E_INVALIDARG;
    }
    const auto pEngine = m_engine.LockOrLog(operation.c_str(), " pEngine = NULL");
    if (!pEngine) {
        return KRO_E_FAIL;
    }
    const auto point = FindTapPoint(rules.routes, pProcessing->GetProcessLocation());
    if (!point) {
        TAP_INFO(operation << " not support " << rules.pRefusedWord);
        return KRO_E_FAIL;
    }
    KroResult result = KRO_E_FAIL;
    if (auto* pAdapter = m_lists.FindMediaExternalProcessing(pProcessing)) {
        const KroResult removed = pEngine->RemoveAudioDataExternalProcessing(pAdapter, *point);
        m_lists.DeleteMediaExternalProcessing(pProcessing);
        result = rules.bIgnoresRemoveResult ? KRO_S_OK : removed;
    } else {
        TAP_WARNING(operation << ", can't find external data processing");
    }
    TAP_INFO(operation << " end, and result = " << result);
    return result;
}

// No list is locked while the engine waits for a call in flight: a host's object may be removing itself in that call.
void CKroAudioTaps::WithdrawAll() {
    const auto pEngine = m_engine.Lock();
    const auto withdraw = [&](const auto& adapters, auto pRemove) {
        for (const auto& pAdapter : adapters) {
            // An adapter whose object was refused has no point.
            if (pEngine && pAdapter->m_uPoint != 0) {
                (*pEngine.*pRemove)(pAdapter.get(), static_cast<int32_t>(pAdapter->m_uPoint));
            }
        }
    };
    withdraw(m_lists.ClearExternalAudioDataRenders(), &IZubAudioEngine::RemoveAudioLocalDataTransport);
    withdraw(m_lists.ClearMediaExternalProcessings(), &IZubAudioEngine::RemoveAudioDataExternalProcessing);
}

}  // namespace kro
