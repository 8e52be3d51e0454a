#include "screen/KroAsExternalScreenCaptureEngine.h"

#include <algorithm>
#include <vector>

#include "core/KroGlobals.h"
#include "core/KroOutValue.h"
#include "kro/KroMediaPackage.h"
#include "screen/KroScreenFactories.h"
#include "screen/KroScreenTrace.h"
#include "track/KroHostPicture.h"

namespace kro {
namespace {

constexpr char kInput[] = "CKroAsExternalScreenCaptureEngine::InputMediaData, ";

}  // namespace

RefPtr<IKroScreenCaptureEngine> NewExternalScreenCaptureEngine(IKroAsScreenCaptureEngineDeliverer* pDeliverer) {
    return MakeRef<CKroAsExternalScreenCaptureEngine>(pDeliverer);
}

CKroAsExternalScreenCaptureEngine::CKroAsExternalScreenCaptureEngine(IKroAsScreenCaptureEngineDeliverer* pDeliverer)
    : CKroObject(pDeliverer, "CKroAsScreenCaptureEngineBase<Interface>", "CKroAsScreenCaptureEngineBase") {
    m_events.Open();
}

KroResult CKroAsExternalScreenCaptureEngine::InputMediaData(uint32_t /*uTimestamp*/, KroMediaFormatType eFormatType,
                                                            const void* pFormat, const uint8_t* pData,
                                                            uint32_t uLength) {
    const RefPtr<tolan::IDaxVideoSampleAllocator> pAllocator = GetVideoSampleAllocator();
    if (!pAllocator || !m_started.IsOpen()) {
        KRO_SHARE_ERROR(kInput << "current status is not ready");
        return KRO_E_FAIL;
    }
    if (!pFormat || !pData || uLength == 0) {
        KRO_SHARE_ERROR(kInput << "Invalid arguments, pFormat = " << pFormat << ", pData = " << pData
                               << ", uLength = " << uLength);
        return KRO_E_INVALIDARG;
    }
    ++m_stCaptureStatistics.Lock()->uFrameCount;
    if (eFormatType != KroMediaFormatType_VideoRaw && eFormatType != KroMediaFormatType_VideoRawEx) {
        return KRO_E_INVALIDARG;
    }

    const HostPicture picture{eFormatType, pFormat, pData, uLength, false};
    RecordSize(picture.Format().format);
    RefPtr<tolan::IDaxVideoSample> pSample;
    CYqTextFormator fault;
    if (const KroResult result = picture.ToSample(*pAllocator, pSample, fault); KroFailed(result)) {
        KRO_SHARE_ERROR(kInput << fault.Text());
        return result;
    }
    if (!m_started.Pass([&] { m_pAsDeliverer->DeliverImage(pSample.Get()); })) {
        return KRO_E_FAIL;
    }
    m_deliverers.DoDeliverImage(pSample.Get());
    return KRO_S_OK;
}

KroResult CKroAsExternalScreenCaptureEngine::InputMediaData(IKroMediaPackage* pPackage) {
    if (!pPackage) {
        KRO_SHARE_ERROR(kInput << "Invalid arguments, pPackage = " << pPackage);
        return KRO_E_INVALIDARG;
    }
    const PackageContents contents(*pPackage);
    return InputMediaData(contents.uTimestamp, contents.eFormatType, contents.pFormat, contents.pData,
                          contents.uLength);
}

KroResult CKroAsExternalScreenCaptureEngine::Start() {
    m_stCaptureStatistics.Store({});
    if (!GetVideoSampleAllocator()) {
        return KRO_E_OUTOFMEMORY;
    }
    m_started.Open();
    SendCaptureEvent(KroScreenCaptureEvent_ExternalStart, 0);
    return KRO_S_OK;
}

KroResult CKroAsExternalScreenCaptureEngine::Stop() {
    m_started.Close();
    SendCaptureEvent(KroScreenCaptureEvent_ExternalStop, 0);
    return KRO_S_OK;
}

KroResult CKroAsExternalScreenCaptureEngine::GetCaptureStatistics(KroScreenCaptureStatistics* pStatistics) {
    return WriteOut(pStatistics, m_stCaptureStatistics.Load());
}

KroResult CKroAsExternalScreenCaptureEngine::SetCaptureFps(int32_t iFps) {
    const auto uFps = static_cast<uint32_t>(iFps);
    if (uFps == 0) {
        return KRO_E_FAIL;
    }
    if (m_nMaxCaptureFps.exchange(uFps) != uFps) {
        KRO_SHARE_INFO("CKroAsExternalScreenCaptureEngine::SetCaptureFps, m_nMaxCaptureFps=" << uFps);
        SendCaptureEvent(KroScreenCaptureEvent_MaxFps, uFps);
    }
    return KRO_S_OK;
}

KroResult CKroAsExternalScreenCaptureEngine::SetCaptureMaxFrameSize(int32_t iWidth, int32_t iHeight) {
    const ShareSize size{static_cast<uint32_t>(iWidth), static_cast<uint32_t>(iHeight)};
    if (size.width != 0 && size.height != 0 && m_maxFrameSize.exchange(size) != size) {
        KRO_SHARE_INFO("CKroAsExternalScreenCaptureEngine::SetCaptureMaxFrameSize, m_nMaxWidth="
                       << size.width << ",m_nMaxHeight=" << size.height);
        SendCaptureEvent(KroScreenCaptureEvent_MaxFrameSize, size.width << 16 | size.height);
    }
    return KRO_S_OK;
}

KroResult CKroAsExternalScreenCaptureEngine::InitKroConfig(uint32_t callId, uint32_t sessionType, uint32_t dir) {
    KRO_SHARE_INFO("kro::CKroAsExternalScreenCaptureEngine::InitKroConfig" << KRO_PAIR(callId) << KRO_PAIR(sessionType)
                                                                           << KRO_PAIR(dir));
    return KroFailed(m_config.InitKroConfig(callId, static_cast<KroSessionType>(sessionType))) ? KRO_E_FAIL : KRO_S_OK;
}

void CKroAsExternalScreenCaptureEngine::RecordSize(const tolan::VideoFormat& format) {
    const auto statistics = m_stCaptureStatistics.Lock();
    statistics->uFrameWidth = static_cast<uint32_t>(format.iWidth);
    statistics->uFrameHeight = static_cast<uint32_t>(format.iHeight);
}

KroResult CKroAsExternalScreenCaptureEngine::RemoveObserver(Observer* pObserver) {
    const KroResult result = UnregisterObserver(pObserver);
    m_events.WaitForOthers();
    return result;
}

// The observers' lock is not held during the calls. The track relays under a lock of its own, and a host that changes
// the size or the rate in one of the track's observers comes here with that one held.
void CKroAsExternalScreenCaptureEngine::SendCaptureEvent(eKroScreenCaptureEvent eEvent, uint32_t uData) {
    const auto members = [this] {
        std::vector<Observer*> observers;
        NotifyObservers<Observer>([&](Observer& observer) { observers.push_back(&observer); });
        return observers;
    };
    const RefPtr<IKroScreenCaptureEngine> pSelf(this);  // An observer may release the engine.
    m_events.Pass([&] {
        for (Observer* pObserver : members()) {
            if (std::ranges::count(members(), pObserver) != 0) {
                pObserver->OnCaptureEvent(this, eEvent, uData, nullptr);
            }
        }
    });
}

}  // namespace kro
