/*
 * Keeps one track's options and deliverers, and passes its requests on to the shared camera. The
 * camera is not stored here but looked up through the assistant for each request, so a detached
 * instance finds none. Options and deliverers are recorded before the camera is asked for, which
 * lets them be set before an engine exists. They reach the engine later through Options and
 * AttachDeliverersToEngine.
 */
#include "camera/KroCaptureInstance.h"

#include <algorithm>

#include "camera/KroCameraAssistant.h"
#include "camera/KroCameraProperties.h"
#include "camera/KroCaptureFormats.h"
#include "core/KroLogMask.h"
#include "core/KroOptionTable.h"

namespace kro {

// The extra byte is zero from the vector's construction, so a text is terminated even if the
// caller's size leaves the terminator out. A value of 4 bytes is stored in 5, and ApplyTo passes 4
// again. A null pValue is acceptable only with size 0, which SetOption checks.
KroCaptureOptionRecord::KroCaptureOptionRecord(uint32_t uOption, const void* pValue, uint32_t uSize)
    : uId(uOption), bytes(size_t{uSize} + 1) {
    std::copy_n(static_cast<const uint8_t*>(pValue), uSize, bytes.begin());
}

KroResult KroCaptureOptionRecord::ApplyTo(tolan::IDaxVideoCapEngine& engine) const {
    return engine.SetOption(uId, bytes.data(), static_cast<uint32_t>(bytes.size() - 1));
}

tolan::VideoFormat KroCaptureOptionRecord::AsFormat() const {
    // The vector is one byte longer than the value, so "greater than" means that at least a whole
    // VideoFormat was given. A shorter value yields a zeroed format instead of a read past the
    // end.
    return bytes.size() > sizeof(tolan::VideoFormat) ? ReadValue<tolan::VideoFormat>(bytes.data())
                                                     : tolan::VideoFormat{};
}

// The returned reference keeps the camera alive while the caller uses it, even if the instance is
// detached meanwhile. Callers must test it for null.
RefPtr<CameraProperties> CCaptureInstance::Camera(const char* pAssertion) {
    RefPtr<CameraProperties> pCamera = CKroCameraAssistant::Instance().FindCameraProperties(this);
    if (!pCamera) {
        ReportCameraAssertion(pAssertion);
    }
    return pCamera;
}

// Replaces a known option in place, so Options keeps the order of first setting. Search and change
// share one lock, so two threads cannot add the same id twice.
bool CCaptureInstance::StoreOption(const KroCaptureOptionRecord& option) {
    const auto options = m_options.Lock();
    const auto stored = std::ranges::find(*options, option.uId, &KroCaptureOptionRecord::uId);
    if (stored == options->end()) {
        options->push_back(option);
    } else if (option.uId == tolan::DAX_CAPENGINE_OPTION_CAPTURE_FORMAT) {
        // A second capture format ends here even if it equals the first, and the stored one stays
        // untouched.
        return false;
    } else {
        *stored = option;
    }
    return true;
}

KroResult CCaptureInstance::SetOption(uint32_t uId, const void* pValue, uint32_t uSize) {
    // Null with size 0 is allowed and gives a record that holds only the added zero.
    if (!pValue && uSize != 0) {
        return KRO_E_INVALIDARG;
    }
    const KroCaptureOptionRecord option(uId, pValue, uSize);
    // The option is stored before the camera is looked up, so it remains in the list even when the
    // call then answers KRO_E_INVALIDSTATE.
    if (!StoreOption(option)) {
        KRO_ERROR_CID("CCaptureInstance::SetOption, old format="
                      << RequestedFormat().iWidth << ", new format=" << option.AsFormat().iWidth
                      << ", But desktop don't support change capture format.");
        return KRO_S_FALSE;
    }
    const auto pCamera = Camera();
    return pCamera ? pCamera->MergeUpdateOption(*this, option) : KRO_E_INVALIDSTATE;
}

tolan::VideoFormat CCaptureInstance::RequestedFormat() const {
    const auto options = m_options.Lock();
    const auto stored =
        std::ranges::find(*options, uint32_t{tolan::DAX_CAPENGINE_OPTION_CAPTURE_FORMAT}, &KroCaptureOptionRecord::uId);
    return stored != options->end() ? stored->AsFormat() : tolan::VideoFormat{};
}

KroResult CCaptureInstance::GetCaptureEngineOption(uint32_t uId, void* pValue, uint32_t uSize) {
    const auto pCamera = Camera();
    if (!pCamera) {
        return KRO_E_INVALIDARG;
    }
    const auto pEngine = pCamera->GetCaptureEngine();
    return pEngine ? pEngine->GetOption(uId, pValue, uSize) : KRO_E_INVALIDSTATE;
}

KroResult CCaptureInstance::AppendVideoDeliverer(tolan::IDaxVideoDeliverer* pDeliverer) {
    const auto append = [pDeliverer](Deliverers& deliverers) {
        const bool bNew = std::ranges::find(deliverers, pDeliverer, &Deliverers::value_type::Get) == deliverers.end();
        if (bNew) {
            deliverers.emplace_back(pDeliverer);
        }
        return bNew;
    };
    // The guard is a temporary that ends with this condition, so the list is not locked during the
    // engine call below. Deliverers are compared by pointer.
    if (!append(*m_deliverers.Lock())) {
        KRO_INFO_CID("CCaptureInstance::AppendVideoDeliverer, already exist, deliver=" << pDeliverer);
        return KRO_E_ALREADYEXIST;
    }
    const auto pCamera = Camera();
    if (!pCamera) {
        return KRO_E_INVALIDSTATE;
    }
    const auto pEngine = pCamera->GetCaptureEngine();
    // Before the start, being in the list is enough: the answer is KRO_S_OK, and
    // AttachDeliverersToEngine adds the deliverer to the engine later.
    return pEngine && m_bStarted ? pEngine->AddRender(pDeliverer) : KRO_S_OK;
}

KroResult CCaptureInstance::RemoveVideoDeliverer(tolan::IDaxVideoDeliverer* pDeliverer) {
    const RefPtr<tolan::IDaxVideoDeliverer> pKept(pDeliverer);  // The list may have the last reference.
    // The list comes first and the engine second. An attach that ran before the erase is undone by
    // RemoveRender below, and one that runs after it no longer sees the entry. In the opposite
    // order an attach could slip in between and leave the deliverer in the engine.
    if (std::erase(*m_deliverers.Lock(), pKept) == 0) {
        KRO_INFO_CID("CCaptureInstance::RemoveVideoDeliverer, already removed, deliver=" << pDeliverer);
        return KRO_E_NOTFOUND;
    }
    const auto pCamera = Camera();
    const auto pEngine = pCamera ? pCamera->GetCaptureEngine() : nullptr;
    return pEngine ? pEngine->RemoveRender(pDeliverer) : KRO_E_INVALIDSTATE;
}

void CCaptureInstance::AttachDeliverersToEngine(tolan::IDaxVideoCapEngine* pEngine) {
    // Under the lock: another track's start does this too, and must not add what this track is just removing.
    const auto deliverers = m_deliverers.Lock();
    for (const auto& pDeliverer : *deliverers) {
        if (pEngine) {
            pEngine->AddRender(pDeliverer.Get());
        }
    }
}

void CCaptureInstance::DetachDeliverersFromEngine(tolan::IDaxVideoCapEngine* pEngine, bool bRelease) {
    // The loop runs over its own list, so m_deliverers is not locked while RemoveRender waits for
    // a picture. The references in that list keep the deliverers alive until the loop ends, even
    // when the member has been emptied.
    for (const auto& pDeliverer : bRelease ? m_deliverers.Exchange({}) : m_deliverers.Load()) {
        if (pEngine) {
            pEngine->RemoveRender(pDeliverer.Get());
        }
    }
}

KroResult CCaptureInstance::Start(bool bSynchronous) {
    const RefPtr<CCaptureInstance> pSelf(this);  // The owner may detach it from inside a callback.
    const auto pCamera = Camera();
    return pCamera ? pCamera->MergeStart(*this, bSynchronous) : KRO_E_INVALIDSTATE;
}

KroResult CCaptureInstance::Stop() {
    const auto pCamera = Camera();
    return pCamera ? pCamera->MergeStop(*this) : KRO_E_INVALIDSTATE;
}

KroResult CCaptureInstance::TakePhoto() {
    const auto pCamera = Camera();
    return pCamera ? pCamera->TakePhoto() : KRO_E_INVALIDSTATE;
}

KroResult CCaptureInstance::CheckCaptureFormat(const KroVideoRawFormat& format) {
    const auto pCamera = Camera();
    std::vector<KroVideoCapability> capabilities;
    // Formats that arrive together with a code other than KRO_S_OK are not matched; that code is
    // returned instead.
    if (const KroResult result = pCamera ? pCamera->GetCapabilities(capabilities) : KRO_E_INVALIDSTATE;
        result != KRO_S_OK) {
        return result;
    }
    return OffersFormat(capabilities, format) ? KRO_S_OK : KRO_E_FAIL;
}

KroResult CCaptureInstance::GetCameraCapabilities(std::vector<KroVideoCapability>& capabilities) {
    const auto pCamera = Camera();
    return pCamera ? pCamera->GetCapabilities(capabilities) : KRO_E_INVALIDPOINTER;
}

int32_t CCaptureInstance::GetCameraRawType() {
    // Asks the assistant directly and not through Camera, so a detached instance gets the unknown
    // type without a failed assertion.
    const auto pCamera = CKroCameraAssistant::Instance().FindCameraProperties(this);
    return pCamera ? pCamera->RawType() : CameraProperties::kUnknownRawType;
}

KroResult CCaptureInstance::GetDriverInfo(KroCameraDriverInfo* pInfo) {
    const auto pCamera = Camera("pCam");
    if (!pCamera) {
        return KRO_E_INVALIDSTATE;
    }
    *pInfo = {};
    // Each length starts as the capacity of its buffer. The structure has just been zeroed, so a
    // field the device leaves alone reads as an empty text.
    int32_t iNameLength = sizeof(pInfo->friendlyName);
    int32_t iProviderLength = sizeof(pInfo->provider);
    int32_t iVersionLength = sizeof(pInfo->version);
    tolan::IDaxVideoCapDevice& device = pCamera->Device();
    device.GetFriendlyName(pInfo->friendlyName, &iNameLength);
    // Only KRO_E_FAIL becomes KRO_S_FALSE. The friendly name was requested before this and stays
    // in the structure.
    if (device.GetDriverInfo(pInfo->provider, &iProviderLength, pInfo->version, &iVersionLength) == KRO_E_FAIL) {
        return KRO_S_FALSE;
    }
    // The search is bounded by the array, so a name that fills it without a terminator still ends
    // in time.
    const std::string name(pInfo->friendlyName, std::ranges::find(pInfo->friendlyName, '\0'));
    KRO_INFO_CID("CCaptureInstance::GetDriverInfo, pInfo->friendlyName = " << MaskForLog(name));
    return KRO_S_OK;
}

}  // namespace kro
