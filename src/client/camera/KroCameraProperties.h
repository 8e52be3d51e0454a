#pragma once

#include <vector>

#include "camera/KroCaptureInstance.h"
#include "core/KroCallGate.h"

namespace kro {

/// One opened camera. It merges the wishes of the tracks that share it into one capture engine, and relays that
/// engine's events to the tracks that are started.
///
/// The tracks' threads and the engine's call it. m_startMutex makes each start and stop one step; the relay never takes
/// it. m_mutex guards the other members, and under it no track is called and no engine call that waits is made.
/// Lock order: m_startMutex or the assistant's lock, then m_mutex, then an instance's locks.
class CameraProperties final : public CKroObject<Offers<>, IKroUnknown, tolan::IDaxVideoCapEngineSink> {
public:
    static constexpr int32_t kUnknownRawType = -1;

    explicit CameraProperties(tolan::IDaxVideoCapDevice& device) : m_pCapDevice(&device) {}

    tolan::IDaxVideoCapDevice& Device() const { return *m_pCapDevice; }
    /// Null until the first start.
    RefPtr<tolan::IDaxVideoCapEngine> GetCaptureEngine() const;

    void AddInstance(CCaptureInstance& instance);
    /// KRO_S_OK for the last instance, KRO_S_FALSE when others remain, KRO_E_NOTFOUND for a stranger.
    KroResult RemoveInstance(CCaptureInstance& instance);
    bool Holds(const CCaptureInstance* pInstance) const;
    RefPtr<CCaptureInstance> FindInstance(const tolan::IDaxVideoCapEngineSink* pOwner) const;

    /// Reads the camera's formats, unless they are known and it is not forced. Answers the code that ended the list.
    KroResult UpdateCameraCapability(bool bForce);
    /// Fails when there are none.
    KroResult GetCapabilities(std::vector<KroVideoCapability>& capabilities);
    int32_t RawType() const { return m_iRawType; }

    /// The first instance starts the engine; later ones join it and hear what it has reported.
    KroResult MergeStart(CCaptureInstance& instance, bool bSynchronous);
    /// The last started instance stops the engine.
    KroResult MergeStop(CCaptureInstance& instance);
    KroResult MergeUpdateOption(const CCaptureInstance& instance, const KroCaptureOptionRecord& option);
    KroResult TakePhoto();

    KroResult OnStarted(tolan::IDaxVideoCapDevice* pCapDevice, KroResult lResult) override;
    KroResult OnCaptureResolutionChanged(uint32_t uWidth, uint32_t uHeight) override;
    KroResult OnCaptureFPSChanged(uint32_t uFPS) override;
    KroResult OnCaptureVideoTypeChanged(int32_t eVideoType) override;
    KroResult OnCameraRuntimeDie(tolan::IDaxVideoCapDevice* pCapDevice) override;
    KroResult OnNotifyGLRenderError(void* pSource) override;
    KroResult OnCameraNoAuth(tolan::IDaxVideoCapDevice* pCapDevice) override;
    KroResult OnCameraErrorEvicted(tolan::IDaxVideoCapDevice* pCapDevice) override;
    /// The tracks hear the record's own measurement instead.
    KroResult OnCaptureStartTime(uint32_t) override { return KRO_S_OK; }
    KroResult OnCameraProperty(const KroCameraProperty* pProperty) override;
    KroResult OnCapturePhotoOutput(tolan::IDaxVideoSample* pPhoto) override;
    KroResult OnHWEncoderError(void* pSource) override;
    KroResult OnCameraResume(tolan::IDaxVideoCapDevice* pCapDevice) override;

private:
    using Instances = std::vector<RefPtr<CCaptureInstance>>;
    using Events = std::vector<CKroCaptureEventQueue::Event>;
    using Lock = std::unique_lock<CYqMutexThreadRecursive>;

    /// Whether other instances keep a usable engine running.
    bool RunsForOthers(const CCaptureInstance& instance) const;
    KroResult Join(CCaptureInstance& instance);
    KroResult StartEngine(CCaptureInstance& instance, bool bSynchronous);
    KroResult CreateEngine();
    tolan::VideoFormat LargestRequestedFormat() const;
    void ReplayOptions();

    /// What a track that joins has missed. Needs m_mutex.
    Events MissedEvents() const;
    /// Queues the events for the started instances, gives up the lock on m_mutex and delivers them.
    KroResult Relay(Lock lock, const Events& events);
    /// The same for an event that changes what a joining start answers.
    KroResult RelayStatus(KroResult startResult, CKroCaptureEventQueue::Event event);

    const RefPtr<tolan::IDaxVideoCapDevice> m_pCapDevice;
    std::atomic<int32_t> m_iRawType{kUnknownRawType};
    CYqMutexThreadRecursive m_startMutex;
    /// Open from the first start; it knows the threads that are relaying.
    CKroCallGate m_relays;

    mutable CYqMutexThreadRecursive m_mutex;
    RefPtr<tolan::IDaxVideoCapEngine> m_aCapEngine;
    std::vector<KroVideoCapability> m_capabilities;
    Instances m_instances;
    bool m_bStarted = false;
    bool m_bStartReported = false;
    KroResult m_lastStartResult = KRO_S_OK;
    int64_t m_iStartedAtMs = 0;
    /// The longest so far.
    uint32_t m_uStartLatencyMs = 0;
    int32_t m_eVideoType = 0;
    uint32_t m_uWidth = 0;
    uint32_t m_uHeight = 0;
};

}  // namespace kro
