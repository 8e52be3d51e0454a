/*
 * Shares opened cameras among capture instances, each tied to one owner sink. Attaching finds the
 * owner's existing instance or makes a new one, and puts it on a camera that is already open or on
 * a newly opened one; detaching takes it off and stops the engine when it was the last. The camera
 * list is guarded by m_mutex, and lookups hand out counted references that outlive the lock. A
 * notifier reports removed devices, whose engines are then stopped. Each attach needs a matching
 * detach, or the camera stays in the list.
 */
#include "camera/KroCameraAssistant.h"

#include <algorithm>

#include "camera/KroCameraFactories.h"
#include "camera/KroCameraLookup.h"
#include "camera/KroCameraProperties.h"
#include "platform/util/YqTrace.h"

namespace kro {
namespace {

/// The video engine stays loaded when the library is unloaded, and would go on calling the assistant's notifier there.
struct StopAssistantAtUnload {
    CKroCameraAssistant& assistant;

    ~StopAssistantAtUnload() { assistant.StopAtUnload(); }
};

}  // namespace

// The first call constructs the assistant, and the language makes that initialization thread-safe.
// CYqNeverDestroyed keeps it alive through exit, so late callers still find it.
CKroCameraAssistant& CKroCameraAssistant::Instance() {
    static CYqNeverDestroyed<CKroCameraAssistant> s_assistant;
    return *s_assistant;
}

CKroCameraAssistant::CKroCameraAssistant() {
    KRO_INFO_THIS("CKroCameraAssistant::CKroCameraAssistant");
    // The static below is made only when the notifier was created, which is why StopAtUnload may
    // dereference m_pNotifier without a check.
    if (CreateVideoCaptureDeviceNotifier(m_pNotifier.Receive()) == KRO_S_OK) {
        m_pNotifier->AddObserver(this);
        // Runs when the library is unloaded, or at exit. The assistant itself is never destroyed.
        static const StopAssistantAtUnload s_stopAtUnload{*this};
    }
}

void CKroCameraAssistant::StopAtUnload() {
    // At exit the host's trace sink may be gone already, and after an unload the forwarder to it is.
    set_util_external_trace_sink(nullptr);
    // Notifications are stopped before the reference is dropped, and before the mutex is taken, so
    // this does not wait for the notifier while holding a lock that OnDeviceChanged needs.
    StopVideoCaptureDeviceNotifications(*m_pNotifier);
    m_pNotifier.Reset();
    const std::lock_guard lock(m_mutex);
    // No destructor will ever free the list's storage, so an empty list gives it back here. A list
    // that still holds cameras is left as it is.
    if (m_cameras.empty()) {
        m_cameras.shrink_to_fit();
    }
}

// The predicate runs under the mutex, but the camera is returned as a counted reference and stays
// valid after the lock is released, even if another thread takes it off the list.
template <typename Predicate>
RefPtr<CameraProperties> CKroCameraAssistant::FindCamera(Predicate matches) const {
    const std::lock_guard lock(m_mutex);
    const auto found = std::ranges::find_if(m_cameras, [&](const auto& pCamera) { return matches(*pCamera); });
    return found != m_cameras.end() ? *found : nullptr;
}

RefPtr<CameraProperties> CKroCameraAssistant::FindCameraProperties(const CCaptureInstance* pInstance) const {
    return FindCamera([&](const CameraProperties& camera) { return camera.Holds(pInstance); });
}

RefPtr<CCaptureInstance> CKroCameraAssistant::FindCaptureInstance(const tolan::IDaxVideoCapEngineSink* pOwner) const {
    const std::lock_guard lock(m_mutex);
    for (const auto& pCamera : m_cameras) {
        if (auto pInstance = pCamera->FindInstance(pOwner)) {
            return pInstance;
        }
    }
    return nullptr;
}

// Returns the owner's instance, or null if an argument is null, the owner is still attached to a
// different device, or the camera cannot be opened. Attaching the same owner to the same device
// again returns the existing instance and adds nothing.
RefPtr<CCaptureInstance> CKroCameraAssistant::AttachCaptureInstance(tolan::IDaxVideoCapEngineSink* pOwner,
                                                                    IKroMediaDevice* pDevice) {
    if (!pDevice || !pOwner) {
        ReportCameraAssertion(pDevice ? "pOwner != nullptr" : "pDevice != nullptr");
        return nullptr;
    }
    // Held for the whole call, so that two threads cannot both miss an open camera and open it
    // twice. FindCaptureInstance and OpenCamera's lookup lock it again on the same thread, so the
    // mutex has to be recursive.
    const std::lock_guard lock(m_mutex);
    if (auto pExisting = FindCaptureInstance(pOwner)) {
        if (pDevice->IsSameDevice(pExisting->Device()) != KRO_S_OK) {
            KRO_ERROR_THIS(
                "CKroCameraAssistant::AttachCaptureInstance, Unexpected call, should detach before attach to a new "
                "device, owner="
                << pOwner);
            return nullptr;
        }
        KRO_INFO_THIS("CKroCameraAssistant::AttachCaptureInstance, Found existing, owner="
                      << pOwner << ", pCaptureInstance=" << pExisting);
        return pExisting;
    }

    auto pInstance = MakeRef<CCaptureInstance>(*pOwner, *pDevice);
    const auto pCamera = pInstance ? OpenCamera(*pDevice, *pInstance) : nullptr;
    if (!pCamera) {
        return nullptr;
    }
    pCamera->AddInstance(*pInstance);
    return pInstance;
}

// Ordinary cameras are searched first and unlisted ones only when that finds nothing, so a listed
// match wins.
RefPtr<tolan::IDaxVideoCapDevice> CKroCameraAssistant::searchForDaxCaptureDevice(IKroMediaDevice& device) const {
    for (const auto eKind : {tolan::CapEnumerator_Cameras, tolan::CapEnumerator_Unlisted}) {
        if (auto pFound = SearchDaxCamera(&device, "CKroCameraAssistant::searchForDaxCaptureDevice", this, eKind)) {
            return pFound;
        }
    }
    return nullptr;
}

// Call it with m_mutex held, since it appends to m_cameras. The device search comes first, so a
// device that it cannot find fails here even if a camera of that name is already open.
RefPtr<CameraProperties> CKroCameraAssistant::OpenCamera(IKroMediaDevice& device, const CCaptureInstance& instance) {
    const auto pDaxCapDev = searchForDaxCaptureDevice(device);
    if (!pDaxCapDev) {
        ReportCameraAssertion("pDaxCapDev.Get() != nullptr");
        return nullptr;
    }
    std::string name;
    ReadUniqueName(device, name);
    // Cameras are matched by unique name rather than by device object, so two device objects for
    // the same camera share one entry.
    auto pCamera = FindCamera([&](const CameraProperties& camera) { return HasUniqueName(camera.Device(), name); });
    if (pCamera) {
        KRO_INFO_THIS(
            "CKroCameraAssistant::AttachCaptureInstance, found opening camera, add to the list. pCaptureInstance="
            << &instance);
        return pCamera;
    }
    KRO_INFO_THIS("CKroCameraAssistant::AttachCaptureInstance, open new camera, pCaptureInstance=" << &instance);
    pCamera = MakeRef<CameraProperties>(*pDaxCapDev);
    if (pCamera) {
        pCamera->UpdateCameraCapability(true);
        m_cameras.push_back(pCamera);
    }
    return pCamera;
}

// List changes happen under the mutex and the engine work after it. The local references keep the
// instance, the camera and its engine alive in between, even when the list held the last other
// one.
KroResult CKroCameraAssistant::DetachCaptureInstance(CCaptureInstance* pCaptureInstance) {
    KRO_INFO_THIS("CKroCameraAssistant::DetachCaptureInstance, pCaptureInstance=" << pCaptureInstance);
    const RefPtr<CCaptureInstance> pInstance(pCaptureInstance);
    if (!pInstance) {
        ReportCameraAssertion("pCaptureInstance != nullptr");
        return KRO_E_INVALIDARG;
    }
    std::unique_lock lock(m_mutex);
    const auto pCamera = FindCameraProperties(pCaptureInstance);
    // RemoveInstance answers KRO_S_OK when no instance is left on the camera; only then does the
    // camera leave the list and its engine get stopped.
    const bool bLast = pCamera && pCamera->RemoveInstance(*pInstance) == KRO_S_OK;
    if (bLast) {
        std::erase(m_cameras, pCamera);
    }
    lock.unlock();

    // An instance that no camera holds still has its events closed and its deliverers detached,
    // with a null engine, before the call answers KRO_E_NOTFOUND.
    const auto pEngine = pCamera ? pCamera->GetCaptureEngine() : nullptr;
    pInstance->Events().Close();
    pInstance->DetachDeliverersFromEngine(pEngine.Get(), true);
    const auto pClosed = bLast ? pEngine : nullptr;
    if (pClosed) {
        // Clearing the sink before the stop leaves the engine no sink to report the stop to.
        pClosed->SetSink(nullptr);
        pClosed->Stop();
    }
    const KroResult result = pCamera ? KRO_S_OK : KRO_E_NOTFOUND;
    KRO_INFO_THIS("CKroCameraAssistant::DetachCaptureInstance, end, hr=" << result << ", theEngine=" << pClosed);
    return result;
}

// Passing null for ppDevice only asks whether a default camera can be found. Otherwise Detach
// hands the reference over and the caller has to release it; on failure *ppDevice is not written.
KroResult CKroCameraAssistant::GetDefaultCamera(IKroMediaDevice** ppDevice) const {
    RefPtr<IKroMediaDeviceEnumerator> pCameras;
    KroResult result = CreateVideoCaptureEnumerator(pCameras.Receive());
    if (result != KRO_S_OK) {
        KRO_ERROR_THIS("CKroCameraAssistant::GetDefaultCamera fail, result return " << result);
        return result;
    }
    RefPtr<IKroMediaDevice> pCamera;
    result = ChooseDefaultCamera(*pCameras, CameraFallback::Last, pCamera);
    if (result == KRO_S_OK && ppDevice) {
        *ppDevice = pCamera.Detach();
    }
    return result;
}

void CKroCameraAssistant::FreeCameraResources() const {
    KRO_WARNING_THIS(
        "CKroCameraAssistant::FreeCameraResources, this only designed for android and we should resolve it from the "
        "root later.");
}

// Reacts only to removals. The camera stays in m_cameras after its engine is stopped and leaves
// the list through DetachCaptureInstance, so owners still have to detach.
KroResult CKroCameraAssistant::OnDeviceChanged(IKroMediaDeviceNotifier*, const KroDeviceChangeEvent* pEvent) {
    if (pEvent->eType != KroDeviceEvent_Removed) {
        return KRO_S_OK;
    }
    KRO_INFO_THIS("CKroCameraAssistant::OnDeviceChanged, device removed:" << pEvent->szUniqueName);
    // Cameras without an engine are skipped, because the match is used to stop one. FindCamera has
    // released the mutex by the time Stop is called.
    const auto pCamera = FindCamera([&](const CameraProperties& camera) {
        return camera.GetCaptureEngine() &&
               camera.Device().IsSameDevice(pEvent->szUniqueName, pEvent->iLen) == KRO_S_OK;
    });
    if (pCamera) {
        // The tracks learn of the loss from the engine, and decide for themselves what to do.
        KRO_INFO_THIS("CKroCameraAssistant::OnDeviceChanged, found cameraProp=" << pCamera);
        pCamera->GetCaptureEngine()->Stop();
    }
    return KRO_S_OK;
}

}  // namespace kro
