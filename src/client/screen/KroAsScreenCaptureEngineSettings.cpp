// The settings that the engine keeps and gives to every capturer, and the statistics.
#include <chrono>
#include <thread>

#include "platform/util/YqSystem.h"
#include "screen/KroAsScreenCaptureEngine.h"
#include "screen/KroScreenTrace.h"

namespace kro {
namespace {

constexpr std::chrono::milliseconds kLockRetry{10};
constexpr size_t kMostStoredOptions = 1000;
constexpr size_t kStoredOptionsPerWarning = 100;

}  // namespace

/// WithCapturer for calls that may come from the module's thread. Stop holds the engine lock while it waits for that
/// thread, so they give up once the capturer is on its way out.
template <typename F>
KroResult CKroAsScreenCaptureEngine::TryWithCapturer(KroResult otherwise, F call) {
    std::unique_lock lock(m_engineMutex, std::defer_lock);
    while (!lock.try_lock()) {
        if (!m_bCapturerCreated) {
            return KRO_E_FAIL;
        }
        std::this_thread::sleep_for(kLockRetry);
    }
    return WithCapturer(otherwise, call);
}

template <typename T>
KroResult CKroAsScreenCaptureEngine::SetCapturerOption(ShareCaptureOption eOption, T& setting, T value) {
    const std::lock_guard lock(m_engineMutex);
    setting = value;
    return Forward<KRO_S_OK>(&Capturer::SetOption, eOption, &setting, uint32_t{sizeof(T)});
}

ShareResult CKroAsScreenCaptureEngine::ConfigureCapturer(Capturer& capturer, IShareSource* pSource) {
    const auto setOption = [&](ShareCaptureOption eOption, const auto& value) {
        capturer.SetOption(eOption, &value, sizeof(value));
    };
    setOption(ShareCaptureOption_ContentType, m_settings.eContentType);
    const ShareResult result = pSource ? capturer.AddSource(pSource) : kShareOk;
    capturer.SetCaptureMode(m_settings.eCaptureMode);
    capturer.SetAppShareBackgroundColor(m_settings.uAppShareBackgroundColor);
    capturer.SetCaptureFps(m_nMaxCaptureFps);
    const ShareSize maxFrameSize = m_maxFrameSize;
    capturer.SetCaptureMaxFrameSize(maxFrameSize.width, maxFrameSize.height);
    capturer.SetCaptureThreadCount(m_settings.nCaptureThreadCount);
    setOption(ShareCaptureOption_CheckDup, m_settings.bCheckDup);
    setOption(ShareCaptureOption_WindowBaseContent, m_settings.bWindowBaseContent);
    setOption(ShareCaptureOption_ExcludeMenuBar, m_settings.bExcludeMenuBar);
    setOption(ShareCaptureOption_DisableSystemAnimation, m_settings.bDisableSystemAnimation);
    setOption(ShareCaptureOption_CatchMagAPIException, m_settings.bCatchMagAPIException);
    setOption(ShareCaptureOption_MaxExcludeWindowCount, m_settings.nMagCapturerMaxExcludeWindowCount);
    for (const StoredShareOption& option : m_vecShareConfigs) {
        capturer.SetShareOption(option.Option(), option.Value(), option.Size());
    }
    return result;
}

KroResult CKroAsScreenCaptureEngine::SetCaptureMode(eKroScreenCaptureMode eMode) {
    const std::lock_guard lock(m_engineMutex);
    KRO_SHARE_INFO("CKroAsScreenCaptureEngine::SetCaptureMode,eKroScreenCaptureMode=" << eMode);
    if (eMode <= KroScreenCaptureMode_Auto) {
        const bool bOldSystem = ZubGetOSVersion() < WIN_OS_FirstWithModernCapture;
        eMode = bOldSystem ? KroScreenCaptureMode_Legacy : KroScreenCaptureMode_Standard;
    }
    m_settings.eCaptureMode = eMode;
    return Forward<KRO_S_OK>(&Capturer::SetCaptureMode, eMode);
}

KroResult CKroAsScreenCaptureEngine::GetCaptureStatistics(KroScreenCaptureStatistics* pStatistics) {
    if (!pStatistics) {
        return KRO_E_INVALIDARG;
    }
    return TryWithCapturer(KRO_E_FAIL, [&](Capturer& capturer) {
        if (capturer.GetCaptureStatistics(pStatistics) != kShareOk) {
            return KRO_E_FAIL;
        }
        const ShareSize display = m_szDisplay;
        pStatistics->uDisplayWidth = display.width;
        pStatistics->uDisplayHeight = display.height;
        return KRO_S_OK;
    });
}

KroResult CKroAsScreenCaptureEngine::SetCaptureFps(int32_t iFps) {
    if (iFps == 0) {
        return KRO_E_FAIL;
    }
    m_nMaxCaptureFps = static_cast<uint32_t>(iFps);
    return TryWithCapturer(KRO_S_OK, [&](Capturer& capturer) {
        capturer.SetCaptureFps(m_nMaxCaptureFps);
        return KRO_S_OK;
    });
}

KroResult CKroAsScreenCaptureEngine::SetCaptureMaxFrameSize(int32_t iWidth, int32_t iHeight) {
    if (iWidth == 0 || iHeight == 0) {
        return KRO_E_FAIL;
    }
    m_maxFrameSize = ShareSize{static_cast<uint32_t>(iWidth), static_cast<uint32_t>(iHeight)};
    return TryWithCapturer(KRO_S_OK, [&](Capturer& capturer) {
        const ShareSize size = m_maxFrameSize;
        capturer.SetCaptureMaxFrameSize(size.width, size.height);
        return KRO_S_OK;
    });
}

KroResult CKroAsScreenCaptureEngine::SetAppShareBackgroundColor(uint32_t uColor) {
    const std::lock_guard lock(m_engineMutex);
    m_settings.uAppShareBackgroundColor = uColor;
    return Forward<KRO_S_OK>(&Capturer::SetAppShareBackgroundColor, uColor);
}

KroResult CKroAsScreenCaptureEngine::SetCaptureThreadCount(uint32_t uCount) {
    if (uCount == 0) {
        return KRO_E_INVALIDARG;
    }
    const std::lock_guard lock(m_engineMutex);
    m_settings.nCaptureThreadCount = uCount;
    return Forward<KRO_S_OK>(&Capturer::SetCaptureThreadCount, uCount);
}

KroResult CKroAsScreenCaptureEngine::EnableCheckDup(bool bEnable) {
    return SetCapturerOption(ShareCaptureOption_CheckDup, m_settings.bCheckDup, bEnable);
}

KroResult CKroAsScreenCaptureEngine::EnableWindowBaseContent(bool bEnable) {
    return SetCapturerOption(ShareCaptureOption_WindowBaseContent, m_settings.bWindowBaseContent, bEnable);
}

KroResult CKroAsScreenCaptureEngine::EnableExcludeMenuBar(bool bEnable) {
    return SetCapturerOption(ShareCaptureOption_ExcludeMenuBar, m_settings.bExcludeMenuBar, bEnable);
}

KroResult CKroAsScreenCaptureEngine::DisableSystemAnimation(bool bDisable) {
    return SetCapturerOption(ShareCaptureOption_DisableSystemAnimation, m_settings.bDisableSystemAnimation, bDisable);
}

KroResult CKroAsScreenCaptureEngine::EnableCatchMagAPIException(bool bEnable) {
    return SetCapturerOption(ShareCaptureOption_CatchMagAPIException, m_settings.bCatchMagAPIException, bEnable);
}

KroResult CKroAsScreenCaptureEngine::SetMagCapturerMaxExcludeWindowCount(uint32_t uCount) {
    return SetCapturerOption(ShareCaptureOption_MaxExcludeWindowCount, m_settings.nMagCapturerMaxExcludeWindowCount,
                             uCount);
}

KroResult CKroAsScreenCaptureEngine::SetShareContentType(eKroContentType eType) {
    return SetCapturerOption(ShareCaptureOption_ContentType, m_settings.eContentType, eType);
}

KroResult CKroAsScreenCaptureEngine::SetShareOption(eKroShareConfigOption eOption, const void* pValue, uint32_t uSize) {
    if (!ShareConfigValueCheck(eOption, pValue, uSize)) {
        return KRO_E_INVALIDARG;
    }
    const std::lock_guard lock(m_engineMutex);
    _AddOneShareEngineConfig(eOption, pValue, uSize);
    return WithCapturer(KRO_E_NOTREADY,
                        [&](Capturer& capturer) { return OkOrFail(capturer.SetShareOption(eOption, pValue, uSize)); });
}

// An option that is set again is stored again; a later capturer gets every call, in order.
void CKroAsScreenCaptureEngine::_AddOneShareEngineConfig(eKroShareConfigOption eOption, const void* pValue,
                                                         uint32_t uSize) {
    if (uSize == 0 || (eOption & kKroShareConfigTransient) != 0) {
        return;
    }
    const size_t uStored = m_vecShareConfigs.size();
    if (uStored != 0 && uStored % kStoredOptionsPerWarning == 0) {
        KRO_SHARE_WARNING(
            "CKroAsScreenCaptureEngine::_AddOneShareEngineConfig, add too much configs,times=" << uStored);
    }
    if (uStored < kMostStoredOptions) {
        m_vecShareConfigs.emplace_back(eOption, pValue, uSize);
    }
}

}  // namespace kro
