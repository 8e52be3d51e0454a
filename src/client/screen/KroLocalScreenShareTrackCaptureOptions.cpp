// The options that concern the capture engine. Its answers are mostly ignored: the track keeps the value, and Start or
// the next engine gets it again.
#include <algorithm>

#include "screen/KroAsModule.h"
#include "screen/KroLocalScreenShareTrackOptionCall.h"

namespace kro {

class CKroLocalScreenShareTrackNew::CaptureSetter : public OptionCall {
public:
    using OptionCall::OptionCall;

    std::optional<KroResult> Apply(KroTrackOption eOption, void* pValue, uint32_t uSize);

private:
    KroResult Pause(uint8_t bPaused) const {
        KroResult result = KRO_E_INVALIDPOINTER;
        if (const RefPtr<Engine> pEngine = m_track.m_pScreenCapturer.Load()) {
            result = bPaused == 1 ? pEngine->Pause() : pEngine->Resume();
        } else {
            KRO_OPTION_LOG(Error,
                           Plain{m_operation} << ", invalid screen capture, bPaused = " << bPaused << kScreenShareTag);
        }
        KRO_OPTION_LOG(Info,
                       Plain{m_operation} << ", bPaused = " << bPaused << ", result = " << result << kScreenShareTag);
        return result;
    }

    enum Change { kAdd, kRemove };

    template <typename T, Change eChange, auto pMethod, auto pList>
    void ChangeList(T entry) const {
        LogCheckpoint(std::is_pointer_v<T> ? "handle" : "pid", entry);
        m_track.TellEngine(pMethod, entry);
        const auto selection = m_track.m_selection.Lock();
        std::vector<T>& list = (*selection).*pList;
        if (eChange == kRemove) {
            std::erase(list, entry);
        } else if (std::ranges::count(list, entry) == 0) {
            list.push_back(entry);
        }
    }

    template <Change eChange, auto pMethod, auto pList>
    static constexpr auto kWindows = Exactly<void*>(Method<&CaptureSetter::ChangeList<void*, eChange, pMethod, pList>>);
    template <Change eChange, auto pMethod, auto pList>
    static constexpr auto kProcesses =
        Exactly<uint32_t>(Method<&CaptureSetter::ChangeList<uint32_t, eChange, pMethod, pList>>);

    template <typename T, auto pField, auto pMethod>
    void Keep(T nValue) const {
        if (m_eOption == KroTrackOption_EnableSceenShareWindowBaseContent) {
            LogCheckpoint("nValue", nValue);
        } else {
            LogValue("nValue", nValue);
        }
        m_track.*pField = nValue;
        m_track.TellEngine(pMethod, nValue);
    }

    /// A setting that every later engine gets too.
    template <typename T, auto pField, auto pMethod>
    static constexpr auto kKept = Exactly<T>(Method<&CaptureSetter::Keep<T, pField, pMethod>>);

    void SelectDisplay(uint64_t uDisplayId) const {
        LogCheckpoint("displayId", uDisplayId);
        m_track.TellEngine(&Engine::SelectSharedDisplay, uDisplayId);
        m_track.m_selection.Lock()->uSharedDisplayId = uDisplayId;
    }

    /// The value is the name itself, and the size that of a pointer whatever its length.
    void SelectConnector(void* pValue, uint32_t) {
        const auto* pszConnector = static_cast<const char*>(pValue);
        m_operation.pSubject = "KroTrackOption_SelectSharedDisplay_WayLand";
        LogCheckpoint("connector", pszConnector);
        m_track.TellEngine(&Engine::SelectSharedDisplayWayLand, pszConnector);
    }

    void SelectPortion(const KroScreenRect& rect) const {
        KRO_OPTION_LOG(Info, Checkpoint{m_operation} << ", point=" << rect.x << "," << rect.y << ",size=" << rect.width
                                                     << "," << rect.height);
        m_track.TellEngine(&Engine::SelectSharedPortion, &rect);
    }

    void SetCaptureMode(eKroScreenCaptureMode eMode) const {
        KRO_OPTION_LOG(Info, Checkpoint{m_operation} << ", eKroScreenCaptureMode = " << eMode);
        m_track.m_eKroScreenCaptureMode = eMode;
        m_track.TellEngine(&Engine::SetCaptureMode, eMode);
    }

    void EnableDownsample(bool bEnable) const {
        LogValue("bEnableCaptureDownsample", bEnable);
        m_track.m_bDisableCaptureDownsample = !bEnable;
    }

    void SetBackgroundColor(uint32_t uColor) const {
        LogValue("AppShareBackgroundColor", uColor);
        m_track.TellEngine(&Engine::SetAppShareBackgroundColor, uColor);
    }

    KroResult SetThreadCount(uint32_t uCount) const {
        return m_track.CallEngine(KRO_S_OK, &Engine::SetCaptureThreadCount, uCount);
    }

    void EnableChangeAeroMode(bool bEnable) const {
        LogValue("nValue", bEnable);
        CKroAsModule::EnableChangeAeroMode(bEnable);
    }

    void ListenOnPicker(bool bListen) const {
        LogCheckpoint("bListen", bListen);
        m_track.TellEngine(&Engine::ListenOnMacContentSharingPicker, bListen);
    }

    KroResult SetShareOption(const KroShareTrackOptionData& record) const {
        KRO_OPTION_LOG(Info, m_operation << ",  eKroShareConfigOption = " << static_cast<int32_t>(record.eOption));
        return m_track.SetShareOption(record);
    }
};

std::optional<KroResult> CKroLocalScreenShareTrackNew::CaptureSetter::Apply(KroTrackOption eOption, void* pValue,
                                                                            uint32_t uSize) {
    using Self = CaptureSetter;
    using Lists = ShareSelection;
    // The names that are written out are those by which log readers know these options.
    static constexpr OptionRow<Self> kRows[] = {
        {KRO_OPTION(KroTrackOption_CapturePause), Exactly<uint8_t>(Method<&Self::Pause>), kRefuseInPlainWords},
        {KRO_OPTION(KroTrackOption_AddSharedWindow), kWindows<kAdd, &Engine::AddSharedWindow, &Lists::sharedWindows>},
        {KRO_OPTION(KroTrackOption_RemoveSharedWindow),
         kWindows<kRemove, &Engine::RemoveSharedWindow, &Lists::sharedWindows>},
        {KRO_OPTION(KroTrackOption_AddUnSharedWindow),
         kWindows<kAdd, &Engine::AddUnSharedWindow, &Lists::unSharedWindows>},
        {KRO_OPTION(KroTrackOption_RemoveUnSharedWindow),
         kWindows<kRemove, &Engine::RemoveUnSharedWindow, &Lists::unSharedWindows>},
        {KroTrackOption_AddSharedProcess, "AddSharedProcess",
         kProcesses<kAdd, &Engine::AddSharedProcess, &Lists::sharedProcesses>},
        {KroTrackOption_RemoveSharedProcess, "RemoveSharedProcess",
         kProcesses<kRemove, &Engine::RemoveSharedProcess, &Lists::sharedProcesses>},
        {KroTrackOption_AddUnSharedProcess, "AddUnSharedProcess",
         kProcesses<kAdd, &Engine::AddUnSharedProcess, &Lists::unSharedProcesses>},
        {KroTrackOption_RemoveUnSharedProcess, "RemoveUnSharedProcess",
         kProcesses<kRemove, &Engine::RemoveUnSharedProcess, &Lists::unSharedProcesses>},
        {KroTrackOption_SelectSharedDisplay, "SelectSharedDisplay", Exactly<uint64_t>(Method<&Self::SelectDisplay>)},
        {KroTrackOption_SelectSharedDisplay_WayLand, "SelectSharedDisplay",
         Bytes(sizeof(const char*), Method<&Self::SelectConnector>)},
        {KroTrackOption_SelectSharedPortion, "SelectSharedPortion",
         Exactly<KroScreenRect>(Method<&Self::SelectPortion>)},
        {KRO_OPTION(KroTrackOption_ConfigCaptureMode), Exactly<eKroScreenCaptureMode>(Method<&Self::SetCaptureMode>)},
        {KRO_OPTION(KroTrackOption_ConfigEnableCaptureDownsample), Exactly<bool>(Method<&Self::EnableDownsample>)},
        {KRO_OPTION(KroTrackOption_ConfigAppShareBackgroundColor),
         Exactly<uint32_t>(Method<&Self::SetBackgroundColor>)},
        {KRO_OPTION(KroTrackOption_ConfigSceenCaptureThreadCount), Exactly<uint32_t>(Method<&Self::SetThreadCount>)},
        {KRO_OPTION(KroTrackOption_EnableSceenShareCheckDup),
         kKept<bool, &Track::m_bEnableCheckDup, &Engine::EnableCheckDup>},
        {KRO_OPTION(KroTrackOption_EnableSceenShareWindowBaseContent),
         kKept<bool, &Track::m_bWindowBaseContent, &Engine::EnableWindowBaseContent>},
        {KroTrackOption_DisableSystemAnimation, "DisableSystemAnimation",
         kKept<bool, &Track::m_bDisableSystemAnimation, &Engine::DisableSystemAnimation>},
        {KRO_OPTION(KroTrackOption_EnableSceenShareExcludeMenuBar),
         kKept<bool, &Track::m_bExcludeMenuBar, &Engine::EnableExcludeMenuBar>},
        {KRO_OPTION(KroTrackOption_EnableCatchMagAPIException),
         kKept<bool, &Track::m_bCatchMagAPIException, &Engine::EnableCatchMagAPIException>},
        {KRO_OPTION(KroTrackOption_SetMagCapturerMaxExcludeWindowCount),
         kKept<uint32_t, &Track::m_nMagCapturerMaxExcludeWindowCount, &Engine::SetMagCapturerMaxExcludeWindowCount>},
        {KRO_OPTION(KroTrackOption_EnableChangeAeroMode), Exactly<bool>(Method<&Self::EnableChangeAeroMode>)},
        {KRO_OPTION(KroTrackOption_ListenOnMacContentSharingPicker), Exactly<bool>(Method<&Self::ListenOnPicker>)},
        {KRO_OPTION(KroTrackOption_SetShareOption), Exactly<KroShareTrackOptionData>(Method<&Self::SetShareOption>)},
    };
    return Run<Self>(kRows, eOption, pValue, uSize);
}

std::optional<KroResult> CKroLocalScreenShareTrackNew::SetCaptureOption(KroTrackOption eOption, void* pValue,
                                                                        uint32_t uSize) {
    return CaptureSetter(*this, "SetOption").Apply(eOption, pValue, uSize);
}

}  // namespace kro
