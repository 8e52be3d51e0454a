#include "track/KroExternalVideoDeliverer.h"

#include "core/KroCodecTables.h"
#include "core/KroGlobals.h"
#include "core/KroObserverManager.h"
#include "core/KroTrace.h"
#include "core/KroVideoSamplePackage.h"
#include "kro/KroExternalMedia.h"

namespace kro {
namespace {

constexpr uint32_t kRtpTicksPerMs = kVideoClockRate / 1000;

/// Copies what a picture carries besides its pixels.
void CopyExtras(tolan::IDaxVideoSample& source, tolan::IDaxVideoSample& target) {
    uint32_t uWidth = 0;
    uint32_t uHeight = 0;
    const uint8_t* pPlane = source.GetAuxPlane(&uWidth, &uHeight);
    if (pPlane && static_cast<int32_t>(uWidth) > 0 && static_cast<int32_t>(uHeight) > 0) {
        target.SetAuxPlane(pPlane, uWidth, uHeight);
    }

    uint32_t ePlaneType = tolan::AuxPlane_None;
    source.GetAuxPlaneType(&ePlaneType);
    target.SetAuxPlaneType(ePlaneType);

    tolan::SampleRecord sideData[tolan::kMaxSideRecords];
    uint32_t uCount = tolan::kMaxSideRecords;
    if (source.GetSideData(sideData, &uCount) == KRO_S_OK) {
        target.SetSideData(sideData, uCount);
    }
}

KroVideoEncodedFrameInfo DescribeEncodedFrame(const tolan::VideoFormat& description, uint32_t uFlags) {
    KroVideoEncodedFrameInfo info{};
    info.eCodecType = KroCodecType_AVC;
    info.uTimestamp = description.uTimestamp;
    info.uRtpTimestamp = description.uTimestamp * kRtpTicksPerMs;
    info.bMarker = (uFlags & tolan::EncodedFrame_EndOfPicture) != 0;
    info.uWidth = static_cast<uint32_t>(description.iWidth);
    info.uHeight = static_cast<uint32_t>(description.iHeight);
    info.uPriority = 1;
    info.uFrameFlag = (uFlags & tolan::EncodedFrame_KeyFrame) != 0;
    info.uFormatFlag = description.uFlag;
    return info;
}

}  // namespace

CKroExternalVideoDeliverer::CKroExternalVideoDeliverer(IKroExternalRenderer* pRender) : m_pRender(pRender) {
    m_rendering.Open();
    // Without a converter the pictures go out as they come.
    tolan::TolanDaxCreateColorspaceConverter(m_pConverter.Receive());
    KRO_INFO_THIS("CKroExternalVideoDeliverer::Init, exrender=" << pRender);
}

CKroExternalVideoDeliverer::~CKroExternalVideoDeliverer() {
    KRO_INFO_THIS("CKroExternalVideoDeliverer::Uninit, m_pRender=" << m_pRender);
    // A delivery that is still running ends first.
    const std::lock_guard lock(m_renderLock);
}

KroResult CKroExternalVideoDeliverer::QueryInterface(const _tagUUID& iid, void** ppInterface) {
    if (!ppInterface) {
        return KRO_E_INVALIDPOINTER;
    }
    if (iid == tolan::KROIID_IDaxVideoDeliverer) {
        *ppInterface = static_cast<IDaxVideoDeliverer*>(this);
    } else if (iid == tolan::KROIID_IDaxVideoTransport) {
        *ppInterface = static_cast<IDaxVideoTransport*>(this);
    } else {
        return KRO_E_NOTAVAILABLE;
    }
    AddRef();
    return KRO_S_OK;
}

KroResult CKroExternalVideoDeliverer::DeliverImage(tolan::IDaxVideoSample* pSample) {
    if (!pSample) {
        KRO_ERROR_THIS("CKroExternalVideoDeliverer::DeliverImage, Invalid argument, pSample = NULL");
        return KRO_E_INVALIDARG;
    }
    if (!m_pRender) {
        return KRO_E_INVALIDPOINTER;
    }
    const std::lock_guard lock(m_renderLock);
    // The package of the last picture serves again unless someone holds it: the renderer, or this very call
    // when the renderer delivers another picture from inside.
    if (!m_pPackage || m_pPackage->GetReference() != 1) {
        m_pPackage = MakeRef<CKroVideoSamplePackage>();
    }
    const RefPtr<CKroVideoSamplePackage> pPackage = m_pPackage;
    if (!pPackage) {
        KRO_INFO_THIS("CKroExternalVideoDeliverer::DeliverImage, new CKroVideoSamplePackage failed,ba="
                      << std::bad_alloc().what());
        return KRO_E_OUTOFMEMORY;
    }
    pPackage->AttachPackage(InPreferredType(*pSample).Get());
    m_rendering.Pass([&] {
        const CKroObserverManager::HostCall rendering;
        m_pRender->RenderMediaData(pPackage.Get());
    });
    if (pPackage == m_pPackage && pPackage->GetReference() == 2) {
        pPackage->AttachPackage(nullptr);  // The renderer has not kept it: the picture goes back to its pool.
    }
    return KRO_S_OK;
}

RefPtr<tolan::IDaxVideoSample> CKroExternalVideoDeliverer::InPreferredType(tolan::IDaxVideoSample& sample) {
    tolan::VideoFormat format{};
    sample.GetVideoFormat(&format);
    const KroVideoRawType ePreferred = m_pRender->GetPreferredVideoType();
    if (!m_pConverter || ePreferred == KroVideoUnknown || ePreferred == format.eRawType) {
        return &sample;
    }

    RefPtr<tolan::IDaxVideoSample> pTarget;
    if (const auto pAllocator = GetVideoSampleAllocator()) {
        format.eRawType = ePreferred;
        pAllocator->GetSample(&format, pTarget.Receive(), true);
    }
    if (!pTarget || m_pConverter->Convert(&sample, pTarget.Get(), 0) != KRO_S_OK) {
        return &sample;
    }
    CopyExtras(sample, *pTarget);
    return pTarget;
}

KroResult CKroExternalVideoDeliverer::SendEncodedFrame(const tolan::VideoFormat* pDescription, const uint8_t* pData,
                                                       uint32_t uLength, uint32_t uFlags) {
    if (!m_pRender) {
        return KRO_E_INVALIDPOINTER;
    }
    const KroVideoEncodedFrameInfo info = DescribeEncodedFrame(*pDescription, uFlags);
    const std::lock_guard lock(m_renderLock);
    m_rendering.Pass([&] {
        const CKroObserverManager::HostCall rendering;
        m_pRender->RenderMediaData(info.uTimestamp, KroMediaFormatType_VideoEncoded, &info, pData, uLength);
    });
    return KRO_S_OK;
}

KroResult CKroExternalVideoDeliverer::SetRenderSize(uint32_t uWidth, uint32_t uHeight) {
    m_uRenderWidth = uWidth;
    m_uRenderHeight = uHeight;
    return KRO_S_OK;
}

KroResult CKroExternalVideoDeliverer::GetRenderSize(uint32_t* pWidth, uint32_t* pHeight) {
    *pWidth = m_uRenderWidth;
    *pHeight = m_uRenderHeight;
    return KRO_S_OK;
}

KroResult CreateExternalVideoDeliverer(IKroExternalRenderer* pRender, tolan::IDaxVideoDeliverer** ppDeliverer) {
    *ppDeliverer = MakeRef<CKroExternalVideoDeliverer>(pRender).Detach();
    return *ppDeliverer ? KRO_S_OK : KRO_E_OUTOFMEMORY;
}

}  // namespace kro
