#pragma once

#include <atomic>
#include <vector>

#include "camera/KroCaptureEventQueue.h"
#include "core/KroTrace.h"
#include "kro/KroCameraDevice.h"
#include "platform/util/KroObject.h"
#include "platform/util/YqGuarded.h"

namespace kro {

class CameraProperties;

/// A capture-engine option as one track has set it.
struct KroCaptureOptionRecord {
    KroCaptureOptionRecord(uint32_t uOption, const void* pValue, uint32_t uSize);

    KroResult ApplyTo(tolan::IDaxVideoCapEngine& engine) const;
    /// The value of DAX_CAPENGINE_OPTION_CAPTURE_FORMAT.
    tolan::VideoFormat AsFormat() const;

    uint32_t uId;
    /// The value and then a zero, for those that are texts.
    std::vector<uint8_t> bytes;
};

/// One track's view of a shared camera: its options, the consumers of its pictures, and whether it is started.
///
/// Its track starts, stops and detaches it one call at a time; the rest may be called from any thread, and all of it
/// from inside the owner's callbacks. The options and the deliverers have a leaf lock each. Once it is detached,
/// whatever needs the camera fails, with KRO_E_INVALIDSTATE unless said otherwise.
class CCaptureInstance final : public CKroObject<Offers<>, IKroUnknown> {
public:
    CCaptureInstance(tolan::IDaxVideoCapEngineSink& owner, IKroMediaDevice& device)
        : m_pOwner(&owner), m_pDevice(&device), m_events(owner) {}

    /// The call that the instance's log lines name.
    void SetCallId(uint32_t uCallId) { m_uCallId = uCallId; }

    /// `uId` is a tolan::CapEngineOption. The first capture format stays: a second answers KRO_S_FALSE.
    KroResult SetOption(uint32_t uId, const void* pValue, uint32_t uSize);
    /// KRO_E_INVALIDSTATE until the camera has been started, KRO_E_INVALIDARG once detached.
    KroResult GetCaptureEngineOption(uint32_t uId, void* pValue, uint32_t uSize);

    KroResult AppendVideoDeliverer(tolan::IDaxVideoDeliverer* pDeliverer);
    /// Waits for a picture that is being delivered to it.
    KroResult RemoveVideoDeliverer(tolan::IDaxVideoDeliverer* pDeliverer);

    /// Starts the camera or joins it. When synchronous or joining, the owner hears OnStarted before this returns.
    KroResult Start(bool bSynchronous);
    /// Waits for a callback on another thread; none follows.
    KroResult Stop();
    KroResult TakePhoto();

    /// KRO_E_FAIL when the camera does not offer the format.
    KroResult CheckCaptureFormat(const KroVideoRawFormat& format);
    /// KRO_E_INVALIDPOINTER once detached.
    KroResult GetCameraCapabilities(std::vector<KroVideoCapability>& capabilities);
    /// -1 when it is not known.
    int32_t GetCameraRawType();
    /// KRO_S_FALSE when only the name could be had.
    KroResult GetDriverInfo(KroCameraDriverInfo* pInfo);

    // For the assistant and the camera's record.

    bool IsOwnedBy(const tolan::IDaxVideoCapEngineSink* pOwner) const { return m_pOwner == pOwner; }
    IKroMediaDevice* Device() const { return m_pDevice.Get(); }
    CKroCaptureEventQueue& Events() { return m_events; }
    bool IsStarted() const { return m_bStarted; }
    void SetStarted(bool bStarted) { m_bStarted = bStarted; }
    /// In the order in which they were first set.
    std::vector<KroCaptureOptionRecord> Options() const { return m_options.Load(); }
    /// All zero when none was set.
    tolan::VideoFormat RequestedFormat() const;
    void AttachDeliverersToEngine(tolan::IDaxVideoCapEngine* pEngine);
    /// Waits for pictures that are being delivered. With `bRelease` the deliverers are also forgotten.
    void DetachDeliverersFromEngine(tolan::IDaxVideoCapEngine* pEngine, bool bRelease);

    CallTag TraceCall() const { return {m_uCallId}; }

private:
    using Deliverers = std::vector<RefPtr<tolan::IDaxVideoDeliverer>>;

    /// Null, after a failed assertion, once detached.
    RefPtr<CameraProperties> Camera(const char* pAssertion = "pCam != nullptr");
    /// False for a second capture format.
    bool StoreOption(const KroCaptureOptionRecord& option);

    const tolan::IDaxVideoCapEngineSink* const m_pOwner;
    const RefPtr<IKroMediaDevice> m_pDevice;
    CKroCaptureEventQueue m_events;
    CYqGuarded<std::vector<KroCaptureOptionRecord>> m_options;
    CYqGuarded<Deliverers> m_deliverers;
    std::atomic<uint32_t> m_uCallId{0};
    std::atomic<bool> m_bStarted{false};
};

}  // namespace kro
