#include "backends/video/Stage.h"

#include "platform/util/YqClock.h"

namespace tolan {

KroResult CFanOut::Add(IDaxVideoDeliverer* pDeliverer) {
    if (!pDeliverer) {
        return KRO_E_INVALIDARG;
    }
    m_consumers.Add(
        {pDeliverer, std::make_shared<Pace>(), dynamic_cast<IDaxVideoRenderWindowLess*>(pDeliverer) != nullptr});
    return KRO_S_OK;
}

KroResult CFanOut::Remove(IDaxVideoDeliverer* pDeliverer) {
    m_consumers.RemoveIf([&](const Consumer& consumer) { return consumer.pDeliverer == pDeliverer; });
    return KRO_S_OK;
}

void CFanOut::SetMinInterval(IDaxVideoDeliverer* pDeliverer, uint32_t uIntervalMs) {
    m_consumers.ForEach([&](const Consumer& consumer) {
        if (consumer.pDeliverer == pDeliverer) {
            consumer.pPace->uIntervalMs = uIntervalMs;
        }
    });
}

void CFanOut::Deliver(IDaxVideoSample* pSample) {
    // A window-less renderer calls the host, who then wants the very lock under which the track removes that renderer.
    // So it is served outside the list, where a removal does not wait for it.
    std::vector<RefPtr<IDaxVideoDeliverer>> windowLess;
    const int64_t iNowMs = YqNowMs();
    m_consumers.ForEach([&](const Consumer& consumer) {
        Pace& pace = *consumer.pPace;
        if (pace.uIntervalMs != 0 && pace.iLastMs != 0 && iNowMs - pace.iLastMs < pace.uIntervalMs) {
            return;
        }
        pace.iLastMs = iNowMs;
        if (consumer.bWindowLess) {
            windowLess.push_back(consumer.pDeliverer);
        } else {
            consumer.pDeliverer->DeliverImage(pSample);
        }
    });
    for (const RefPtr<IDaxVideoDeliverer>& pRenderer : windowLess) {
        pRenderer->DeliverImage(pSample);
    }
}

void CSettings::Store(uint32_t uId, uint32_t uValue, const void* pData, uint32_t uSize) {
    const auto* pBytes = static_cast<const uint8_t*>(pData);
    const auto values = m_values.Lock();
    daxControl::StoredValue& stored = (*values)[uId];
    stored.uValue = uValue;
    stored.data.assign(pBytes, pBytes + (pBytes ? uSize : 0));
    ++stored.uTimesSet;
}

uint32_t CSettings::Value(uint32_t uId, uint32_t uDefault) const {
    const auto values = m_values.Lock();
    const auto it = values->find(uId);
    return it == values->end() ? uDefault : it->second.uValue;
}

KroResult CSettings::Load(uint32_t uId, void* pBuffer, uint32_t uSize) const {
    if (!pBuffer) {
        return KRO_E_INVALIDARG;
    }
    std::memset(pBuffer, 0, uSize);
    const auto values = m_values.Lock();
    if (const auto it = values->find(uId); it != values->end()) {
        const std::vector<uint8_t>& data = it->second.data;
        std::copy_n(data.begin(), std::min<size_t>(data.size(), uSize), static_cast<uint8_t*>(pBuffer));
    }
    return KRO_S_OK;
}

void CRateMeter::Add(uint64_t uAmount, int64_t iNowMs) {
    const int64_t iElapsedMs = iNowMs - m_iStartMs;
    if (iElapsedMs >= kWindowMs) {
        m_lastRate = m_iStartMs == 0 ? std::nullopt : std::optional(PerSecond(iNowMs));
        m_iStartMs = iNowMs;
        m_uSum = 0;
    }
    m_uSum += uAmount;
}

float CRateMeter::PerSecond(int64_t iNowMs) const {
    const int64_t iElapsedMs = iNowMs - m_iStartMs;
    const auto fSum = static_cast<float>(m_uSum);
    return iElapsedMs >= kWindowMs ? fSum * kWindowMs / static_cast<float>(iElapsedMs) : m_lastRate.value_or(fSum);
}

}  // namespace tolan
