// The simulcast requester and its callbacks. The session keeps no simulcast state.
#include "session/KroMediaSession.h"
#include "session/KroSimulcastTranslation.h"

/// How the requester's operation of that name answers without a client.
#define KRO_NO_SESSION(operation) \
    { KRO_E_INVALIDPOINTER, operation ", cannot find RTP session" }

namespace kro {

// Hands out the session itself as the requester. Detach gives up the pointer without releasing it,
// so the reference taken here passes to the caller, who has to release it. With a null ppRequester
// nothing is written.
KroResult CKroMediaSession::GetSimulcastRequester(IKroSimulcastRequester** ppRequester) {
    if (!ppRequester) {
        KRO_ERROR_THIS("CKroMediaSession::GetSimulcastRequester, Invalid arguments, ppRequester = " << ppRequester);
        return KRO_E_INVALIDARG;
    }
    *ppRequester = RefPtr<IKroSimulcastRequester>(this).Detach();
    KRO_INFO_THIS("CKroMediaSession::GetSimulcastRequester, pRequester = " << *ppRequester);
    return KRO_S_OK;
}

KroResult CKroMediaSession::RegisterPolicyId(uint8_t uPolicyId, KroSimulcastPolicy ePolicy, uint32_t uParameter,
                                             KroStreamDirection eDir) {
    return Forward(KRO_NO_SESSION("RegisterPolicyId"), &Client::RegisterPolicyId, uPolicyId, ToLibrary(ePolicy),
                   uParameter, eDir);
}

KroResult CKroMediaSession::SetMaxSubsessionChannels(uint8_t uCount, KroStreamDirection eDir) {
    KRO_INFO_THIS("CKroMediaSession::SetMaxSubsessionChannels, uCount = " << uCount << ", eDir = " << eDir);
    return Forward(KRO_NO_SESSION("SetMaxSubsessionChannels"), &Client::SetMaxSubsessionChannels, uCount, eDir);
}

KroResult CKroMediaSession::Subscribe(const KroSimulcastSubscribeRequest* pRequests, uint8_t uCount) {
    // A null array is accepted only together with a count of zero; that pair is a valid request
    // and still reaches the client.
    if (!pRequests && uCount != 0) {
        return KRO_E_INVALIDARG;
    }
    std::vector<nasp::SimulcastRequest> requests;
    // The counter has the same 8-bit type as uCount and cannot wrap: with uCount = 255 the last
    // request is index 254, and the loop ends when i reaches 255.
    for (uint8_t i = 0; i < uCount; ++i) {
        requests.push_back(ToLibrary(pRequests[i]));
    }
    // An empty vector's data() may or may not be null, so a count of zero is passed on with an
    // explicit null pointer.
    return Forward(KRO_NO_SESSION("Subscribe"), &Client::Subscribe, uCount != 0 ? requests.data() : nullptr, uCount);
}

KroResult CKroMediaSession::Subscribe(const KroSimulcastSubscribeRequest* pRequest) {
    if (!pRequest) {
        return KRO_E_INVALIDARG;
    }
    // The policy is tested inside the callback, so a session without a client gives the no-session
    // answer first. A policy without parameters then yields KRO_E_FAIL, and the client is not
    // asked.
    return WithClient(KRO_NO_SESSION("Subscribe"), [&](Client& client) {
        return HasParameters(pRequest->ePolicy) ? Mapped(client.SubscribeWithPolicy(ToLibrary(*pRequest))) : KRO_E_FAIL;
    });
}

KroResult CKroMediaSession::Unsubscribe(uint8_t uVid) {
    return Forward(KRO_NO_SESSION("Unsubscribe"), &Client::Unsubscribe, uVid);
}

KroResult CKroMediaSession::UnsubscribeAll() {
    return Forward(KRO_NO_SESSION("UnsubscribeAll"), &Client::UnsubscribeAll);
}

KroResult CKroMediaSession::SendRequest() {
    return Forward(KRO_NO_SESSION("SendRequest"), &Client::SendRequest);
}

KroResult CKroMediaSession::Announce(const KroSimulcastAnnounceInfo* pInfo, bool bSendNow) {
    if (!pInfo) {
        return KRO_E_INVALIDARG;
    }
    // The temporary CKroAnnouncement lives until the end of this statement, so the record that
    // Info() exposes stays valid for the whole call.
    return Forward(KRO_NO_SESSION("Announce"), &Client::Announce, CKroAnnouncement(*pInfo).Info(), bSendNow);
}

void CKroMediaSession::OnAnnounce(const KroSimulcastAnnounceInfo& info) {
    KRO_DETAIL_THIS(KRO_SESSION("OnAnnounce, begin"));
    // The announcement is built anew for each observer. Its address is good only during the
    // callback, so an observer that needs the data later has to copy it.
    NotifyObservers<IKroSimulcastRequestObserver>(
        [&](IKroSimulcastRequestObserver& observer) { observer.OnAnnounce(&CKroAnnouncement(info).Info()); });
    KRO_INFO_THIS(KRO_SESSION("OnAnnounce, end"));
}

// The answer is what NotifyObservers returns, so the caller learns from it how the notification
// went. Arguments that are refused end the call before an observer is reached.
KroResult CKroMediaSession::OnSubscribe(const nasp::SimulcastRequest* pRequests, uint8_t uCount) {
    KRO_DETAIL_THIS(KRO_SESSION("OnSubscribe, begin"));
    if (!pRequests && uCount != 0) {
        return KRO_E_INVALIDARG;
    }
    const KroResult result =
        NotifyObservers<IKroSimulcastResponseObserver>([&](IKroSimulcastResponseObserver& observer) {
            // Translated once per observer, so whatever one observer does to its array is not seen
            // by the next. The array is gone when the callback returns.
            std::vector<KroSimulcastSubscribeRequest> requests;
            for (uint8_t i = 0; i < uCount; ++i) {
                requests.push_back(ToHost(pRequests[i]));
            }
            observer.OnSubscribe(uCount != 0 ? requests.data() : nullptr, uCount);
        });
    KRO_INFO_THIS(KRO_SESSION("OnSubscribe, end"));
    return result;
}

}  // namespace kro
