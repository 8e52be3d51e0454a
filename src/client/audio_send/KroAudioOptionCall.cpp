#include "audio_send/KroAudioOptionCall.h"

namespace kro {

std::optional<KroResult> AudioOptionCall::Admit(const SizeRule& rule) const {
    const auto has = [&](AudioOptionFlag eFlag) { return (uFlags & eFlag) != 0; };
    if (const auto fault = rule.Check(0, pName, pValue, uSize)) {
        return Refuse(*fault);
    }
    if ((has(kNeedsTransport) && !pTransport) || (has(kNamesChannel) && !HasChannel())) {
        return Refuse();
    }
    if (has(kNeedsChannel) && !HasChannel()) {
        return KRO_E_FAIL;
    }
    if (has(kNeedsManager) && !pManager) {
        return MissingManager();
    }
    return std::nullopt;
}

KroResult AudioOptionCall::Refuse(const OptionFault& fault) const {
    if ((uFlags & kRefuseSquashed) != 0) {
        KRO_OPTION_TRACE(*this, KroTraceLevel_Error, ",Invalidparamters, pValue = " << pValue << ", uSize = " << uSize);
    } else if ((uFlags & kRefuseSizeless) != 0) {
        KRO_OPTION_TRACE(*this, KroTraceLevel_Error, ", Invalid paramters, pValue = " << pValue);
    } else if ((uFlags & kNamesChannel) != 0) {
        KRO_OPTION_TRACE(
            *this, KroTraceLevel_Error,
            ", Invalid paramters, pValue = " << pValue << ", uSize = " << uSize << ", m_CodecChannelId = " << iChannel);
    } else {
        OptionFault named = fault;
        named.pName = pName;
        named.uSize = uSize;
        OptionLog{pOperation, tag.pObject, kRefuseWithValue}.Refuse(named, pValue, uFlags);
    }
    return KRO_E_INVALIDARG;
}

KroResult AudioOptionCall::MissingManager() const {
    KRO_OPTION_TRACE(*this, KroTraceLevel_Error, ", Invalid pointer, m_pAudioChannelManager = NULL");
    return KRO_E_INVALIDPOINTER;
}

void AudioOptionCall::SetSendingData(uint8_t uEnable) const {
    pTransport->m_bStopSend = uEnable == 0;
    KRO_OPTION_INFO(*this, ", enable = " << uEnable);
}

bool AudioOptionCall::GetSendingData() const {
    const bool bEnabled = !pTransport->m_bStopSend;
    KRO_OPTION_INFO(*this, ", enable = " << bEnabled);
    return bEnabled;
}

void AudioOptionCall::SetVids(const KroVidList& list) const {
    if (pTransport) {
        pTransport->SetVIDs(list.vids, list.count);
    }
}

}  // namespace kro
