#pragma once

#include <vector>

#include "camera/KroCaptureInstance.h"
#include "platform/util/YqNeverDestroyed.h"

namespace kro {

/// Shares the process's cameras between camera tracks: one record per opened camera, one instance per track.
///
/// The tracks' threads call it, also from inside capture callbacks, and so does the video engine's device thread.
/// m_mutex guards the list of records; nothing waits for a callback or a picture under it.
class CKroCameraAssistant final : public IKroMediaDeviceObserver {
public:
    /// It is never destroyed: at exit the video engine and the host's trace sink may be gone before it.
    static CKroCameraAssistant& Instance();

    /// The owner's instance on that camera, new or as it was. Null when the camera is gone or the owner is still
    /// attached to another. The owner is not referenced: detach before destroying it.
    RefPtr<CCaptureInstance> AttachCaptureInstance(tolan::IDaxVideoCapEngineSink* pOwner, IKroMediaDevice* pDevice);
    /// Waits for a callback or a picture on another thread; none follows. The last instance closes its camera.
    KroResult DetachCaptureInstance(CCaptureInstance* pCaptureInstance);
    RefPtr<CCaptureInstance> FindCaptureInstance(const tolan::IDaxVideoCapEngineSink* pOwner) const;
    RefPtr<CameraProperties> FindCameraProperties(const CCaptureInstance* pInstance) const;

    /// The first front camera, or else the last camera; KRO_E_CAMERA_NO_DEVICE when there is none.
    KroResult GetDefaultCamera(IKroMediaDevice** ppDevice) const;
    /// A capture engine could not be made and is about to be tried again.
    void FreeCameraResources() const;

    KroResult OnDeviceChanged(IKroMediaDeviceNotifier* pNotifier, const KroDeviceChangeEvent* pEvent) override;

    /// Once, when the library is unloaded or the process exits: the video engine calls nothing here afterwards, and
    /// what no track holds any more is freed. Records that a track still holds are kept.
    void StopAtUnload();

private:
    friend class ::CYqNeverDestroyed<CKroCameraAssistant>;

    CKroCameraAssistant();

    RefPtr<tolan::IDaxVideoCapDevice> searchForDaxCaptureDevice(IKroMediaDevice& device) const;
    /// The record of that camera, made now if need be. Needs m_mutex.
    RefPtr<CameraProperties> OpenCamera(IKroMediaDevice& device, const CCaptureInstance& instance);
    template <typename Predicate>
    RefPtr<CameraProperties> FindCamera(Predicate matches) const;

    mutable CYqMutexThreadRecursive m_mutex;
    std::vector<RefPtr<CameraProperties>> m_cameras;
    RefPtr<IKroMediaDeviceNotifier> m_pNotifier;
};

/// A failed assertion of the assistant, a record or an instance. They share one place in the log; the expression tells
/// them apart.
inline void ReportCameraAssertion(const char* pExpression) {
    ReportAssertion("KroCameraAssistant", 0, pExpression);
}

}  // namespace kro
