/*
 * Lets several tracks run one capture engine as if each had its own. A start either joins an
 * engine that already runs for others or creates and starts it; a stop first cuts the track off
 * from events and pictures, then stops the engine if nobody else is started. The engine outlives a
 * stop and is used again by the next start. Decisions are made under m_mutex, but it is given up
 * before the engine is started, stopped or given a changed option, since the engine's callbacks
 * need it too.
 */
#include "camera/KroCameraProperties.h"

#include <algorithm>

#include "camera/KroCameraAssistant.h"
#include "camera/KroCaptureFormats.h"
#include "platform/util/YqClock.h"

namespace kro {

RefPtr<tolan::IDaxVideoCapEngine> CameraProperties::GetCaptureEngine() const {
    const Lock lock(m_mutex);
    return m_aCapEngine;
}

void CameraProperties::AddInstance(CCaptureInstance& instance) {
    const Lock lock(m_mutex);
    m_instances.emplace_back(&instance);
}

// The list's reference goes with the erase, so the caller needs its own for as long as it uses the
// instance.
KroResult CameraProperties::RemoveInstance(CCaptureInstance& instance) {
    const Lock lock(m_mutex);
    if (std::erase(m_instances, &instance) == 0) {
        return KRO_E_NOTFOUND;
    }
    KRO_INFO_THIS("CameraProperties::RemoveInstance, found = " << &instance);
    return m_instances.empty() ? KRO_S_OK : KRO_S_FALSE;
}

bool CameraProperties::Holds(const CCaptureInstance* pInstance) const {
    const Lock lock(m_mutex);
    return std::ranges::any_of(m_instances, [&](const auto& p) { return p == pInstance; });
}

RefPtr<CCaptureInstance> CameraProperties::FindInstance(const tolan::IDaxVideoCapEngineSink* pOwner) const {
    const Lock lock(m_mutex);
    const auto found = std::ranges::find_if(m_instances, [&](const auto& p) { return p->IsOwnedBy(pOwner); });
    return found != m_instances.end() ? *found : nullptr;
}

KroResult CameraProperties::UpdateCameraCapability(bool bForce) {
    const Lock lock(m_mutex);
    // An empty list does not count as known, so a read that found nothing is repeated at the next
    // call.
    if (!bForce && !m_capabilities.empty()) {
        KRO_INFO_THIS("CameraProperties::UpdateCameraCapability, not force update.");
        return KRO_S_FALSE;
    }
    m_capabilities.clear();
    const KroResult result = ReadCapabilities(*m_pCapDevice, m_capabilities);
    for (size_t i = 0; i < m_capabilities.size(); ++i) {
        const KroVideoCapability& entry = m_capabilities[i];
        KRO_DETAIL_THIS("CameraProperties::UpdateCameraCapability, index = "
                        << i << ", type = " << entry.type << ", width = " << entry.width << ", height = "
                        << entry.height << ", min_fps = " << entry.min_fps << ", max_fps = " << entry.max_fps);
    }
    m_iRawType = m_pCapDevice->GetRawType();
    return result;
}

KroResult CameraProperties::GetCapabilities(std::vector<KroVideoCapability>& capabilities) {
    const Lock lock(m_mutex);
    const KroResult result = UpdateCameraCapability(false);
    // These two codes leave the caller's vector as it was. After another failure the formats read
    // so far are still handed out, and the call fails only if there are none.
    if (result == KRO_E_CAMERA_NO_AUTH || result == KRO_E_CAMERA_UNAVAILABLE) {
        return result;
    }
    capabilities = m_capabilities;
    return capabilities.empty() ? KRO_E_CAMERA_NO_CAPABILITY : KRO_S_OK;
}

// After a soft start result this is false even if others are marked as started, so the next
// MergeStart starts the engine again instead of joining it.
bool CameraProperties::RunsForOthers(const CCaptureInstance& instance) const {
    const Lock lock(m_mutex);
    return m_aCapEngine && !IsSoftStartResult(m_lastStartResult) &&
           std::ranges::any_of(m_instances, [&](const auto& p) { return p != &instance && p->IsStarted(); });
}

KroResult CameraProperties::MergeStart(CCaptureInstance& instance, bool bSynchronous) {
    Lock starting(m_startMutex);
    const bool bJoin = RunsForOthers(instance);
    // What is reported on this thread waits until the start is over, so that an observer can start and stop tracks.
    const bool bClaimed = (bJoin || bSynchronous) && instance.Events().Claim();
    instance.Events().Open();
    const KroResult result = bJoin ? Join(instance) : StartEngine(instance, bSynchronous);
    // A track goes live after a soft failure and relies on its report, which is yet to come.
    const bool bAwaitsReport = !bSynchronous && IsSoftStartResult(result);
    // StartEngine sets the flag before the engine answers, so a start that failed for good has to
    // take it back.
    if (KroFailed(result) && !bAwaitsReport) {
        instance.SetStarted(false);
    }
    starting.unlock();
    if (bClaimed) {
        instance.Events().Deliver();
    }
    return result;
}

KroResult CameraProperties::Join(CCaptureInstance& instance) {
    const Lock lock(m_mutex);
    // The flag and the missed events are set under the lock that Relay queues under. An event is
    // thus either among the missed ones or relayed afterwards, neither lost nor doubled.
    instance.SetStarted(true);
    for (auto& event : MissedEvents()) {
        instance.Events().Push(std::move(event));
    }
    KRO_INFO_THIS("CameraProperties::MergeStart, others have started the camera, pInst=" << &instance << ",start=1");
    instance.AttachDeliverersToEngine(m_aCapEngine.Get());
    return m_lastStartResult;
}

KroResult CameraProperties::StartEngine(CCaptureInstance& instance, bool bSynchronous) {
    Lock lock(m_mutex);
    if (const KroResult result = m_aCapEngine ? KRO_S_OK : CreateEngine(); result != KRO_S_OK) {
        KRO_ERROR_THIS("CameraProperties::MergeStart, CreateEngine() return " << result);
        return result;
    }
    const RefPtr<tolan::IDaxVideoCapEngine> pEngine = m_aCapEngine;
    // Reached when the creation answers KRO_S_OK but gives no engine. The instance is not marked
    // as started then.
    if (!pEngine) {
        ReportCameraAssertion("m_aCapEngine.Get()");
        return KRO_S_FALSE;
    }
    // All of this must be in place before Start, which may report at once: Relay passes over
    // instances that are not started, and OnStarted measures from m_iStartedAtMs. Resetting
    // m_bStartReported later could wipe out a report that has already come.
    instance.SetStarted(true);
    instance.AttachDeliverersToEngine(pEngine.Get());
    m_bStarted = true;
    m_bStartReported = false;
    m_lastStartResult = KRO_S_OK;
    m_iStartedAtMs = YqNowMs();
    lock.unlock();
    return pEngine->Start(bSynchronous);
}

KroResult CameraProperties::MergeStop(CCaptureInstance& instance) {
    // Observers and renderers may start or stop tracks, so nothing waits for one of them under the start mutex.
    instance.Events().Close();
    instance.DetachDeliverersFromEngine(GetCaptureEngine().Get(), false);
    Lock stopping(m_startMutex);
    // If the engine is to be stopped, relays on other threads have to end first. The start mutex
    // is free during the wait, so another track may have started meanwhile and the question is
    // asked again. A relay on this very thread is not waited for, so an observer can stop its
    // track from inside a callback.
    while (!RunsForOthers(instance) && m_relays.IsBusyElsewhere()) {
        stopping.unlock();
        m_relays.WaitForOthers();
        stopping.lock();
    }

    Lock lock(m_mutex);
    instance.SetStarted(false);
    if (RunsForOthers(instance)) {
        KRO_INFO_THIS("CameraProperties::MergeStart, others have started the camera, pInst=" << &instance
                                                                                             << ",start=0");
        return KRO_S_OK;
    }
    m_bStarted = false;
    const RefPtr<tolan::IDaxVideoCapEngine> pEngine = m_aCapEngine;
    // Only m_mutex is given up. The start mutex is held through Stop, so that no start slips in
    // after the decision.
    lock.unlock();
    return pEngine ? pEngine->Stop() : KRO_S_OK;
}

KroResult CameraProperties::CreateEngine() {
    const tolan::VideoFormat format = LargestRequestedFormat();
    const auto create = [&] {
        return tolan::TolanDaxCreateVideoCapEngine(m_pCapDevice.Get(), &format, nullptr, m_aCapEngine.Receive());
    };
    KroResult result = create();
    // A second try is made only when the first gave an engine together with a failure. After that
    // the object alone decides: an engine that comes with a failure code is kept, and the answer
    // is KRO_S_OK.
    const bool bRetry = m_aCapEngine && KroFailed(result);
    if (bRetry) {
        m_aCapEngine.Reset();
        CKroCameraAssistant::Instance().FreeCameraResources();
        result = create();
    }
    if (!m_aCapEngine) {
        ReportCameraAssertion(bRetry ? "m_aCapEngine.Get() != nullptr" : "m_aCapEngine.Get() != NULL");
        return result;
    }
    ReplayOptions();
    for (const auto& pInstance : m_instances) {
        pInstance->AttachDeliverersToEngine(m_aCapEngine.Get());
    }
    // The sink comes last, so that the engine's first event finds the gate open and the deliverers
    // attached.
    m_relays.Open();
    m_aCapEngine->SetSink(this);
    return KRO_S_OK;
}

tolan::VideoFormat CameraProperties::LargestRequestedFormat() const {
    tolan::VideoFormat largest{};
    for (const auto& pInstance : m_instances) {
        const tolan::VideoFormat format = pInstance->RequestedFormat();
        // Both sides must be larger. 1920x1080 replaces 1280x720, but 960x960 does not, as its
        // width is smaller. Without instances the format stays all zero.
        if (format.iWidth > largest.iWidth && format.iHeight > largest.iHeight) {
            largest = format;
        }
    }
    return largest;
}

void CameraProperties::ReplayOptions() {
    // In the order first met, with the value of the last instance that has one.
    std::vector<KroCaptureOptionRecord> merged;
    // If one instance has option 1 = 10 and 2 = 5, and the next has 2 = 7 and 3 = 1, the engine
    // gets 10, 7 and 1 in that order. The capture format is left out because the engine was
    // created with it.
    for (const auto& pInstance : m_instances) {
        for (const KroCaptureOptionRecord& option : pInstance->Options()) {
            const auto earlier = std::ranges::find(merged, option.uId, &KroCaptureOptionRecord::uId);
            if (earlier != merged.end()) {
                *earlier = option;
            } else if (option.uId != tolan::DAX_CAPENGINE_OPTION_CAPTURE_FORMAT) {
                merged.push_back(option);
            }
        }
    }
    for (const KroCaptureOptionRecord& option : merged) {
        option.ApplyTo(*m_aCapEngine);
    }
}

KroResult CameraProperties::MergeUpdateOption(const CCaptureInstance& instance, const KroCaptureOptionRecord& option) {
    Lock lock(m_mutex);
    const RefPtr<tolan::IDaxVideoCapEngine> pEngine = m_aCapEngine;
    // Nothing is lost without an engine: CreateEngine applies the options that the instances hold
    // by then.
    if (!pEngine) {
        return KRO_S_OK;
    }
    const bool bFormat = option.uId == tolan::DAX_CAPENGINE_OPTION_CAPTURE_FORMAT;
    // One side is enough to refuse, and so is an equal size, whether or not the other instance is
    // started. A wish for 1280x720 is refused when another wants 640x960, but not when it wants
    // 960x540.
    const auto wantsAsMuch = [&, wanted = option.AsFormat()](const RefPtr<CCaptureInstance>& pOther) {
        const tolan::VideoFormat other = pOther->RequestedFormat();
        return pOther != &instance && (other.iHeight >= wanted.iHeight || other.iWidth >= wanted.iWidth);
    };
    if (bFormat && std::ranges::any_of(m_instances, wantsAsMuch)) {
        KRO_INFO_THIS(
            "CameraProperties::MergeUpdateOption,fmt,other instance wants larger resolution, ignore the request.");
        return KRO_E_INVALIDSTATE;
    }
    const bool bStarted = m_bStarted;
    lock.unlock();

    const KroResult result = option.ApplyTo(*pEngine);
    if (bFormat && bStarted && result != KRO_S_OK) {
        KRO_ERROR_THIS("CameraProperties::MergeUpdateOption, desktop don't support change capture format.");
    }
    return result;
}

// The picture comes back through OnCapturePhotoOutput and goes to every started instance, not just
// to the one that asked. Without an engine the call succeeds and no picture follows.
KroResult CameraProperties::TakePhoto() {
    const auto pEngine = GetCaptureEngine();
    return pEngine ? pEngine->TakePhoto() : KRO_S_OK;
}

}  // namespace kro
