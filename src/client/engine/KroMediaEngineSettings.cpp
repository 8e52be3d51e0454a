// The audio settings and queries that have rules of their own.
#include <algorithm>
#include <string_view>

#include "core/KroOptionTable.h"
#include "core/KroOutPointer.h"
#include "engine/KroLibraryState.h"
#include "engine/KroMediaEngine.h"
#include "platform/audio/ZubAudioEngine.h"

namespace kro {
namespace {

// Applies audio settings from the host and answers queries about them. Many setters store the
// value in m_audioSettings and also pass it to the audio engine if there is one, so a value given
// early is still known later. Calls reach the engine by locking AudioEngine(), or through
// WithAudioEngine and WithStartedAudioEngine, whose first argument is the result for a call
// without an engine. Whether a value is stored before, after or only with the engine's consent
// differs between methods, and hosts can see the difference. Watermark ids are checked against the
// limits below before they are used for enabling.
constexpr uint32_t kMinWatermarkIdLength = 2;
constexpr uint32_t kMaxOrgIdLength = 37;
constexpr uint32_t kMaxWatermarkIdLength = 9;

// Both bounds are inclusive and the lower one is shared: an organisation id may have 2 to 37
// characters, a watermark id 2 to 9. A watermark id of length 1 or 10 is refused. Only the pointer
// and the length are tested, not the characters.
bool IsValidId(const char* pId, uint32_t uLength, uint32_t uMaxLength) {
    return pId && uLength >= kMinWatermarkIdLength && uLength <= uMaxLength;
}

// An id needs no terminator, and is only known to be readable when it has been checked for enabling.
std::string_view IdForLog(bool bEnable, const char* pId, uint32_t uLength) {
    // The search is limited to uLength, so an id without a terminator is not read past its end.
    // With uLength 5 and the bytes a, b, 0, c, d the log shows "ab". When disabling, the pointer
    // is not touched.
    return bEnable ? std::string_view(pId, std::find(pId, pId + uLength, '\0')) : std::string_view("");
}

}  // namespace

// The argument has no effect. What remains is the setup of the audio environment, whose result is
// returned; the StartOption row of SetAudioEngineInfo ends here too.
KroResult CKroMediaEngine::SetFixedAudioProcessingArch(bool) {
    const KroResult result = EnsureAudioEnvironment();
    if (result == KRO_S_OK) {
        KRO_INFO_THIS("CKroMediaEngine::SetFixedAudioProcessingArch() had expired from kro 8.5.0!!");
    }
    return result;
}

KroResult CKroMediaEngine::SetEnableHDAudio(bool bEnable) {
    const auto pAudioEngine = AudioEngine().lock();
    // With a live engine its sample rate alone decides the stored flag, whatever bEnable says. The
    // request itself is stored only while there is no engine.
    m_audioSettings.bEnableHDAudio = pAudioEngine ? pAudioEngine->GetSampleRate() == kZubHDSampleRate : bEnable;
    const KroResult result = !pAudioEngine || m_audioSettings.bEnableHDAudio ? KRO_S_OK : KRO_E_FAIL;
    KRO_INFO_THIS("CKroMediaEngine::SetEnableHDAudio() EnableHDAudio = " << bEnable << ", kroResult = " << result);
    return result;
}

bool CKroMediaEngine::IsHDAudioEnabled() {
    return m_audioSettings.bEnableHDAudio;
}

KroResult CKroMediaEngine::SetAudioEngineStartFlag(bool bFlag) {
    m_audioSettings.bStartFlag = bFlag;
    // The engine's answer is dropped: the flag is already stored, and the host gets KRO_S_OK
    // either way.
    WithAudioEngine(KRO_S_OK, [&](auto& audio) { return audio.SetStartFlag(bFlag); });
    return KRO_S_OK;
}

KroResult CKroMediaEngine::GetAudioEngineStartFlag(bool* pFlag) {
    if (!pFlag) {
        return KRO_E_INVALIDARG;
    }
    // The engine writes straight into the stored flag, so the answer below is the engine's value
    // if it gave one and the last stored value otherwise.
    WithAudioEngine(KRO_S_OK, [&](auto& audio) { return audio.GetStartFlag(&m_audioSettings.bStartFlag); });
    return WriteOut(pFlag, m_audioSettings.bStartFlag);
}

KroResult CKroMediaEngine::EnableReserveDelayForRTX(int32_t iValue) {
    WithAudioEngine(KRO_S_OK, [&](auto& audio) { return audio.EnableReserveDelayForRTX(iValue); });
    // Stored before the environment is ensured, so the value is kept even when that step fails and
    // its error is returned.
    m_audioSettings.iReserveDelayForRTX = iValue;
    if (const KroResult result = EnsureAudioEnvironment(); result != KRO_S_OK) {
        KRO_ERROR_THIS("CKroMediaEngine::EnableReserveDelayForRTX fails");
        return result;
    }
    KRO_INFO_THIS("CKroMediaEngine::EnableReserveDelayForRTX m_enableReserveDelayForRTX=" << iValue);
    return KRO_S_OK;
}

// bIsMic selects both the stored table and the engine call, and iType is the key in either table.
// The same type can thus be on for the microphone and off for the speaker. The engine's answer is
// not passed on.
KroResult CKroMediaEngine::SetEnableDAGC(bool bEnable, bool bIsMic, int32_t iType) {
    (bIsMic ? m_audioSettings.captureDAGC : m_audioSettings.playbackDAGC)[iType] = bEnable;
    WithAudioEngine(KRO_S_OK, [&](auto& audio) {
        return bIsMic ? audio.SetAGCStatus(bEnable, ZubAGCKind_Digital, iType)
                      : audio.SetSpeakerDAGCStatus(bEnable, iType);
    });
    KRO_INFO_THIS("CKroMediaEngine::SetEnableDAGC() EnableDAGC = " << bEnable << ", isMic =" << bIsMic
                                                                   << ", type=" << iType << ", kroResult=" << KRO_S_OK);
    return KRO_S_OK;
}

// Stores nothing in m_audioSettings, unlike SetEnableDAGC, and returns the answer it gets from
// WithAudioEngine.
KroResult CKroMediaEngine::SetEnableBNRAGC(bool bEnable) {
    const KroResult kroResult = WithAudioEngine(KRO_S_OK, [&](auto& audio) { return audio.SetEnableBNRAGC(bEnable); });
    KRO_INFO_THIS("CKroMediaEngine::SetEnableBNRAGC() EnableBNRAGC = " << bEnable << KRO_PAIR(kroResult));
    return kroResult;
}

KroResult CKroMediaEngine::SetAudioDeviceSettings(const std::string& settings) {
    KRO_INFO_THIS("CKroMediaEngine::SetAudioDeviceSettings, str=" << settings);
    if (const KroResult result = EnsureAudioEnvironment(); result != KRO_S_OK) {
        return result;
    }
    // A successful EnsureAudioEnvironment is not taken as proof of an engine; the pointer is still
    // locked and tested, and KRO_E_FAIL reports its absence.
    if (const auto pAudioEngine = AudioEngine().lock()) {
        return pAudioEngine->SetAudioDeviceSettings(settings);
    }
    KRO_INFO_THIS("CKroMediaEngine::SetAudioDeviceSettings, audio engine is null");
    return KRO_E_FAIL;
}

KroResult CKroMediaEngine::SetAdaptiveAudioBandwidthConfig(const KroAdaptiveBandwidthConfig* pConfig) {
    if (!pConfig) {
        return KRO_E_INVALIDARG;
    }
    // Stored before the engine is looked up. KRO_E_FAIL for a missing engine therefore does not
    // mean that the configuration was dropped.
    m_audioSettings.adaptiveBandwidth = *pConfig;
    KroResult result = KRO_E_FAIL;
    if (const auto pAudioEngine = AudioEngine().lock()) {
        result = pAudioEngine->SetAdaptiveBandwidthConfig(pConfig);
    } else {
        KRO_INFO_THIS("CKroMediaEngine::SetAdaptiveAudioBandwidthConfig audio engine not created yet");
    }
    KRO_INFO_THIS("CKroMediaEngine::SetAdaptiveAudioBandwidthConfig enable="
                  << pConfig->bEnable << ", minBW=" << pConfig->uMinBW << ", maxBW=" << pConfig->uMaxBW);
    return result;
}

KroResult CKroMediaEngine::EnableWatermark(bool bEnable, const char* pOrgId, uint32_t uOrgIdLen,
                                           const char* pWatermarkId, uint32_t uWatermarkIdLen) {
    // The ids are checked only for enabling, so a host may switch the watermark off with null ids
    // and zero lengths.
    if (bEnable && !(IsValidId(pOrgId, uOrgIdLen, kMaxOrgIdLength) &&
                     IsValidId(pWatermarkId, uWatermarkIdLen, kMaxWatermarkIdLength))) {
        KRO_WARNING_THIS("CKroMediaEngine::EnableWatermark, Invalid argument");
        return KRO_E_FAIL;
    }
    KroResult result = KRO_E_FAIL;
    if (const auto pAudioEngine = AudioEngine().lock()) {
        result = pAudioEngine->EnableWatermark(bEnable, pOrgId, uOrgIdLen, pWatermarkId, uWatermarkIdLen);
    } else {
        KRO_INFO_THIS("CKroMediaEngine::SetWatermark audio engine not created yet");
    }
    // The stored flag follows only what the engine accepted. After a refusal, or without an
    // engine, it keeps its former value.
    if (result == KRO_S_OK) {
        m_audioSettings.bEnableWatermark = bEnable;
    }
    KRO_INFO_THIS("CKroMediaEngine::EnableWatermark, value = "
                  << bEnable << ", SetOrgId = " << IdForLog(bEnable, pOrgId, uOrgIdLen) << ", len = " << uOrgIdLen
                  << ", SetWatermarkId = " << IdForLog(bEnable, pWatermarkId, uWatermarkIdLen)
                  << ", len = " << uWatermarkIdLen << ", kroResult = " << result);
    return result;
}

bool CKroMediaEngine::QueryAudioEngineState(AudioEngineStateRecord* pRecord) {
    const auto pAudioEngine = AudioEngine().lock();
    if (!pRecord || !pAudioEngine) {
        return false;
    }
    // The state is gathered in a local and then copied. When the method returns false, the host's
    // record has not been touched.
    AudioEngineStateRecord state;
    pAudioEngine->GetStateBytes(&state);
    *pRecord = state;
    return true;
}

void CKroMediaEngine::SetAudioStaticPerfLevel(int32_t iLevel) {
    KRO_INFO_THIS("CKroMediaEngine::SetAudioStaticPerfLevel level:" << iLevel);
    // Stored first, because GetAudioStaticPerfLevel falls back on it without an engine and
    // SetAudioPerfMode applies it again later.
    m_audioSettings.iStaticPerfLevel = iLevel;
    WithAudioEngine(KRO_S_OK, [&](auto& audio) { return audio.SetStaticPerfLevel(iLevel); });
}

int32_t CKroMediaEngine::GetAudioStaticPerfLevel() {
    const auto pAudioEngine = AudioEngine().lock();
    // A live engine's own level takes precedence over the stored one, so the two may differ.
    return pAudioEngine ? pAudioEngine->GetStaticPerfLevel() : m_audioSettings.iStaticPerfLevel;
}

KroResult CKroMediaEngine::UpdateAudioDPC(int32_t iAudioModule, bool bIsUpgrade) {
    KRO_INFO_THIS("CKroMediaEngine::UpdateAudioDPC audioModule:" << iAudioModule << ", isUpgrade:" << bIsUpgrade);
    return WithAudioEngine(KRO_E_FAIL, [&](auto& audio) { return audio.UpdateAudioDPC(iAudioModule, bIsUpgrade); });
}

KroResult CKroMediaEngine::SetAudioPerfMode(uint32_t uMode) {
    return WithStartedAudioEngine(KRO_E_FAIL, [&](IZubAudioEngine& audio) {
        audio.SetPerfMode(uMode);
        // Entering the static mode applies the stored level again, after the mode has been set. A
        // level that was given before there was an engine takes effect this way.
        if (uMode == KroAudioPerfMode_Static) {
            SetAudioStaticPerfLevel(m_audioSettings.iStaticPerfLevel);
        }
        return KRO_S_OK;
    });
}

int32_t CKroMediaEngine::GetAudioPerfState() {
    // State and error share one number: without an engine the caller gets KRO_E_FAIL cast to
    // int32_t and has to tell it from a state.
    return static_cast<int32_t>(WithAudioEngine(KRO_E_FAIL, [](auto& audio) { return audio.GetPerfState(); }));
}

KroResult CKroMediaEngine::SetAudioEngineParam(int32_t iKind, uint32_t uValue) {
    // Any kind other than First and Second is turned into Default instead of being refused.
    // GetAudioEngineParam passes its kind on unchanged.
    const int32_t eKind = iKind == ZubParamKind_First || iKind == ZubParamKind_Second ? iKind : ZubParamKind_Default;
    return WithAudioEngine(KRO_E_FAIL, [&](auto& audio) { return audio.SetParam(eKind, uValue); });
}

KroResult CKroMediaEngine::GetAudioEngineParam(uint32_t* pValue, int32_t iKind) {
    if (!pValue) {
        return KRO_E_INVALIDARG;
    }
    // The zero is written inside the callback, so *pValue is cleared only when the engine is
    // really asked. Without one the host's value stays as it was, so a host should set it
    // beforehand.
    return WithStartedAudioEngine(KRO_S_OK, [&](auto& audio) {
        *pValue = 0;
        return audio.GetParam(pValue, iKind);
    });
}

KroResult CKroMediaEngine::EnableAudioEngineFeature(bool bEnable) {
    // Stored whether or not the engine can be reached, in contrast to EnableAudioEngineMode.
    m_audioSettings.bEnableFeature = bEnable;
    return WithStartedAudioEngine(KRO_S_OK, [&](auto& audio) { return audio.EnableFeature(bEnable); });
}

KroResult CKroMediaEngine::GetAudioEngineFeatureInfo(KroAudioFeatureInfo* pInfo) {
    if (!pInfo) {
        return KRO_E_INVALIDARG;
    }
    return WithStartedAudioEngine(KRO_S_OK, [&](auto& audio) { return audio.GetFeatureInfo(pInfo); });
}

KroResult CKroMediaEngine::EnableGlobalAudioDeviceEnum(bool bEnable) {
    // This flag is global, not a member, so a change through one media engine is seen by all
    // others in the process.
    g_bEnableGlobalAudioDeviceEnum = bEnable;
    return KRO_S_OK;
}

KroResult CKroMediaEngine::IsGlobalAudioDeviceEnumEnabled(bool* pEnable) {
    return WriteOut(pEnable, g_bEnableGlobalAudioDeviceEnum.load());
}

KroResult CKroMediaEngine::SetAudioEngineFeatureFlag(const bool& bFlag) {
    return WithStartedAudioEngine(KRO_S_OK, [&](auto& audio) {
        audio.SetFeatureFlag(bFlag);
        return KRO_S_OK;
    });
}

KroResult CKroMediaEngine::EnableAudioEngineMode(bool bEnable) {
    return WithStartedAudioEngine(KRO_S_OK, [&](auto& audio) {
        audio.EnableMode(bEnable);
        // Stored inside the callback, so the mode counts as enabled only once a started engine has
        // been given it. IsAudioEngineModeEnabled reports this stored value without asking the
        // engine.
        m_audioSettings.bEnableMode = bEnable;
        return KRO_S_OK;
    });
}

KroResult CKroMediaEngine::IsAudioEngineModeEnabled(bool* pEnable) {
    return WriteOut(pEnable, m_audioSettings.bEnableMode);
}

KroResult CKroMediaEngine::EnableAutoAudioDucking(const bool& bEnable) {
    // The engine is given the address of this member, not that of the host's argument. The log
    // line reads the member after the call and so shows its value as the engine left it.
    bool& bField = m_audioSettings.bEnableAutoAudioDucking;
    bField = bEnable;
    const KroResult kroRet =
        WithAudioEngine(KRO_S_OK, [&](auto& audio) { return audio.EnableAutoAudioDucking(&bField); });
    KRO_INFO_THIS("CKroMediaEngine::EnableAutoAudioDucking() Enable = " << bField << KRO_PAIR(kroRet));
    return kroRet;
}

KroResult CKroMediaEngine::ResetAudioEngineState() {
    // KRO_S_FALSE tells the host that there was no engine to reset, as opposed to an error.
    return WithAudioEngine(KRO_S_FALSE, [](auto& audio) { return audio.ResetState(); });
}

// Gives access to the stored value of an option, or null if the option is not in the map or the
// size is not that of a bool. The lookup uses find, so asking for an unknown option adds no entry.
bool* CKroMediaEngine::KeptOption(int32_t iOption, uint32_t uSize) {
    const auto it = m_audioSettings.engineOptions.find(iOption);
    return it != m_audioSettings.engineOptions.end() && uSize == sizeof(bool) ? &it->second : nullptr;
}

KroResult CKroMediaEngine::SetOption(int32_t iOption, const void* pValue, uint32_t uSize) {
    if (!pValue || uSize == 0) {
        return KRO_E_INVALIDARG;
    }
    // KeptOption may give null, so the result of WriteOut stands for whether the option could be
    // stored; it is the answer when no engine is there. A known option sent with 4 bytes is not
    // stored where a bool takes one, but a live engine still receives all 4.
    const KroResult kept = WriteOut(KeptOption(iOption, uSize), ReadValue<bool>(pValue));
    const KroResult res = WithAudioEngine(kept, [&](auto& audio) { return audio.SetOption(iOption, pValue, uSize); });
    KRO_INFO_THIS("CKroMediaEngine::SetOption, option = " << iOption << KRO_PAIR(res));
    return res;
}

KroResult CKroMediaEngine::GetOption(int32_t iOption, void* pValue, uint32_t uSize) {
    if (!pValue || uSize == 0) {
        return KRO_E_INVALIDARG;
    }
    const bool* pKept = KeptOption(iOption, uSize);
    // The stored value is written first, and a live engine may then overwrite it. Without an
    // engine a stored option succeeds with this value, and any other gives KRO_E_INVALIDARG.
    if (pKept) {
        WriteValue(pValue, *pKept);
    }
    const KroResult res = WithAudioEngine(pKept ? KRO_S_OK : KRO_E_INVALIDARG,
                                          [&](auto& audio) { return audio.GetOption(iOption, pValue, uSize); });
    KRO_INFO_THIS("CKroMediaEngine::GetOption, option = " << iOption << KRO_PAIR(res));
    return res;
}

KroResult CKroMediaEngine::EnableGatherAudioDriverInfo(const bool& bEnable) {
    // Called on the wrapper manager class, not on an engine, so it works before any audio engine
    // exists.
    CZubAudioEngineWrapperManager::EnableGatherAudioDriverInfo(bEnable);
    KRO_INFO_THIS("CKroMediaEngine::EnableGatherAudioDriverInfo() Enable = " << bEnable << ", kroRet=" << KRO_S_OK);
    return KRO_S_OK;
}

KroResult CKroMediaEngine::SetMultiMicProximityGroup(uint8_t uGroup, bool bLeader) {
    // The log line sits inside the callback and appears only when an engine takes the call.
    // Otherwise the sole sign is KRO_S_FALSE.
    return WithAudioEngine(KRO_S_FALSE, [&](auto& audio) {
        KRO_INFO_THIS("CKroMediaEngine::SetMultiMicProximityGroup() group= " << uGroup << " leader = " << bLeader);
        return audio.SetMultiMicProximityGroup(uGroup, bLeader);
    });
}

KroResult CKroMediaEngine::ProcessMultiMicVbztToken(uint64_t uAbsDecodeTimeMs, uint8_t uSeqNumber) {
    return WithAudioEngine(KRO_S_FALSE, [&](auto& audio) {
        KRO_INFO_THIS("CKroMediaEngine::ProcessMultiMicVbztToken() seq_number = "
                      << uSeqNumber << " abs_decode_time_ms = " << uAbsDecodeTimeMs);
        return audio.ProcessMultiMicVbztToken(uAbsDecodeTimeMs, uSeqNumber);
    });
}

}  // namespace kro
