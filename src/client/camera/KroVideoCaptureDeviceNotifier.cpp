/*
 * Passes the video engine's camera notices on to the observers of one notifier object.
 * CreateVideoCaptureDeviceNotifier builds the object, and Init registers it with the engine as the
 * sink; from then on OnCameraNotify receives the notices, holds back added iOS cameras, translates
 * the type and calls the observers. StopVideoCaptureDeviceNotifications ends the registration
 * ahead of destruction, and the destructor ends it in any case before it drops the observers.
 */
#include "camera/KroCameraFactories.h"
#include "camera/KroCameraLookup.h"
#include "core/KroMediaEventNotifier.h"
#include "core/KroOutPointer.h"
#include "core/KroTrace.h"

namespace kro {
namespace {

// An unknown engine value becomes KroDeviceEvent_CameraOther instead of an error, so observers
// still hear of it.
KroDeviceEventType ConvertCameraNotifyType(int32_t iType) {
    switch (iType) {
        case tolan::CameraNotify_Added:
            return KroDeviceEvent_Added;
        case tolan::CameraNotify_Removed:
            return KroDeviceEvent_Removed;
        case tolan::CameraNotify_Suspended:
            return KroDeviceEvent_CameraNotify2;
        case tolan::CameraNotify_Resumed:
            return KroDeviceEvent_CameraNotify3;
        default:
            return KroDeviceEvent_CameraOther;
    }
}

/// Tells its observers, on the video engine's thread, of cameras that come and go. After Init only the observers
/// change, under their manager's lock, until StopNotifications.
class CKroVideoCaptureDeviceNotifier final
    : public CKroObject<Offers<IKroMediaEventNotifier>,
                        CKroMediaEventNotifier<IKroMediaDeviceNotifier, IKroMediaDeviceObserver>,
                        tolan::IDaxVideoCapDeviceNotifierSink> {
public:
    CKroVideoCaptureDeviceNotifier() {
        KRO_DETAIL_THIS("CKroVideoCaptureDeviceNotifier::CKroVideoCaptureDeviceNotifier begin");
        KRO_INFO_THIS("CKroVideoCaptureDeviceNotifier::CKroVideoCaptureDeviceNotifier end");
    }

    ~CKroVideoCaptureDeviceNotifier() override {
        KRO_DETAIL_THIS("CKroVideoCaptureDeviceNotifier::~CKroVideoCaptureDeviceNotifier begin");
        Uninit();
        KRO_INFO_THIS("CKroVideoCaptureDeviceNotifier::~CKroVideoCaptureDeviceNotifier end");
    }

    KroResult Init() {
        KRO_DETAIL_THIS("CKroVideoCaptureDeviceNotifier::Init begin");
        // Tested before the registration, since the engine may call OnCameraNotify as soon as that
        // is made, and a notice needs the manager to reach anyone.
        if (!m_pObserverManager) {
            KRO_ERROR_THIS("CKroVideoCaptureDeviceNotifier::Init the pObserverManager is zero");
            return KRO_E_INVALIDPOINTER;
        }
        const KroResult result =
            tolan::TolanDaxCreateVideoCapDevicesNotifier(tolan::CapEnumerator_Cameras, this, m_pNotifier.Receive());
        if (result != KRO_S_OK) {
            KRO_ERROR_THIS("CKroVideoCaptureDeviceNotifier::Init register device notify fail" << result);
            return result;
        }
        KRO_INFO_THIS("CKroVideoCaptureDeviceNotifier::Init end");
        return KRO_S_OK;
    }

    KroResult OnCameraNotify(const char* pUniqueName, int32_t iLength, int32_t iType) override {
        KRO_DETAIL_THIS("CKroVideoCaptureDeviceNotifier::OnCameraNotify begin");
        // Only an arrival is looked up and filtered. The other types go straight through, so the
        // removal of an iOS camera reaches observers that were never told of its arrival.
        if (iType == tolan::CameraNotify_Added) {
            const RefPtr<tolan::IDaxVideoCapDevice> pCamera = SearchVideoCapDevice(pUniqueName);
            if (!pCamera) {
                KRO_ERROR_THIS("CKroVideoCaptureDeviceNotifier::OnCameraNotify SearchVideoCapDevice fail, iType = "
                               << iType << ", device = " << pUniqueName);
                return KRO_E_FAIL;
            }
            if (IsIOSCamera(*pCamera)) {
                KRO_INFO_THIS(
                    "CKroVideoCaptureDeviceNotifier::OnCameraNotify end. It is iOS device, don't handle it. iType = "
                    << iType << ", device = " << pUniqueName);
                // Holding this camera back is not a failure, so the engine gets a success.
                return KRO_S_OK;
            }
        }
        // The event is a local that the lambda takes by reference, so the pointer an observer gets
        // is good only during its call.
        const KroDeviceChangeEvent event{pUniqueName, iLength, ConvertCameraNotifyType(iType)};
        const KroResult result = NotifyObservers<IKroMediaDeviceObserver>(
            [&](IKroMediaDeviceObserver& observer) { observer.OnDeviceChanged(this, &event); });
        KRO_INFO_THIS("CKroVideoCaptureDeviceNotifier::OnCameraNotify end, kroResult = "
                      << result << ", iType = " << iType << ", device = " << pUniqueName);
        return result;
    }

    /// The engine calls nothing here once this returns. Called once, when nothing else uses this object any more.
    void StopNotifications() { m_pNotifier.Reset(); }

private:
    RefPtr<tolan::IDaxVideoCapDevice> SearchVideoCapDevice(const char* pUniqueName) const {
        return pUniqueName ? SearchDaxCamera(pUniqueName, "CKroVideoCaptureDeviceNotifier::SearchVideoCapDevice", this)
                           : nullptr;
    }

    void Uninit() {
        KRO_DETAIL_THIS("CKroVideoCaptureDeviceNotifier::Uninit begin");
        // The registration goes first, so that no notice arrives while the observer group is being
        // removed. It may already be gone here, after StopNotifications or a refused Init.
        m_pNotifier.Reset();
        RemoveObserverGroup<IKroMediaDeviceObserver>();
        KRO_INFO_THIS("CKroVideoCaptureDeviceNotifier::Uninit end");
    }

    RefPtr<tolan::IDaxVideoCapDevicesNotifier> m_pNotifier;
};

}  // namespace

KroResult CreateVideoCaptureDeviceNotifier(IKroMediaDeviceNotifier** ppNotifier) {
    if (!ppNotifier) {
        return KRO_E_INVALIDARG;
    }
    const auto pNotifier = MakeRef<CKroVideoCaptureDeviceNotifier>();
    // Whatever error Init gives, the caller sees KRO_E_FAIL. A null pNotifier skips Init and is
    // left to HandOut.
    return pNotifier && pNotifier->Init() != KRO_S_OK ? KRO_E_FAIL : HandOut(pNotifier, ppNotifier);
}

// The cast is not checked at run time, so `notifier` must come from
// CreateVideoCaptureDeviceNotifier; with another implementation of the interface the behaviour is
// undefined.
void StopVideoCaptureDeviceNotifications(IKroMediaDeviceNotifier& notifier) {
    static_cast<CKroVideoCaptureDeviceNotifier&>(notifier).StopNotifications();
}

}  // namespace kro
