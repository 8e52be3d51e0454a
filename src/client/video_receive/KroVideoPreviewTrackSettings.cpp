// The preview track's camera, capture format and options.
#include <algorithm>

#include "camera/KroCameraLookup.h"
#include "camera/KroCaptureFormats.h"
#include "core/KroCodecTables.h"
#include "kro/KroVideoEncoding.h"
#include "track/KroTrackOptionTable.h"
#include "video_receive/KroVideoPreviewTrack.h"

namespace kro {
namespace {

constexpr int32_t kHighestQualityType = 5;

CYqTextFormator& operator<<(CYqTextFormator& line, const KroVideoRawFormat& format) {
    return line << "iWidth=" << format.iWidth << ",iHeight=" << format.iHeight << ",fFrameRate=" << format.fFrameRate
                << ",eRawType=" << format.eRawType;
}

/// The first of the smallest capabilities that have at least that quality's size; null when none has.
const KroVideoCapability* SmallestReaching(std::span<const KroVideoCapability> capabilities, int32_t iQuality) {
    uint32_t uWidth = 0;
    uint32_t uHeight = 0;
    ResolutionToSize(static_cast<uint32_t>(iQuality), &uWidth, &uHeight);
    const KroVideoCapability* pBest = nullptr;
    for (const KroVideoCapability& entry : capabilities) {
        if (entry.width >= uWidth && entry.height >= uHeight &&
            (!pBest || entry.width + entry.height < pBest->width + pBest->height)) {
            pBest = &entry;
        }
    }
    return pBest;
}

/// Lowers the quality until a capability reaches it, and in the end takes the first. The list is not empty.
const KroVideoCapability& DefaultCapability(std::span<const KroVideoCapability> capabilities, int32_t iWanted) {
    for (int32_t iQuality = std::min(iWanted, kHighestQualityType); iQuality >= 0; --iQuality) {
        if (const KroVideoCapability* pBest = SmallestReaching(capabilities, iQuality)) {
            return *pBest;
        }
    }
    return capabilities.front();
}

}  // namespace

RefPtr<tolan::IDaxVideoCapDevice> CKroVideoPreviewTrack::searchForDaxCaptureDevice(IKroMediaDevice* pDevice) const {
    return SearchDaxCamera(pDevice, "CKroVideoPreviewTrack::searchForDaxCaptureDevice", this);
}

void CKroVideoPreviewTrack::searchForDefaultCaptureSize() {
    std::vector<KroVideoCapability> capabilities;
    ReadCapabilities(*m_pDaxCapDevice, capabilities);
    if (!capabilities.empty()) {
        const KroVideoCapability& best = DefaultCapability(capabilities, m_eVideoQualityType);
        m_CaptureFormat.eRawType = best.type;
        m_CaptureFormat.iWidth = static_cast<int32_t>(best.width);
        m_CaptureFormat.iHeight = static_cast<int32_t>(best.height);
        m_CaptureFormat.fFrameRate = best.max_fps;
        m_CaptureFormat.uTimestamp = 0;
    }
    KRO_INFO_THIS("CKroVideoPreviewTrack::searchForDefaultCaptureSize, " << m_CaptureFormat);
}

KroResult CKroVideoPreviewTrack::CheckChange(const char* pOperation, const void* pArgument, const char* pName) const {
    if (!pArgument) {
        return NullPointer(pOperation, pName);
    }
    if (m_eState == KroTrackState_Live) {
        KRO_ERROR_THIS(pOperation << ", Not expected track state, m_eState:" << m_eState
                                  << ", not expected:" << KroTrackState_Live);
        return KRO_E_FAIL;
    }
    return KRO_S_OK;
}

KroResult CKroVideoPreviewTrack::SetCaptureDevice(IKroMediaDevice* pDevice) {
    constexpr char kOperation[] = "CKroVideoPreviewTrack::SetCaptureDevice";
    KRO_INFO_THIS(kOperation << " begin, new device = " << pDevice << ", old device = " << m_pCapDevice);
    if (const KroResult result = CheckChange(kOperation, pDevice, "pDevice"); result != KRO_S_OK) {
        return result;
    }
    if (m_pCapDevice && m_pCapDevice->IsSameDevice(pDevice) == KRO_S_OK) {
        return KRO_S_OK;
    }
    const auto pDaxCapDevice = searchForDaxCaptureDevice(pDevice);
    if (!pDaxCapDevice) {
        return NullPointer(kOperation, "pDaxCapDevice");
    }
    m_pCapDevice = pDevice;
    m_pDaxCapDevice = pDaxCapDevice;
    searchForDefaultCaptureSize();
    KRO_INFO_THIS(kOperation << " end");
    return KRO_S_OK;
}

KroResult CKroVideoPreviewTrack::GetCaptureDevice(IKroMediaDevice** ppDevice) {
    return ppDevice ? WriteOut(ppDevice, RefPtr(m_pCapDevice).Detach())
                    : NullPointer("CKroVideoPreviewTrack::GetCaptureDevice", "ppDevice");
}

KroResult CKroVideoPreviewTrack::CheckCaptureFormat(const KroVideoRawFormat& format) const {
    if (!m_pDaxCapDevice) {
        return KRO_E_INVALIDPOINTER;
    }
    std::vector<KroVideoCapability> capabilities;
    ReadCapabilities(*m_pDaxCapDevice, capabilities);
    return OffersFormat(capabilities, format) ? KRO_S_OK : KRO_E_FAIL;
}

KroResult CKroVideoPreviewTrack::SetCaptureFormat(const KroVideoRawFormat* pFormat) {
    constexpr char kOperation[] = "CKroVideoPreviewTrack::SetCaptureFormat";
    if (const KroResult result = CheckChange(kOperation, pFormat, "pFormat"); result != KRO_S_OK) {
        return result;
    }
    if (const KroResult result = CheckCaptureFormat(*pFormat); result != KRO_S_OK) {
        KRO_ERROR_THIS(kOperation << ",set capture format fail because foramt is invalid, " << *pFormat);
        return result;
    }
    m_CaptureFormat = *pFormat;
    KRO_INFO_THIS(kOperation << ", " << m_CaptureFormat);
    return KRO_S_OK;
}

KroResult CKroVideoPreviewTrack::GetCaptureFormat(KroVideoRawFormat* pFormat) {
    return pFormat ? WriteOut(pFormat, m_CaptureFormat) : KRO_E_INVALIDPOINTER;
}

KroResult CKroVideoPreviewTrack::SetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) {
    static constexpr OptionRow<CKroVideoPreviewTrack> kRows[] = {
        {KRO_OPTION(KroTrackOption_VideoQuality), Unchecked(Method<&CKroVideoPreviewTrack::SetVideoQuality>)},
        {KRO_OPTION(KroTrackOption_CaptureStartAsync), Exactly<uint8_t>(Method<&CKroVideoPreviewTrack::SetAsyncStart>)},
        {KRO_OPTION(KroTrackOption_Cid), Unchecked(Method<&CKroVideoPreviewTrack::SetCid>)},
    };
    const OptionLog log{"CKroVideoPreviewTrack::SetOption", this, kRefuseWithGivenSize};
    const auto result = ApplyTrackOption(kRows, *this, log, eOption, pValue, uSize);
    return result ? *result : CKroVideoTrack::SetOption(eOption, pValue, uSize);
}

KroResult CKroVideoPreviewTrack::GetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) {
    static constexpr OptionRow<CKroVideoPreviewTrack> kRows[] = {
        {KRO_OPTION(KroTrackOption_CaptureStartAsync), Loads<&CKroVideoPreviewTrack::m_bAsyncStartCamera>()},
    };
    const OptionLog log{"CKroVideoPreviewTrack::GetOption", this, kRefuseWithGivenSize};
    const auto result = ApplyTrackOption(kRows, *this, log, eOption, pValue, uSize);
    return result ? *result : CKroVideoTrack::GetOption(eOption, pValue, uSize);
}

KroResult CKroVideoPreviewTrack::SetVideoQuality(void* pValue, uint32_t uSize) {
    constexpr char kOperation[] = "CKroVideoPreviewTrack::SetOption(KroTrackOption_VideoQuality)";
    if (m_eState == KroTrackState_Live) {
        KRO_ERROR_THIS(kOperation << " state fail. Invalid in KroTrackState_Live state");
        return KRO_E_FAIL;
    }
    if (!pValue || uSize != sizeof(KroVideoQuality)) {
        KRO_ERROR_THIS(kOperation << " Invalid parameters. pValue = " << pValue << ", uSize = " << uSize);
        return KRO_E_INVALIDARG;
    }
    const auto eQualityType = static_cast<int32_t>(ReadValue<KroVideoQuality>(pValue).eQualityType);
    KRO_INFO_THIS(kOperation << ", Change quality type from " << m_eVideoQualityType << " to " << eQualityType);
    m_eVideoQualityType = eQualityType;
    return KRO_S_OK;
}

void CKroVideoPreviewTrack::SetAsyncStart(uint8_t bAsync) {
    m_bAsyncStartCamera = bAsync;
    KRO_INFO_THIS(
        "CKroVideoPreviewTrack::SetOption(KroTrackOption_CaptureStartAsync), Change m_bAsyncStartCamera flag to "
        << bAsync);
}

KroResult CKroVideoPreviewTrack::SetCid(void* pValue, uint32_t uSize) {
    if (!IsValidCid(pValue, uSize)) {
        KRO_ERROR_THIS("CKroVideoPreviewTrack::SetOption(KroTrackOption_Cid) Invalid parameters. pValue =" << pValue);
        return KRO_E_INVALIDARG;
    }
    const KroResult result = CKroVideoTrack::SetOption(KroTrackOption_Cid, pValue, uSize);
    if (const auto pEngine = m_pVideoCapEngine.Load(); pEngine && KroSucceeded(result)) {
        pEngine->SetCallId(m_uCallId);  // The text is not read.
    }
    return result;
}

}  // namespace kro
