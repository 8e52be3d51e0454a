// The audio settings that are a plain switch, remembered by the engine and mirrored in the audio engine.
#include "engine/KroMediaEngine.h"
#include "platform/audio/ZubAudioEngine.h"

namespace kro {

using SwitchSetter = KroResult (IZubAudioEngine::*)(bool);
using SwitchGetter = KroResult (IZubAudioEngine::*)(bool*);

/// Reading it updates the remembered value from the audio engine.
struct AudioSwitch {
    // Call is SwitchSetter or SwitchGetter. As the two types differ, a row that puts a getter
    // where the setter belongs does not compile.
    template <typename Call>
    struct Operation {
        Call pCall;
        const char* pLogText;  ///< Before the value.
        const char* pLogTail;  ///< Between the value and the result.
    };

    // A pointer to member, so that a constant row can name a field of m_audioSettings without
    // having an engine at hand.
    bool KroAudioSettings::*pField;
    // The result of both operations while there is no audio engine. It says nothing about the
    // remembered value: a set has still stored it and a read still hands it out, even where this
    // is KRO_E_FAIL.
    KroResult withoutEngine;
    // Left empty for a switch that is only read through its row. Its call is then null, so such a
    // row must not reach SetSwitch.
    Operation<SwitchSetter> set;
    Operation<SwitchGetter> get;
};

/// Reading it leaves the remembered value alone, and fails without an audio engine although setting it does not.
struct PlaybackSwitch {
    bool KroAudioSettings::*pField;
    SwitchSetter pSet;
    SwitchGetter pGet;
    // Follows Set or Get in the log, so PlaybackCNGFlag shows up as
    // CKroMediaEngine::SetPlaybackCNGFlag. It has the same type as pLogField, so a row with the
    // two swapped still compiles.
    const char* pLogName;
    const char* pLogField;
};

namespace {

// Log readers match each of these spellings.
constexpr char kTightTail[] = ", kroResult=";
constexpr char kSpacedTail[] = ", kroResult = ";
constexpr char kJoinedTail[] = "kroResult = ";

// Rows are filled by position: field, result without an audio engine, then setter and getter with
// their log texts. With no audio engine, setting this one stores the value and returns KRO_S_OK.
constexpr AudioSwitch kMeasureSNR = {
    &KroAudioSettings::bEnableMeasureSNR,
    KRO_S_OK,
    {&IZubAudioEngine::SetEnableMeasureSNR, "SetEnableMeasureSNR() EnableMeasureSNR = ", kJoinedTail},
    {&IZubAudioEngine::GetEnableMeasureSNR, "GetEnableMeasureSNR() EnableMeasureSNR = ", kJoinedTail},
};
constexpr AudioSwitch kRxCallBNR = {
    &KroAudioSettings::bEnableRxCallBNR,
    KRO_S_OK,
    {&IZubAudioEngine::SetEnableRxCallBNR, "SetEnableRxCallBNR() EnableRxCallBNR = ", kJoinedTail},
    {&IZubAudioEngine::GetEnableRxCallBNR, "GetEnableRxCallBNR() EnableRxCallBNR = ", kJoinedTail},
};
// Unlike the two rows above, this one reports KRO_E_FAIL while there is no audio engine, though a
// value set then is kept.
constexpr AudioSwitch kCapabilityBNR = {
    &KroAudioSettings::bPlaybackCapabilityBNR,
    KRO_E_FAIL,
    {&IZubAudioEngine::SetPlaybackCapabilityBNR, "SetPlaybackCapabilityBNR(), value = ", kTightTail},
    {&IZubAudioEngine::GetPlaybackCapabilityBNR, "GetPlaybackCapabilityBNR(), value = ", kTightTail},
};
constexpr AudioSwitch kCapabilityBWE = {
    &KroAudioSettings::bPlaybackCapabilityBWE,
    KRO_E_FAIL,
    {&IZubAudioEngine::SetPlaybackCapabilityBWE, "SetPlaybackCapabilityBWE(), value = ", kTightTail},
    {&IZubAudioEngine::GetPlaybackCapabilityBWE, "GetPlaybackCapabilityBWE(), value = ", kTightTail},
};
// The setter logs with the spaced tail and the getter with the tight one; making them alike would
// change a line that log readers match.
constexpr AudioSwitch kRxSpeechEnhancements = {
    &KroAudioSettings::bEnableRxSpeechEnhancements,
    KRO_E_FAIL,
    {&IZubAudioEngine::SetEnableRxSpeechEnhancements, "SetEnableRxSpeechEnhancements(), value = ", kSpacedTail},
    {&IZubAudioEngine::GetEnableRxSpeechEnhancements, "GetEnableRxSpeechEnhancements(), value = ", kTightTail},
};
constexpr AudioSwitch kStereoContentAudio = {
    &KroAudioSettings::bEnableStereoContentAudio,
    KRO_S_OK,
    {&IZubAudioEngine::SetEnableStereoContentAudio,
     "SetEnableStereoContentAudio() EnableStereoContentAudio = ", kTightTail},
    {&IZubAudioEngine::GetEnableStereoContentAudio,
     "GetEnableStereoContentAudio() EnableStereoContentAudio = ", kTightTail},
};
constexpr AudioSwitch kStereoTSM = {
    &KroAudioSettings::bEnableStereoTSM,
    KRO_S_OK,
    {&IZubAudioEngine::EnableStereoTSM, "EnableStereoTSM enable = ", kTightTail},
    {&IZubAudioEngine::IsStereoTSMEnabled, "IsStereoTSMEnabled enable = ", kTightTail},
};
constexpr AudioSwitch kIntelSSTDriver = {
    &KroAudioSettings::bEnableIntelSSTDriver,
    KRO_S_OK,
    {&IZubAudioEngine::EnableIntelSSTDriverSupport, "EnableIntelSSTDriverSupport() IntelSSTDriver = ", kTightTail},
    {&IZubAudioEngine::IsIntelSSTDriverSupport, "IsIntelSSTDriverSupport() IntelSSTDriver = ", kTightTail},
};
// EnableWatermark takes more than a switch.
constexpr AudioSwitch kWatermark = {
    &KroAudioSettings::bEnableWatermark,
    KRO_E_FAIL,
    {},
    {&IZubAudioEngine::IsWatermarkEnabled, "IsWatermarkEnabled, value = ", kTightTail},
};

constexpr PlaybackSwitch kPlaybackCNG = {
    &KroAudioSettings::bEnablePlaybackCNG,
    &IZubAudioEngine::SetPlaybackCNGFlag,
    &IZubAudioEngine::GetPlaybackCNGFlag,
    "PlaybackCNGFlag",
    "m_bEnablePlaybackCNGFlag",
};
constexpr PlaybackSwitch kBypassPlaybackNR = {
    &KroAudioSettings::bBypassPlaybackNR,
    &IZubAudioEngine::SetBypassPlaybackNR,
    &IZubAudioEngine::GetBypassPlaybackNR,
    "BypassPlaybackNR",
    "m_bBypassPlaybackNR",
};

}  // namespace

// Stores the value first, so it is remembered whether or not the audio engine exists or accepts
// it; a failed call does not undo it. AudioSwitch stays outside the unnamed namespace because the
// class declares this method with it.
KroResult CKroMediaEngine::SetSwitch(const AudioSwitch& row, bool bEnable) {
    m_audioSettings.*row.pField = bEnable;
    const KroResult result =
        WithAudioEngine(row.withoutEngine, [&](auto& audio) { return (audio.*row.set.pCall)(bEnable); });
    KRO_INFO_THIS("CKroMediaEngine::" << row.set.pLogText << bEnable << row.set.pLogTail << result);
    return result;
}

// Lets the audio engine write straight into m_audioSettings, then copies the field to the caller
// whatever the result. If nothing was written, the caller gets the value remembered so far: after
// setting true with no audio engine, reading kMeasureSNR gives true and KRO_S_OK, reading
// kCapabilityBNR gives true and KRO_E_FAIL.
KroResult CKroMediaEngine::RefreshSwitch(const AudioSwitch& row, bool* pEnable) {
    if (!pEnable) {
        return KRO_E_INVALIDARG;
    }
    bool& bField = m_audioSettings.*row.pField;
    const KroResult result =
        WithAudioEngine(row.withoutEngine, [&](auto& audio) { return (audio.*row.get.pCall)(&bField); });
    *pEnable = bField;
    KRO_INFO_THIS("CKroMediaEngine::" << row.get.pLogText << bField << row.get.pLogTail << result);
    return result;
}

// The value is stored before the audio engine is looked up, so a switch set early is kept and the
// call still succeeds. With an audio engine, its result is returned and not logged here.
KroResult CKroMediaEngine::SetPlaybackSwitch(const PlaybackSwitch& row, bool bEnable) {
    KRO_INFO_THIS("CKroMediaEngine::Set" << row.pLogName << " enable:" << bEnable);
    m_audioSettings.*row.pField = bEnable;
    // The locked pointer keeps the audio engine alive for the length of the call, even if its
    // owner lets go of it meanwhile.
    if (const auto pAudioEngine = AudioEngine().lock()) {
        return (*pAudioEngine.*row.pSet)(bEnable);
    }
    KRO_INFO_THIS("CKroMediaEngine::Set" << row.pLogName << " audio engine not created yet");
    return KRO_S_OK;
}

// Puts the remembered value in *pEnable first, as the answer if the getter writes nothing; without
// an audio engine the caller gets that value together with KRO_E_FAIL. The getter is given the
// caller's pointer, so m_audioSettings stays as it was.
KroResult CKroMediaEngine::PeekPlaybackSwitch(const PlaybackSwitch& row, bool* pEnable) {
    if (!pEnable) {
        return KRO_E_INVALIDARG;
    }
    const bool bKept = m_audioSettings.*row.pField;
    *pEnable = bKept;
    const KroResult result = WithAudioEngine(KRO_E_FAIL, [&](auto& audio) { return (audio.*row.pGet)(pEnable); });
    KRO_INFO_THIS("CKroMediaEngine::Get" << row.pLogName << " enable:" << *pEnable << ", " << row.pLogField << " = "
                                         << bKept << kTightTail << result);
    return result;
}

KroResult CKroMediaEngine::SetEnableMeasureSNR(bool bEnable) {
    return SetSwitch(kMeasureSNR, bEnable);
}

KroResult CKroMediaEngine::GetEnableMeasureSNR(bool* pEnable) {
    return RefreshSwitch(kMeasureSNR, pEnable);
}

KroResult CKroMediaEngine::SetEnableRxCallBNR(bool bEnable) {
    return SetSwitch(kRxCallBNR, bEnable);
}

KroResult CKroMediaEngine::GetEnableRxCallBNR(bool* pEnable) {
    return RefreshSwitch(kRxCallBNR, pEnable);
}

KroResult CKroMediaEngine::SetPlaybackCapabilityBNR(bool bEnable) {
    return SetSwitch(kCapabilityBNR, bEnable);
}

KroResult CKroMediaEngine::GetPlaybackCapabilityBNR(bool* pEnable) {
    return RefreshSwitch(kCapabilityBNR, pEnable);
}

KroResult CKroMediaEngine::SetPlaybackCapabilityBWE(bool bEnable) {
    return SetSwitch(kCapabilityBWE, bEnable);
}

KroResult CKroMediaEngine::GetPlaybackCapabilityBWE(bool* pEnable) {
    return RefreshSwitch(kCapabilityBWE, pEnable);
}

KroResult CKroMediaEngine::SetEnableRxSpeechEnhancements(bool bEnable) {
    return SetSwitch(kRxSpeechEnhancements, bEnable);
}

KroResult CKroMediaEngine::GetEnableRxSpeechEnhancements(bool* pEnable) {
    return RefreshSwitch(kRxSpeechEnhancements, pEnable);
}

KroResult CKroMediaEngine::SetEnableStereoContentAudio(bool bEnable) {
    return SetSwitch(kStereoContentAudio, bEnable);
}

KroResult CKroMediaEngine::GetEnableStereoContentAudio(bool* pEnable) {
    return RefreshSwitch(kStereoContentAudio, pEnable);
}

KroResult CKroMediaEngine::EnableStereoTSM(bool bEnable) {
    return SetSwitch(kStereoTSM, bEnable);
}

KroResult CKroMediaEngine::IsStereoTSMEnabled(bool* pEnable) {
    return RefreshSwitch(kStereoTSM, pEnable);
}

KroResult CKroMediaEngine::EnableIntelSSTDriverSupport(bool bEnable) {
    return SetSwitch(kIntelSSTDriver, bEnable);
}

KroResult CKroMediaEngine::IsIntelSSTDriverSupport(bool* pEnable) {
    return RefreshSwitch(kIntelSSTDriver, pEnable);
}

KroResult CKroMediaEngine::SetPlaybackCNGFlag(bool bEnable) {
    return SetPlaybackSwitch(kPlaybackCNG, bEnable);
}

KroResult CKroMediaEngine::GetPlaybackCNGFlag(bool* pEnable) {
    return PeekPlaybackSwitch(kPlaybackCNG, pEnable);
}

KroResult CKroMediaEngine::SetBypassPlaybackNR(bool bEnable) {
    return SetPlaybackSwitch(kBypassPlaybackNR, bEnable);
}

KroResult CKroMediaEngine::GetBypassPlaybackNR(bool* pEnable) {
    return PeekPlaybackSwitch(kBypassPlaybackNR, pEnable);
}

// Only the read goes through a row: kWatermark has an empty setter, and SetSwitch would call
// through its null pointer.
KroResult CKroMediaEngine::IsWatermarkEnabled(bool* pEnable) {
    return RefreshSwitch(kWatermark, pEnable);
}

}  // namespace kro
