#include "track/KroTrackOptionTable.h"
#include "track/KroVideoTrackBase.h"

namespace kro {
namespace {

constexpr const char* kSetWindowless = "SetOption(KroTrackOption_VideoWindowLessRender), ";
constexpr const char* kSetAspectRatio = "SetOption(KroTrackOption_AdaptiveAspectRatio), ";
constexpr const char* kGetAspectRatio = "GetOption(KroTrackOption_AdaptiveAspectRatio), ";
constexpr const char* kSetScalingMode = "SetOption(KroTrackOption_RenderScalingMode)";

}  // namespace

std::optional<KroResult> CKroVideoTrackBase::SetVideoOption(KroTrackOption eOption, void* pValue, uint32_t uSize) {
    using Self = CKroVideoTrackBase;
    static constexpr OptionRow<Self> kRows[] = {
        {KRO_OPTION(KroTrackOption_VideoWindowLessRender), Exactly<uint8_t>(Method<&Self::SetWindowless>)},
        {KRO_OPTION(KroTrackOption_AdaptiveAspectRatio), Bytes(sizeof(bool), Method<&Self::SetAdaptiveAspectRatio>)},
        {KRO_OPTION(KroTrackOption_RenderScalingMode), Exactly<uint32_t>(Method<&Self::SetScalingMode>)},
    };
    const OptionLog log{"CKroVideoTrack::SetOption", m_track.TraceThis().pObject, kRefuseWithArguments};
    return ApplyTrackOption(kRows, *this, log, eOption, pValue, uSize);
}

std::optional<KroResult> CKroVideoTrackBase::GetVideoOption(KroTrackOption eOption, void* pValue, uint32_t uSize) {
    using Self = CKroVideoTrackBase;
    static constexpr OptionRow<Self> kRows[] = {
        {KRO_OPTION(KroTrackOption_VideoWindowLessRender), Loads<&Self::m_bWindowlessRender>()},
        {KRO_OPTION(KroTrackOption_AdaptiveAspectRatio), Bytes(sizeof(bool), Method<&Self::GetAdaptiveAspectRatio>)},
        {KRO_OPTION(KroTrackOption_RenderScalingMode), Loads<&Self::m_eTrackRenderMode>()},
    };
    const OptionLog log{"CKroVideoTrack::GetOption", m_track.TraceThis().pObject, kRefuseWithArguments};
    return ApplyTrackOption(kRows, *this, log, eOption, pValue, uSize);
}

bool CKroVideoTrackBase::SetRenderSink(const RefPtr<tolan::IDaxVideoRenderer>& pRender,
                                       IDaxWindowLessVideoRenderSink* pSink) {
    const auto pWindowless = Query<tolan::IDaxVideoRenderWindowLess>(pRender);
    if (pWindowless) {
        pWindowless->SetRenderSink(pSink);
    }
    return static_cast<bool>(pWindowless);
}

KroResult CKroVideoTrackBase::SetWindowless(uint8_t uRequest) {
    std::unique_lock lock(m_WindowlessRenderLock);
    if (uRequest != (m_WindowlessRender ? 0 : 1)) {
        KRO_VIDEO_TRACK_LOG(Error, kSetWindowless << "Invalid arguments, bWindowlessRender = " << uRequest
                                                  << ", m_WindowlessRender = " << m_WindowlessRender);
        return KRO_E_INVALIDARG;
    }
    const bool bOn = uRequest == 1;
    m_bWindowlessRender = bOn;
    const KroResult result = bOn ? AttachWindowless() : DetachWindowless();
    if (!bOn || result != KRO_S_OK) {
        // The engine may still be delivering to the render, and the observer that it calls may want the lock.
        const RefPtr<tolan::IDaxVideoRenderer> pDropped = std::move(m_WindowlessRender);
        lock.unlock();
        SetRenderSink(pDropped, nullptr);
    }
    return result;
}

KroResult CKroVideoTrackBase::AttachWindowless() {
    if (const KroResult result = tolan::TolanDaxCreateWindowLessVideoRenderer(m_WindowlessRender.Receive());
        result != KRO_S_OK) {
        KRO_VIDEO_TRACK_LOG(Error,
                            kSetWindowless << "TolanDaxCreateWindowLessVideoRenderer return error, ret = " << result);
        return result;
    }
    if (!SetRenderSink(m_WindowlessRender, this)) {
        KRO_VIDEO_TRACK_LOG(Error, kSetWindowless << "TolanDaxCreateWindowLessVideoRenderer return render is invalid.");
        return m_WindowlessRender ? KRO_E_FAIL : KRO_E_INVALIDPOINTER;
    }
    m_WindowlessRender->SetAspectRatioMode(m_eTrackRenderMode);

    const KroResult result = appendVideoRender(m_WindowlessRender.Get());
    if (result == KRO_S_OK) {
        KRO_VIDEO_TRACK_LOG(Info, kSetWindowless << "Windowless render in usage");
    } else {
        KRO_VIDEO_TRACK_LOG(Error, kSetWindowless << "appendVideoRender return error, ret = " << result);
    }
    return result;
}

KroResult CKroVideoTrackBase::DetachWindowless() {
    const KroResult result = removeVideoRender(m_WindowlessRender.Get());
    if (result == KRO_S_OK) {
        KRO_VIDEO_TRACK_LOG(Info, kSetWindowless << "Windowless render not in usage");
    } else {
        KRO_VIDEO_TRACK_LOG(Error, kSetWindowless << "removeVideoRender return error, ret =  " << result);
    }
    return result;
}

KroResult CKroVideoTrackBase::SetAdaptiveAspectRatio(void* pValue, uint32_t uSize) {
    const auto pProcessor = m_pVideoProcessor.Load();
    if (!pProcessor) {
        KRO_VIDEO_TRACK_LOG(Error, kSetAspectRatio << "m_pVideoProcessor = " << pProcessor);
        return KRO_E_INVALIDPOINTER;
    }
    const KroResult result = pProcessor->SetOption(tolan::DAX_PROCESSING_OPTION_ADAPTIVE_ASPECT_RATIO, pValue, uSize);
    KRO_VIDEO_TRACK_LOG(Info, kSetAspectRatio << "pVideoCropper change aspect ratio adaptive flag, ret = " << result
                                              << ", m_pVideoProcessor = " << pProcessor
                                              << ", bAdaptiveAspectRatio = " << ReadValue<uint8_t>(pValue));
    return result;
}

KroResult CKroVideoTrackBase::GetAdaptiveAspectRatio(void* pValue, uint32_t uSize) {
    const auto pProcessor = m_pVideoProcessor.Load();
    if (!pProcessor) {
        KRO_VIDEO_TRACK_LOG(Error, kGetAspectRatio << "m_pVideoProcessor = " << pProcessor);
        return KRO_E_INVALIDPOINTER;
    }
    const KroResult result = pProcessor->GetOption(tolan::DAX_PROCESSING_OPTION_ADAPTIVE_ASPECT_RATIO, pValue, uSize);
    if (result != KRO_S_OK) {
        KRO_VIDEO_TRACK_LOG(Info,
                            kGetAspectRatio << "Get video cropper aspect ratio adaptive flag fail, ret = " << result);
    }
    return result;
}

KroResult CKroVideoTrackBase::SetScalingMode(uint32_t eMode) {
    if (eMode > KroRenderScalingMode_User) {
        KRO_VIDEO_TRACK_LOG(Error,
                            kSetScalingMode << " Render scaling mode not supported, eTrackRenderMode = " << eMode);
        return KRO_E_INVALIDARG;
    }
    // The mode stays stored when a render refuses it.
    m_eTrackRenderMode = eMode;

    const auto apply = [&](tolan::IDaxVideoRenderer& render, const char* pName, KroTraceLevel eFailureLevel) {
        const KroResult result = render.SetAspectRatioMode(eMode);
        if (result == KRO_S_OK) {
            KRO_VIDEO_TRACK_LOG(Info, kSetScalingMode << ", SetAspectRatioMode success, eTrackRenderMode = " << eMode
                                                      << ", " << pName << " = " << &render);
        } else {
            KRO_TRACE(eFailureLevel, "CKroVideoTrack::" << kSetScalingMode << ", SetAspectRatioMode fail, " << pName
                                                        << " = " << &render << m_track.TraceThis());
        }
        return result;
    };
    const std::lock_guard windowsLock(m_RenderWindowsLock);
    for (const auto& window : m_mapRenderWindows) {
        if (const KroResult result = apply(*window.second, "WindowRender", KroTraceLevel_Warning); result != KRO_S_OK) {
            return result;
        }
    }
    const std::lock_guard windowlessLock(m_WindowlessRenderLock);
    return m_WindowlessRender ? apply(*m_WindowlessRender, "WindowsLessRender", KroTraceLevel_Error) : KRO_S_OK;
}

}  // namespace kro
