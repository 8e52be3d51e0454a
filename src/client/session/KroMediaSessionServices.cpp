// What the session only passes on to the RTP library: header extensions, canonical names and the like.
#include <algorithm>
#include <array>

#include "session/KroMediaSession.h"

/// How the service of that name answers without a client.
#define KRO_NO_CLIENT(operation) \
    { KRO_E_FAIL, operation " for m_pRTPSessionClient is NULL" }

namespace kro {
namespace {

/// Fills the host's whole buffer from read(name), or leaves it alone and passes the failure on.
template <typename Read>
KroResult ReadCName(char* sCName, Read read) {
    if (!sCName) {
        return KRO_E_INVALIDARG;
    }
    std::array<char, kKroCNameSize> name{};
    const KroResult result = read(name.data());
    if (result == KRO_S_OK) {
        std::ranges::copy(name, sCName);
    }
    return result;
}

}  // namespace

KroResult CKroMediaSession::TurnOnRTPHeaderExtensions(const KroRTPExtensionType* pExtTypes, uint8_t uExtCount) {
    KRO_INFO_THIS(KRO_SESSION("TurnOnRTPHeaderExtensions")
                  << ", pExtTypes = " << pExtTypes << ", uExtCount = " << uExtCount);
    return WithClient({}, [&](Client& client) {
        return Report(client.TurnOnRTPHeaderExtensions(m_traits.eLibraryType, pExtTypes, uExtCount),
                      "TurnOnRTPHeaderExtensions");
    });
}

KroResult CKroMediaSession::EnumBuiltinRTPHeaderExtensions(IKroRTPExtensionVisitor* pIterFunc) {
    KRO_INFO_THIS(KRO_SESSION("EnumBuiltinRTPHeaderExtensions") << ", pIterFunc = " << pIterFunc);
    return WithClient({}, [&](Client& client) {
        return Report(client.EnumBuiltinRTPHeaderExtensions(m_traits.eLibraryType, pIterFunc),
                      "EnumBuiltinRTPHeaderExtensions, enum");
    });
}

KroResult CKroMediaSession::EnableWebRTCAbsCapTimeExtToggle(bool bEnabled) {
    KRO_INFO_THIS("CKroMediaSession::EnableWebRTCAbsCapTimeExtToggle, enabled = " << bEnabled);
    return Tell(&Client::EnableWebRTCAbsCapTimeExtToggle, bEnabled);
}

KroResult CKroMediaSession::EnableTWCCSeqExtToggle(bool bEnabled) {
    KRO_INFO_THIS("CKroMediaSession::EnableTWCCSeqExtToggle, enabled = " << bEnabled);
    return Tell(&Client::EnableTWCCSeqExtToggle, bEnabled);
}

KroResult CKroMediaSession::RegisterRTPExtensionProcessFunc(const char* sExtURI, IKroRTPExtensionBuilder* pBuilder,
                                                            IKroRTPExtensionParser* pParser) {
    KRO_INFO_THIS(KRO_SESSION("RegisterRTPExtensionProcessFunc")
                  << ", pRTPSessionClient = " << m_pRTPSessionClient << ", sExtURI = " << sExtURI
                  << ", pBuilder = " << pBuilder << ", pParser = " << pParser);
    return WithClient({}, [&](Client& client) {
        return Report(client.RegisterRTPExtensionProcessFunc(sExtURI, pBuilder, pParser),
                      "RegisterRTPExtensionProcessFunc, register");
    });
}

KroResult CKroMediaSession::RTPHeaderExtensionControl(const char* sExtURI, bool bEnable) {
    return Forward({}, &Client::HeaderExtensionControl, sExtURI, bEnable);
}

KroResult CKroMediaSession::QueryRemoteCName(uint32_t uSSRC, char* sCName) {
    if (!m_pRTPSessionClient) {
        KRO_ERROR_THIS("CKroMediaSession::QueryRemoteCName fail for m_pRTPSessionClient is NULL, ssrc = " << uSSRC);
        return KRO_E_FAIL;
    }
    return ReadCName(sCName, [&](char* sName) { return m_pRTPSessionClient->QueryRemoteCName(uSSRC, sName); });
}

KroResult CKroMediaSession::GetLocalCName(char* sCName) {
    return WithClient(KRO_NO_CLIENT("GetLocalCName fail"), [&](Client& client) {
        return ReadCName(sCName, [&](char* sName) { return client.GetLocalCName(sName); });
    });
}

KroResult CKroMediaSession::SetLocalCName(const char* sCName) {
    return Forward(KRO_NO_CLIENT("SetLocalCName fail"), &Client::SetLocalCName, sCName);
}

KroResult CKroMediaSession::Failover() {
    return Forward(KRO_NO_CLIENT("Failover fail"), &Client::Failover);
}

KroResult CKroMediaSession::OnSend() {
    return Forward(KRO_NO_CLIENT("OnSend failed"), &Client::OnSend);
}

KroResult CKroMediaSession::ResetCodecInfo() {
    return Forward(KRO_NO_CLIENT("ResetCodecInfo fail"), &Client::ResetCodecInfo);
}

KroResult CKroMediaSession::SendLumeqEyePosition(uint32_t uVid, const KroEyePosition& position) {
    return WithClient({}, [&](Client& client) {
        const KroResult ret = Mapped(client.SendLumeqEyePosition(uVid, position));
        KRO_DETAIL_THIS("CKroMediaSession::SendLumeqEyePosition, vid=" << uVid << KRO_PAIR(ret));
        return ret;
    });
}

uint32_t CKroMediaSession::PassThroughQuery(uint32_t uId) {
    return m_pRTPSessionClient ? m_pRTPSessionClient->PassThroughQuery(uId) : 0;
}

KroResult CKroMediaSession::PassThroughCommand(uint32_t uId, const void* pValue, uint32_t uSize) {
    return Mapped(Forward({}, &Client::PassThroughCommand, uId, pValue, uSize), KRO_E_INVALIDPOINTER);
}

KroResult CKroMediaSession::PassThroughRequest(uint32_t uId, void* pValue, uint32_t uSize) {
    return Mapped(Forward({}, &Client::PassThroughRequest, uId, pValue, uSize), KRO_E_INVALIDPOINTER);
}

KroResult CKroMediaSession::PassThroughCall(uint32_t uId, void* pValue, uint32_t uSize) {
    return WithClient({KRO_E_FAIL}, [&](Client& client) { return client.PassThroughCall(uId, pValue, uSize); });
}

}  // namespace kro
