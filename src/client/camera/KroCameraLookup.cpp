/*
 * Finds the video engine's camera for a camera of the host by comparing unique names, and picks a
 * default camera from the host's list. The name is read out of the host's device, then the cameras
 * of a fresh engine enumeration are asked in turn whether they bear it. The default is chosen on
 * the host's side alone, by the position that a device reports.
 */
#include "camera/KroCameraLookup.h"

#include <algorithm>

#include "core/KroTrace.h"
#include "kro/KroCameraDevice.h"

namespace kro {
namespace {

// A device that lacks the position interface, or writes no position, stays Unknown and so does not
// count as front.
bool IsFrontCamera(IKroMediaDevice& device) {
    uint32_t uPosition = KroCameraPosition_Unknown;
    if (const auto pPosition = Query<IKroVideoCapDevicePosition>(&device)) {
        pPosition->GetPosition(&uPosition);
    }
    return uPosition == KroCameraPosition_Front;
}

}  // namespace

KroResult ReadUniqueName(IKroMediaDevice& device, std::string& name) {
    char buffer[kMaxCameraNameLength] = {};
    int32_t iLength = kMaxCameraNameLength;
    const KroResult result = device.GetUniqueName(buffer, &iLength);
    if (KroSucceeded(result)) {
        // iLength goes in as the buffer's size and comes back as the name's length. The clamp
        // keeps the copy inside the buffer: 1500 becomes 1024, and -1 gives an empty name. On
        // failure `name` keeps its old value.
        name.assign(buffer, static_cast<size_t>(std::clamp(iLength, 0, kMaxCameraNameLength)));
    }
    return result;
}

bool HasUniqueName(tolan::IDaxVideoCapDevice& camera, std::string_view name) {
    // The length goes along because a string_view need not end in a zero.
    return camera.IsSameDevice(name.data(), static_cast<int32_t>(name.size())) == KRO_S_OK;
}

bool IsIOSCamera(tolan::IDaxVideoCapDevice& camera) {
    uint32_t eKind = tolan::CapDeviceKind_Ordinary;
    return camera.GetDeviceKind(&eKind) == KRO_S_OK && eKind == tolan::CapDeviceKind_IOS;
}

RefPtr<tolan::IDaxVideoCapDevice> SearchDaxCamera(std::string_view name, const char* pOperation, const void* pCaller,
                                                  tolan::CapEnumeratorKind eKind) {
    RefPtr<tolan::IDaxEnumVideoCapDevice> pEnumerator;
    if (tolan::TolanDaxCreateEnumVideoCapDevice(eKind, pEnumerator.Receive()) != KRO_S_OK) {
        KRO_ERROR(pOperation << " fail. TolanDaxCreateEnumVideoCapDevice error" << ThisTag{pCaller});
        return nullptr;
    }
    RefPtr<tolan::IDaxVideoCapDevice> pCamera;
    while (pEnumerator && pEnumerator->Next(pCamera.Receive()) == KRO_S_OK) {
        if (pCamera && HasUniqueName(*pCamera, name)) {
            KRO_INFO(pOperation << " success, pDaxCapDevice=" << pCamera << ThisTag{pCaller});
            return pCamera;
        }
    }
    return nullptr;
}

RefPtr<tolan::IDaxVideoCapDevice> SearchDaxCamera(IKroMediaDevice* pDevice, const char* pOperation, const void* pCaller,
                                                  tolan::CapEnumeratorKind eKind) {
    std::string name;
    if (!pDevice || KroFailed(ReadUniqueName(*pDevice, name))) {
        return nullptr;
    }
    return SearchDaxCamera(name, pOperation, pCaller, eKind);
}

KroResult ChooseDefaultCamera(IKroMediaDeviceEnumerator& cameras, CameraFallback eFallback,
                              RefPtr<IKroMediaDevice>& pCamera) {
    int32_t iCount = 0;
    cameras.GetDeviceNumber(&iCount);
    pCamera.Reset();
    for (int32_t iIndex = 0; iIndex < iCount; ++iIndex) {
        RefPtr<IKroMediaDevice> pCandidate;
        cameras.GetDevice(iIndex, pCandidate.Receive());
        if (pCandidate && IsFrontCamera(*pCandidate)) {
            pCamera = pCandidate;
            break;
        }
        // With rear cameras A and B, First stays at A because pCamera is then set, while Last
        // moves on to B. A front camera after them still replaces either.
        if (pCandidate && (!pCamera || eFallback == CameraFallback::Last)) {
            pCamera = pCandidate;
        }
    }
    return iCount == 0 ? KRO_E_CAMERA_NO_DEVICE : KRO_S_OK;
}

}  // namespace kro
