#include "track/KroMediaTrackBase.h"

#include "kro/KroExternalMedia.h"
#include "track/KroTrackOptionTable.h"

namespace kro {
namespace {

void ReportWrongSize(const OptionFault& fault) {
    if (fault.bNullValue) {
        return;
    }
    if (fault.uId == KroTrackOption_DataTerminatedAtRTP) {
        ReportAssertion("KroMediaTrackImp.h", 167, "pValue == NULL || uSize == sizeof(bool)");
    } else {
        ReportAssertion("KroMediaTrackImp.h", 175, "pValue == NULL || uSize == sizeof(uint64_t)");
    }
}

}  // namespace

CKroMediaTrackBase::CKroMediaTrackBase(const void* pTrack, const char* pInterfaceName)
    : m_pTrack(pTrack), m_pInterfaceName(pInterfaceName) {}

CKroMediaTrackBase::~CKroMediaTrackBase() {
    if (m_pRTPChannel) {
        m_pRTPChannel->RemoveExternalRenderer();
    }
}

KroResult CKroMediaTrackBase::NullArgument(const char* pOperation, const char* pName) const {
    KRO_ERROR(pOperation << ", Invalid argument, " << pName << " = NULL" << TraceThis());
    return KRO_E_INVALIDARG;
}

KroResult CKroMediaTrackBase::NullPointer(const char* pOperation, const char* pName) const {
    KRO_ERROR(pOperation << ", Invalid pointer, " << pName << " = NULL" << TraceThis());
    return KRO_E_INVALIDPOINTER;
}

RefPtr<nasp::IRTPChannel> CKroMediaTrackBase::RTPChannel() const {
    const std::lock_guard lock(m_trackLock);
    return m_pRTPChannel;
}

void CKroMediaTrackBase::EndSending() const {
    if (const RefPtr<nasp::IRTPChannel> pChannel = RTPChannel()) {
        pChannel->EndSending();
    }
}

RefPtr<nasp::IRTPChannel> CKroMediaTrackBase::ExchangeRTPChannel(nasp::IRTPChannel* pChannel) {
    const std::lock_guard lock(m_trackLock);
    // Log readers know this line with its misspelling and its "%d".
    KRO_INFO("CKroMediaTrack::SetRTPChanne oldchannel = %d" << m_pRTPChannel << " newchannel=" << pChannel
                                                            << TraceThis());
    if (m_pRTPChannel != pChannel) {
        m_pRTPDataHook = nullptr;
    }
    return std::exchange(m_pRTPChannel, pChannel);
}

RefPtr<nasp::IRTPChannel> CKroMediaTrackBase::TakeRTPChannel() {
    const std::lock_guard lock(m_trackLock);
    m_pRTPDataHook = nullptr;
    return std::move(m_pRTPChannel);
}

void CKroMediaTrackBase::SetReceiveChannel(nasp::IRTPChannel* pChannel, nasp::IMediaDataRecvSink* pSink) {
    const RefPtr<nasp::IRTPChannel> pOld = ExchangeRTPChannel(pChannel);
    if (pOld && pOld != pChannel) {
        pOld->SetMediaDataRecvSink(nullptr);
    }
    if (pChannel) {
        pChannel->SetMediaDataRecvSink(pSink);
    }
}

bool CKroMediaTrackBase::DropReceiveChannel() {
    const RefPtr<nasp::IRTPChannel> pOld = TakeRTPChannel();
    if (pOld) {
        pOld->SetMediaDataRecvSink(nullptr);
    }
    return static_cast<bool>(pOld);
}

KroResult CKroMediaTrackBase::ChangeRTPDataHook(const char* pOperation, IKroExternalRenderer* pRenderer, bool bAdd) {
    const KroRenderKind eKind = pRenderer ? pRenderer->GetRenderKind() : KroRenderKind_Default;
    if (eKind != KroRenderKind_RtpData && eKind != KroRenderKind_RtpPackets) {
        return KRO_E_NOTIMPL;
    }
    const std::lock_guard lock(m_trackLock);
    if (!m_pRTPChannel) {
        KRO_ERROR(pOperation << ", invalid status." << TraceThis());
        return KRO_E_INVALIDSTATE;
    }
    const bool bPackets = eKind == KroRenderKind_RtpPackets;
    const KroResult result = bAdd ? m_pRTPChannel->AddExternalRenderer(pRenderer, m_bDataTerminatedAtRTP, bPackets)
                                  : m_pRTPChannel->RemoveExternalRenderer();
    if (result == KRO_S_OK) {
        m_pRTPDataHook = bAdd ? pRenderer : nullptr;
    }
    return result;
}

KroResult CKroMediaTrackBase::AddExternalRenderer(IKroExternalRenderer* pRenderer) {
    return ChangeRTPDataHook("CKroMediaTrack::AddExternalRenderer", pRenderer, true);
}

KroResult CKroMediaTrackBase::RemoveExternalRenderer(IKroExternalRenderer* pRenderer) {
    return ChangeRTPDataHook("CKroMediaTrack::RemoveExternalRenderer", pRenderer, false);
}

KroResult CKroMediaTrackBase::SetMediaOption(KroTrackOption eOption, void* pValue, uint32_t uSize) {
    using Self = CKroMediaTrackBase;
    static constexpr OptionRow<Self> kRows[] = {
        {KRO_OPTION(KroTrackOption_Cid), Unchecked([](Self&, void* pText, uint32_t uLength) {
             return IsValidCid(pText, uLength) ? KRO_S_OK : KRO_E_INVALIDARG;
         })},
        {KRO_OPTION(KroTrackOption_DataTerminatedAtRTP), Exactly<bool>(Method<&Self::SetDataTerminatedAtRTP>)},
        {KRO_OPTION(KroTrackOption_KROIdentity), Exactly<uint64_t>(Method<&Self::SetIdentity>)},
    };
    return ApplyOption(kRows, *this, eOption, pValue, uSize, ReportWrongSize).value_or(KRO_E_INVALIDARG);
}

void CKroMediaTrackBase::SetDataTerminatedAtRTP(bool bTerminated) {
    m_bDataTerminatedAtRTP = bTerminated;
    KRO_INFO("CKroMediaTrack::SetOption, KroTrackOption_DataTerminatedAtRTP=" << bTerminated);
}

void CKroMediaTrackBase::SetIdentity(uint64_t uPacked) {
    const KROIdentity identity = KROIdentity::Unpack(uPacked);
    m_uCallId = identity.uCallId;
    m_eSessionType = identity.eSessionType;
    UpdateIdentityToInstances();
    KRO_INFO("CKroMediaTrack::SetOption, KroTrackOption_KROIdentity=" << uPacked);
}

KroResult CKroMediaTrackBase::BindConfig(uint32_t uCallId, KroSessionType eSessionType) {
    KRO_INFO("kro::CKroMediaTrack<class kro::" << m_pInterfaceName << ">::InitKroConfig, callId=" << uCallId
                                               << ", sessionType=" << eSessionType);
    m_eSessionType = eSessionType;
    return KroConfigHelper::InitKroConfig(uCallId, eSessionType);
}

}  // namespace kro
