// The capture engine's events, on their way to the tracks.
#include <algorithm>

#include "camera/KroCameraProperties.h"
#include "platform/util/YqClock.h"

namespace kro {
namespace {

using Sink = tolan::IDaxVideoCapEngineSink;

template <typename T>
T Unwrap(T value) {
    return value;
}

// The sink's methods take bare pointers. This overload is the more specialized one, so it wins for
// a RefPtr; the pointer is good for as long as the event holds its reference.
template <typename T>
T* Unwrap(const RefPtr<T>& pObject) {
    return pObject.Get();
}

/// An event may outlast the engine's call, so it keeps its arguments: pass an object as a RefPtr.
template <typename Method, typename... Args>
CKroCaptureEventQueue::Event Call(Method pMethod, Args... args) {
    return [=](Sink& sink) { (sink.*pMethod)(Unwrap(args)...); };
}

}  // namespace

// Queues under m_mutex, so that the instances get events in the order in which they took the lock,
// and delivers without it, so that observers can call back into the record. The copies in
// `started` keep an instance alive if an observer detaches it.
KroResult CameraProperties::Relay(Lock lock, const Events& events) {
    const RefPtr<CameraProperties> pSelf(this);  // An observer may detach the last instance.
    Instances started;
    for (const auto& pInstance : m_instances) {
        if (pInstance->IsStarted()) {
            started.push_back(pInstance);
            std::ranges::for_each(events, [&](const auto& event) { pInstance->Events().Push(event); });
        }
    }
    m_relays.Pass([&] {
        // The lock is given up inside the gate, not before it. Otherwise MergeStop could find
        // neither the lock taken nor a relay under way, and stop the engine with a delivery still
        // to come.
        lock.unlock();
        for (const auto& pInstance : started) {
            // While MergeStart holds the claim the events stay queued, and it delivers them once
            // the start is over.
            if (pInstance->Events().Claim()) {
                pInstance->Events().Deliver();
            }
        }
    });
    return KRO_S_OK;
}

// The result also steers later starts: with a soft one, RunsForOthers turns false and the next
// MergeStart starts the engine anew.
KroResult CameraProperties::RelayStatus(KroResult startResult, CKroCaptureEventQueue::Event event) {
    Lock lock(m_mutex);
    m_lastStartResult = startResult;
    return Relay(std::move(lock), {std::move(event)});
}

CameraProperties::Events CameraProperties::MissedEvents() const {
    // Before the first report there is nothing to make up for: the joining track is already marked
    // as started and gets OnStarted with the others.
    if (!m_bStartReported) {
        return {};
    }
    Events events{Call(&Sink::OnStarted, m_pCapDevice, m_lastStartResult),
                  Call(&Sink::OnCaptureVideoTypeChanged, m_eVideoType)};
    if (m_uWidth != 0 && m_uHeight != 0) {
        events.push_back(Call(&Sink::OnCaptureResolutionChanged, m_uWidth, m_uHeight));
    }
    if (m_lastStartResult == KRO_S_OK) {
        events.push_back(Call(&Sink::OnCaptureStartTime, m_uStartLatencyMs));
    }
    return events;
}

KroResult CameraProperties::OnStarted(tolan::IDaxVideoCapDevice* pCapDevice, KroResult lResult) {
    Lock lock(m_mutex);
    m_bStartReported = true;
    m_lastStartResult = lResult;
    Events events{Call(&Sink::OnStarted, RefPtr(pCapDevice), lResult)};
    if (lResult == KRO_S_OK) {
        // Keeps the longest time: after a start of 800 ms, a restart that takes 300 ms is still
        // reported as 800.
        m_uStartLatencyMs = std::max(m_uStartLatencyMs, static_cast<uint32_t>(YqNowMs() - m_iStartedAtMs));
        events.push_back(Call(&Sink::OnCaptureStartTime, m_uStartLatencyMs));
        // A track that joined after the size was reported but before the start was has not heard
        // it, as MissedEvents gave it nothing. So the size is repeated here.
        if (m_uWidth != 0 && m_uHeight != 0) {
            events.push_back(Call(&Sink::OnCaptureResolutionChanged, m_uWidth, m_uHeight));
        }
    }
    return Relay(std::move(lock), events);
}

KroResult CameraProperties::OnCaptureResolutionChanged(uint32_t uWidth, uint32_t uHeight) {
    Lock lock(m_mutex);
    m_uWidth = uWidth;
    m_uHeight = uHeight;
    return Relay(std::move(lock), {Call(&Sink::OnCaptureResolutionChanged, uWidth, uHeight)});
}

KroResult CameraProperties::OnCaptureVideoTypeChanged(int32_t eVideoType) {
    Lock lock(m_mutex);
    m_eVideoType = eVideoType;
    return Relay(std::move(lock), {Call(&Sink::OnCaptureVideoTypeChanged, eVideoType)});
}

KroResult CameraProperties::OnCameraRuntimeDie(tolan::IDaxVideoCapDevice* pCapDevice) {
    return RelayStatus(KRO_E_CAMERA_DIED, Call(&Sink::OnCameraRuntimeDie, RefPtr(pCapDevice)));
}

KroResult CameraProperties::OnNotifyGLRenderError(void* pSource) {
    return RelayStatus(KRO_E_CAMERA_DIED, Call(&Sink::OnNotifyGLRenderError, pSource));
}

KroResult CameraProperties::OnCameraNoAuth(tolan::IDaxVideoCapDevice* pCapDevice) {
    return RelayStatus(KRO_E_CAMERA_NO_AUTH, Call(&Sink::OnCameraNoAuth, RefPtr(pCapDevice)));
}

KroResult CameraProperties::OnCameraErrorEvicted(tolan::IDaxVideoCapDevice* pCapDevice) {
    return RelayStatus(KRO_E_CAMERA_DIED, Call(&Sink::OnCameraErrorEvicted, RefPtr(pCapDevice)));
}

KroResult CameraProperties::OnCameraResume(tolan::IDaxVideoCapDevice* pCapDevice) {
    // With KRO_S_OK back in place, later tracks can join the running engine again.
    return RelayStatus(KRO_S_OK, Call(&Sink::OnCameraResume, RefPtr(pCapDevice)));
}

KroResult CameraProperties::OnCaptureFPSChanged(uint32_t uFPS) {
    // The rate is not stored, so a track that joins later does not hear it until it changes again.
    return Relay(Lock(m_mutex), {Call(&Sink::OnCaptureFPSChanged, uFPS)});
}

KroResult CameraProperties::OnCameraProperty(const KroCameraProperty* pProperty) {
    if (!pProperty) {
        return KRO_S_OK;
    }
    // The event holds a copy of the property, as it may be delivered after the engine's call has
    // returned and pProperty is no longer valid.
    return Relay(Lock(m_mutex), {[property = *pProperty](Sink& sink) { sink.OnCameraProperty(&property); }});
}

KroResult CameraProperties::OnCapturePhotoOutput(tolan::IDaxVideoSample* pPhoto) {
    return Relay(Lock(m_mutex), {Call(&Sink::OnCapturePhotoOutput, RefPtr(pPhoto))});
}

KroResult CameraProperties::OnHWEncoderError(void* pSource) {
    return Relay(Lock(m_mutex), {Call(&Sink::OnHWEncoderError, pSource)});
}

}  // namespace kro
