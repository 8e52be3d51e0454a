/*
 * Manages the life of one capturer from the sharing module. A choice of what to share leads to
 * _CreateScreenCapturer, which makes the capturer, attaches this object as its sink and configures
 * it; Start then runs it. Stop destroys it, so something has to be chosen again before the next
 * Start. The capturer pointer is used under m_engineMutex, while the atomic members carry what the
 * sink methods need without that lock.
 */
#include "screen/KroAsScreenCaptureEngine.h"

#include "core/KroOutValue.h"
#include "screen/KroScreenTrace.h"

namespace kro {
namespace {

constexpr char kCallbackThreadName[] = "kro_share_capturer_cb";
constexpr uint32_t kDefaultFps = 5;
constexpr ShareSize kDefaultMaxFrameSize{2880, 1800};
constexpr uint32_t kDirectionSend = 1;

}  // namespace

// Detach gives the caller the reference that MakeRef created, so the caller has to release it.
IKroScreenCaptureEngine* KroCreateScreenCaptureEngine(IKroAsScreenCaptureEngineDeliverer* pDeliverer) {
    return MakeRef<CKroAsScreenCaptureEngine>(pDeliverer).Detach();
}

CKroAsScreenCaptureEngine::CKroAsScreenCaptureEngine(IKroAsScreenCaptureEngineDeliverer* pDeliverer)
    : CKroObject(pDeliverer, "CKroAsScreenCaptureEngine", "CKroAsScreenCaptureEngine") {
    // These two members belong to the base class, which sets them to zero, so they are assigned
    // here and not in the initializer list.
    m_nMaxCaptureFps = kDefaultFps;
    m_maxFrameSize = kDefaultMaxFrameSize;
    CKroAsModule::SetContentSharingPickerSink(this);
}

// Everything that calls the engine is silenced before any member goes.
CKroAsScreenCaptureEngine::~CKroAsScreenCaptureEngine() {
    // The subscribed handler holds a plain this and can create a capturer, so it has to go before
    // the capturer is destroyed below.
    m_config.UnsubscribeAll();
    CKroAsModule::SetContentSharingPickerSink(nullptr);
    RemoveObserverGroup<Observer>();
    const std::lock_guard lock(m_engineMutex);
    _DestroyScreenCapturer();
}

// The enum value is the index into kNames: 2 gives "Desktop", while 5 or more is past the end and
// gives "Unknown".
const char* CKroAsScreenCaptureEngine::ShareTypeName(eKroShareType eType) {
    constexpr const char* kNames[] = {"NULL", "User", "Desktop", "Application", "Window"};
    return eType < std::size(kNames) ? kNames[eType] : "Unknown";
}

// An interrupted capture is reported to the host as an error. GetCapturerStatus turns an empty
// answer into Stopped.
std::optional<eKroExternalCapturerStatus> CKroAsScreenCaptureEngine::StatusOf(ShareCaptureState eState) {
    switch (eState) {
        case ShareCaptureState_Capturing:
            return KroExternalCapturerStatus_Capturing;
        case ShareCaptureState_Stopped:
            return KroExternalCapturerStatus_Stopped;
        case ShareCaptureState_Paused:
            return KroExternalCapturerStatus_Paused;
        case ShareCaptureState_Interrupted:
            return KroExternalCapturerStatus_Error;
    }
    return std::nullopt;
}

// Makes a capturer only when there is none; otherwise eType is not applied and the present
// capturer is just configured with pSource. Callers that care about the type, such as
// AddScreenSource, compare it first.
ShareResult CKroAsScreenCaptureEngine::_CreateScreenCapturer(eKroShareType eType, IShareSource* pSource) {
    if (eType == KroShareTypeNull) {
        return kShareInvalidArgument;
    }
    // The thread is taken once and kept when the capturer is destroyed. The atomic copy of its
    // pointer lets the sink methods read it without the engine lock.
    if (!m_callbackThreadHold) {
        m_callbackThreadHold = HoldSingletonThread(kCallbackThreadName);
        m_pCallbackThread = m_callbackThreadHold.get();
    }
    if (!m_pIShareCaptureEngine) {
        m_pIShareCaptureEngine = CKroAsModule::CreateShareCaptureEngine(eType);
        m_bCapturerCreated = true;
        // The type comes from the capturer itself, not from the request, because later type checks
        // must match what really exists.
        m_eShareType = m_pIShareCaptureEngine ? m_pIShareCaptureEngine->GetShareType() : KroShareTypeNull;
        KRO_SHARE_INFO("CKroAsScreenCaptureEngine::_CreateScreenCapturer,eKroShareType=" << ShareTypeName(eType));
        OnCaptureEvent(KroScreenCaptureEvent_CapturerCreated, eType, nullptr);
        if (!m_pIShareCaptureEngine) {
            return kShareFailed;
        }
        m_pIShareCaptureEngine->SetSink(this);
        m_pIShareCaptureEngine->InitConfig(m_config.GetCallId(), m_eSessionType, kDirectionSend);
        // A capturer that replaces a window share must not show what that one hid.
        for (void* pWindow : m_exclusions.windows) {
            m_pIShareCaptureEngine->AddUnSharedWindow(pWindow);
        }
        for (const uint32_t uProcessId : m_exclusions.processes) {
            m_pIShareCaptureEngine->AddUnSharedProcess(uProcessId);
        }
    }
    // Reached for new and reused capturers alike. pSource is null when CreateMissingCapturer made
    // the call.
    return ConfigureCapturer(*m_pIShareCaptureEngine, pSource);
}

// The result is dropped because ForwardCreating goes on to Forward, which answers KRO_E_FAIL when
// there is still no capturer.
void CKroAsScreenCaptureEngine::CreateMissingCapturer(eKroShareType eType) {
    if (!m_pIShareCaptureEngine) {
        _CreateScreenCapturer(eType, nullptr);
    }
}

void CKroAsScreenCaptureEngine::_DestroyScreenCapturer() {
    // Cleared even without a capturer, since _CreateScreenCapturer sets the flag before it knows
    // whether the module delivered one.
    m_bCapturerCreated = false;
    if (!m_pIShareCaptureEngine) {
        return;
    }
    m_pIShareCaptureEngine->Stop();
    // The sink is detached after Stop, so reports made while the capturer is stopping still arrive
    // here.
    m_pIShareCaptureEngine->SetSink(nullptr);
    m_eShareType = KroShareTypeNull;
    // The exchange empties the member before the module destroys the object, so the member never
    // points to a destroyed capturer.
    CKroAsModule::DestroyShareCaptureEngine(std::exchange(m_pIShareCaptureEngine, nullptr));
    KRO_SHARE_INFO("CKroAsScreenCaptureEngine::_DestroyScreenCapturer");
}

KroResult CKroAsScreenCaptureEngine::SetExternalInputter(KroMediaType eMediaType, IKroExternalInputter* pInputter) {
    if (eMediaType != KroMediaType_MainVideo) {
        KRO_ERROR("CKroAsScreenCaptureEngine::SetExternalInputter wrong media type: " << eMediaType << kScreenShareTag);
        return KRO_E_FAIL;
    }
    m_pExternalInputter.Store(pInputter);
    return KRO_S_OK;
}

KroResult CKroAsScreenCaptureEngine::Start() {
    const auto refuse = [](const char* pszReason, KroResult result) {
        KRO_ERROR("CKroAsScreenCaptureEngine::Start >> " << pszReason << kScreenShareTag);
        return result;
    };
    const std::lock_guard lock(m_engineMutex);
    if (!m_pIShareCaptureEngine) {
        return refuse("m_pIShareCaptureEngine not init", KRO_E_NOTREADY);
    }
    // A paused or interrupted capturer also counts as started and gives KRO_S_FALSE; Resume is the
    // call that continues a paused one.
    if (m_pIShareCaptureEngine->GetCaptureStatus() != ShareCaptureState_Stopped) {
        return refuse("already started ", KRO_S_FALSE);
    }
    if (!m_pObserverManager) {
        return refuse("m_pObserverManager is NULL", KRO_E_FAIL);
    }
    const ShareResult ret = m_pIShareCaptureEngine->Start();
    KRO_SHARE_CHECKPOINT("CKroAsScreenCaptureEngine::Start " << KRO_PAIR(ret));
    return MapShareEngineResult(ret);
}

// Ends the share and forgets what was hidden for it. m_settings and m_vecShareConfigs stay as they
// are for the next capturer.
KroResult CKroAsScreenCaptureEngine::Stop() {
    const std::lock_guard lock(m_engineMutex);
    _DestroyScreenCapturer();
    m_szDisplay = ShareSize{};  // Only now, when the capturer can no longer report a size.
    m_exclusions = {};
    // The picker's exclusions are set through the module and also without a capturer, so
    // destroying the capturer does not replace these two calls.
    CKroAsModule::UpdateContentSharingPickerExcludedWindow(SharePickerAction_Clear, 0);
    CKroAsModule::UpdateContentSharingPickerExcludedApplication(SharePickerAction_Clear, 0);
    KRO_SHARE_CHECKPOINT("CKroAsScreenCaptureEngine::Stop , ret=" << KRO_S_OK);
    return KRO_S_OK;
}

KroResult CKroAsScreenCaptureEngine::Pause() {
    const KroResult ret = Forward(&Capturer::Pause);
    KRO_SHARE_CHECKPOINT("CKroAsScreenCaptureEngine::Pause " << KRO_PAIR(ret));
    return ret;
}

KroResult CKroAsScreenCaptureEngine::Resume() {
    const KroResult ret = Forward(&Capturer::Resume);
    KRO_SHARE_CHECKPOINT("CKroAsScreenCaptureEngine::Resume " << KRO_PAIR(ret));
    return ret;
}

KroResult CKroAsScreenCaptureEngine::GetCapturerStatus(eKroExternalCapturerStatus* pStatus) {
    if (!pStatus) {
        return KRO_E_INVALIDARG;
    }
    const std::lock_guard lock(m_engineMutex);
    const auto status = m_pIShareCaptureEngine ? StatusOf(m_pIShareCaptureEngine->GetCaptureStatus()) : std::nullopt;
    *pStatus = status.value_or(KroExternalCapturerStatus_Stopped);
    KRO_SHARE_INFO("CKroAsScreenCaptureEngine::GetCapturerStatus ret=" << KRO_S_OK
                                                                       << "eKroExternalCapturerStatus=" << *pStatus);
    return KRO_S_OK;
}

// Passing true repeats the registration made in the constructor; passing false ends it.
KroResult CKroAsScreenCaptureEngine::ListenOnMacContentSharingPicker(bool bListen) {
    return OkOrFail(CKroAsModule::SetContentSharingPickerSink(bListen ? this : nullptr));
}

KroResult CKroAsScreenCaptureEngine::RefreshCapture() {
    return WithCapturer(KRO_E_NOTREADY, [](Capturer& capturer) {
        const bool bRefresh = true;
        return OkOrFail(capturer.SetOption(ShareCaptureOption_Refresh, &bRefresh, sizeof(bRefresh)));
    });
}

KroResult CKroAsScreenCaptureEngine::GetShareType(eKroShareType* pType) {
    // The atomic is read once, so the test and the value written out agree. With no share type,
    // KRO_S_FALSE is returned and *pType is left untouched.
    const eKroShareType eType = m_eShareType;
    return pType && eType == KroShareTypeNull ? KRO_S_FALSE : WriteOut(pType, eType);
}

KroResult CKroAsScreenCaptureEngine::InitKroConfig(uint32_t callId, uint32_t sessionType, uint32_t dir) {
    KRO_SHARE_INFO("kro::CKroAsScreenCaptureEngine::InitKroConfig" << KRO_PAIR(callId) << KRO_PAIR(sessionType)
                                                                   << KRO_PAIR(dir));
    const auto eSessionType = static_cast<KroSessionType>(sessionType);
    // A failure here leaves the session type and the existing subscription unchanged.
    if (KroFailed(m_config.InitKroConfig(callId, eSessionType))) {
        return KRO_E_FAIL;
    }
    m_eSessionType = eSessionType;
    // Without this, a second call would add another handler beside the first.
    m_config.UnsubscribeAll();
    m_config.SubscribeConfig("SetShareableContentFilterSeq", [this](const kroStore::KroConfigEvent& event) {
        const std::lock_guard lock(m_engineMutex);
        // This only provides a capturer of the filter's type; SetShareableContentFilter passes the
        // filter on. A null type creates nothing, and a present capturer is kept.
        CreateMissingCapturer(CKroAsModule::GetContentSharingPickerFilterType(event.value.ToUInt64()));
    });
    // Having no capturer is a success, because _CreateScreenCapturer passes on the stored call id
    // and session type later.
    return WithCapturer(KRO_S_OK, [&](Capturer& capturer) {
        capturer.InitConfig(callId, sessionType, dir);
        return KRO_S_OK;
    });
}

}  // namespace kro
