// The numbered information exchange between the host and the audio engine.
#include <array>
#include <optional>

#include "audio_send/KroLocalAudioTrackImp.h"
#include "core/KroOptionTable.h"
#include "engine/KroAudioInfoRecords.h"
#include "engine/KroMediaEngine.h"
#include "platform/audio/ZubAudioEngine.h"

namespace kro {
namespace {

using Audio = IZubAudioEngine;

// The getters. Hosts rely on how differently they report a query that the audio engine refuses.

// A refusal gives the initial value.
template <typename T, ZubInfoKind eKind, T initial = 0>
T GetStatusValue(Audio& audio) {
    T value = initial;
    // The result is dropped on purpose of the rule above, and sizeof passes the width of T: 1 for
    // uint8_t, 2 for uint16_t, 4 for uint32_t. The type and the kind named in a table row
    // therefore have to fit each other.
    audio.GetAudioStatus(&value, sizeof(value), eKind);
    return value;
}

// The engine method is a template argument, so each flag becomes a function of its own that a
// table row can name. The flag starts at 0, so a refusal that writes nothing reads like a cleared
// flag.
template <KroResult (Audio::*pGet)(uint8_t*)>
uint8_t GetFlag(Audio& audio) {
    uint8_t uFlag = 0;
    (audio.*pGet)(&uFlag);
    return uFlag;
}

bool GetMicAnalogAGC(Audio& audio) {
    bool bEnabled = false;
    // The result is not looked at, so a refusal that writes nothing is reported as false, the same
    // as AGC switched off.
    audio.GetAGCStatus(&bEnabled, ZubAGCKind_Analog, kZubDefaultAGCType);
    return bEnabled;
}

std::array<int32_t, 2> GetPair(Audio& audio) {
    // Each half is queried by itself and falls back to -1 by itself. If only the first is refused
    // and the second is 7, the host gets {-1, 7}.
    return {GetStatusValue<int32_t, ZubInfoKind_PairFirst, -1>(audio),
            GetStatusValue<int32_t, ZubInfoKind_PairSecond, -1>(audio)};
}

// A refusal succeeds and writes nothing.
template <KroResult (Audio::*pGet)(uint32_t*)>
void GetValue(Audio& audio, uint32_t& uHost) {
    // The engine writes into a local, which is copied only after ZUB_OK. Whatever a refusing call
    // leaves in uValue does not reach the host.
    if (uint32_t uValue = 0; (audio.*pGet)(&uValue) == ZUB_OK) {
        uHost = uValue;
    }
}

template <bool bWithBursts>
void GetConcealment(Audio& audio, ConcealmentStatsRecord& host) {
    // The engine's flag has the opposite sense to bWithBursts: GetConcealment<true> passes false
    // and GetConcealment<false> passes true.
    if (audio_jitter_buffer::AudioConcealmentInfo info; audio.GetConcealmentInfo(&info, !bWithBursts) == ZUB_OK) {
        ConvertConcealment(info, host);
        // The burst counts are a second step on the same info, taken after the conversion and only
        // when it was queried with bursts.
        if (bWithBursts) {
            info.GetBurstLossCount(host.burstLossCounts);
        }
    }
}

// A refusal is passed on and writes nothing.
template <typename Source, typename Host>
KroResult GetRecord(Audio& audio, ZubInfoKind eKind, Host& host, void (*pConvert)(const Source&, Host&),
                    void (*pPrepare)(Source&) = nullptr) {
    // Source is deduced from the converter, so the record type and the size passed to the engine
    // follow from pConvert. A caller names only the kind, the converter and, where needed, a
    // preparation.
    Source source{};
    // Runs on the zeroed source before the query, so the engine receives the buffer with whatever
    // the preparation has set in it.
    if (pPrepare) {
        pPrepare(source);
    }
    const KroResult result = audio.GetAudioStatus(&source, sizeof(source), eKind);
    if (result == ZUB_OK) {
        pConvert(source, host);
    }
    return result;
}

// Detail15, Detail19 and Detail20 share this record, converter and preparation and differ only in
// eKind. A change to any of the three helpers affects all of them.
template <ZubInfoKind eKind>
KroResult GetDetail(Audio& audio, AudioEngineInfo15Record& host) {
    return GetRecord(audio, eKind, host, ConvertAudioEngineInfo15, PrepareAudioEngineDetailRecord);
}

KroResult GetRecord16(Audio& audio, AudioEngineInfo16Record& host) {
    return GetRecord(audio, ZubInfoKind_ShortDetail, host, ConvertAudioEngineInfo16, PrepareAudioEngineInfo16Source);
}

KroResult GetTexts(Audio& audio, AudioEngineInfoTexts& host) {
    return GetRecord(audio, ZubInfoKind_Texts, host, ConvertAudioEngineTexts);
}

KroResult GetTriple(Audio& audio, std::array<uint32_t, 3>& host) {
    // Here the engine writes directly into host, without the local copy that GetRecord makes, and
    // its result is returned unchanged.
    return audio.GetInfoTriple(&host[0], &host[1], &host[2]);
}

// A refusal gives KRO_S_FALSE and writes nothing.
KroResult Softened(KroResult result) {
    return result == KRO_S_OK ? KRO_S_OK : KRO_S_FALSE;
}

KroResult GetRecord4(Audio& audio, AudioEngineInfo4Record& host) {
    return Softened(GetRecord(audio, ZubInfoKind_Blocks, host, ConvertAudioEngineInfo4));
}

KroResult GetRecord5(Audio& audio, AudioEngineInfo5Record& host) {
    return Softened(GetRecord(audio, ZubInfoKind_Quality, host, ConvertAudioEngineInfo5));
}

KroResult GetRecord9(Audio& audio, AudioEngineInfo9Record& host) {
    return Softened(GetRecord(audio, ZubInfoKind_Summary, host, ConvertAudioEngineInfo9, PrepareAudioEngineInfoRecord));
}

// Yields wraps functions that return a value, Fills those that write into a host record. This
// choice, with the function named, decides how a refusal looks to the host, so moving a row to
// another getter changes behaviour. StartOption answers a constant without asking the engine.
// Trigger11, ChannelSetting and Value64 have no row because they can only be set.
constexpr OptionRow<Audio> kGetters[] = {
    {KRO_OPTION(KroAudioEngineInfo_CaptureCounter),
     Yields<uint32_t>(Method<GetStatusValue<uint32_t, ZubInfoKind_CaptureFrameCount>>)},
    {KRO_OPTION(KroAudioEngineInfo_StartOption), Yields<bool>([](Audio&) { return KroAudioSettings::kStartOption; })},
    {KRO_OPTION(KroAudioEngineInfo_Value2), Yields<uint32_t>(Method<GetStatusValue<uint32_t, ZubInfoKind_Word>>)},
    {KRO_OPTION(KroAudioEngineInfo_Flag3), Yields<uint8_t>(Method<GetStatusValue<uint8_t, ZubInfoKind_Byte>>)},
    {KRO_OPTION(KroAudioEngineInfo_Record4), Fills<AudioEngineInfo4Record>(Method<GetRecord4>)},
    {KRO_OPTION(KroAudioEngineInfo_Record5), Fills<AudioEngineInfo5Record>(Method<GetRecord5>)},
    {KRO_OPTION(KroAudioEngineInfo_Flag6), Yields<uint8_t>(Method<GetFlag<&Audio::GetInfoFlag6>>)},
    {KRO_OPTION(KroAudioEngineInfo_ConcealmentWithBursts), Fills<ConcealmentStatsRecord>(Method<GetConcealment<true>>)},
    {KRO_OPTION(KroAudioEngineInfo_Concealment), Fills<ConcealmentStatsRecord>(Method<GetConcealment<false>>)},
    {KRO_OPTION(KroAudioEngineInfo_Record9), Fills<AudioEngineInfo9Record>(Method<GetRecord9>)},
    {KRO_OPTION(KroAudioEngineInfo_Flag10), Yields<uint8_t>(Method<GetFlag<&Audio::GetInfoFlag10>>)},
    {KRO_OPTION(KroAudioEngineInfo_Value12), Fills<uint32_t>(Method<GetValue<&Audio::GetInfoValue12>>)},
    {KRO_OPTION(KroAudioEngineInfo_MicAnalogAGC), Yields<bool>(Method<GetMicAnalogAGC>)},
    {KRO_OPTION(KroAudioEngineInfo_Pair14), Yields<std::array<int32_t, 2>>(Method<GetPair>)},
    {KRO_OPTION(KroAudioEngineInfo_Detail15), Fills<AudioEngineInfo15Record>(Method<GetDetail<ZubInfoKind_Detail>>)},
    {KRO_OPTION(KroAudioEngineInfo_Record16), Fills<AudioEngineInfo16Record>(Method<GetRecord16>)},
    {KRO_OPTION(KroAudioEngineInfo_StartValue1), Fills<uint32_t>(Method<GetValue<&Audio::GetStartValue1>>)},
    {KRO_OPTION(KroAudioEngineInfo_StartValue2), Fills<uint32_t>(Method<GetValue<&Audio::GetStartValue2>>)},
    {KRO_OPTION(KroAudioEngineInfo_Detail19),
     Fills<AudioEngineInfo15Record>(Method<GetDetail<ZubInfoKind_SecondDetail>>)},
    {KRO_OPTION(KroAudioEngineInfo_Detail20),
     Fills<AudioEngineInfo15Record>(Method<GetDetail<ZubInfoKind_ThirdDetail>>)},
    {KRO_OPTION(KroAudioEngineInfo_Value23), Yields<uint16_t>(Method<GetStatusValue<uint16_t, ZubInfoKind_HalfWord>>)},
    {KRO_OPTION(KroAudioEngineInfo_Texts), Fills<AudioEngineInfoTexts>(Method<GetTexts>)},
    {KRO_OPTION(KroAudioEngineInfo_Triple25), Fills<std::array<uint32_t, 3>>(Method<GetTriple>)},
};

/// What the setters act on.
struct Target {
    // Both are plain references, so a Target is valid only within the SetAudioEngineInfo call that
    // holds the locked audio engine.
    IKroMediaEngine& engine;
    Audio& audio;
    std::optional<int32_t> microphoneChannel;  ///< None until the host has asked for the microphone track.
};

// Needs the channel of the microphone track. Before that track exists the engine is not called and
// the host gets KRO_E_INVALIDPOINTER.
KroResult SetChannelSetting(Target& target, uint8_t uValue) {
    if (!target.microphoneChannel) {
        return KRO_E_INVALIDPOINTER;
    }
    target.audio.SetChannelSetting(*target.microphoneChannel, uValue, kZubDefaultChannelFlags);
    return KRO_S_OK;
}

// The rows for StartOption, Value12 and ChannelSetting return a result of their own; those for
// Flag6, Trigger11 and Value64 return nothing. StartOption goes to the media engine, the others
// act on the audio engine. Trigger11 ignores both the pointer and the size.
constexpr OptionRow<Target> kSetters[] = {
    {KRO_OPTION(KroAudioEngineInfo_StartOption),
     Exactly<bool>([](Target& t, bool b) { return t.engine.SetFixedAudioProcessingArch(b); })},
    {KRO_OPTION(KroAudioEngineInfo_Flag6), Exactly<uint8_t>([](Target& t, uint8_t u) { t.audio.SetInfoFlag6(u); })},
    {KRO_OPTION(KroAudioEngineInfo_Trigger11), Unchecked([](Target& t, void*, uint32_t) { t.audio.TriggerInfo11(); })},
    {KRO_OPTION(KroAudioEngineInfo_Value12),
     Exactly<uint32_t>([](Target& t, uint32_t u) { return t.audio.SetInfoValue12(u); })},
    {KRO_OPTION(KroAudioEngineInfo_ChannelSetting), Exactly<uint8_t>(Method<SetChannelSetting>)},
    {KRO_OPTION(KroAudioEngineInfo_Value64),
     AtLeast<uint8_t>([](Target& t, uint8_t u) { t.audio.SetInfoValue64(kZubInfoValue64Id, u); })},
};

// Shared by both directions, so getters and setters answer alike: when ApplyOption gives no
// result, the host gets KRO_E_NOTAVAILABLE. The fault callback is empty, so nothing is logged from
// here.
template <typename Table, typename Owner>
KroResult Exchange(const Table& rows, Owner& owner, KroAudioEngineInfoType eType, void* pInfo, uint32_t uSize) {
    return ApplyOption(rows, owner, static_cast<uint32_t>(eType), pInfo, uSize, [](const OptionFault&) {})
        .value_or(KRO_E_NOTAVAILABLE);
}

}  // namespace

KroResult CKroMediaEngine::GetAudioEngineInfo(void* pInfo, uint32_t uSize, KroAudioEngineInfoType eType) {
    // Reading does not set up the audio environment, whereas SetAudioEngineInfo starts with
    // BeginAudioCall.
    if (!m_audioPaths.IsOpen() || !pInfo) {
        return KRO_E_INVALIDPOINTER;
    }
    const auto pAudioEngine = AudioEngine().lock();
    if (!pAudioEngine) {
        KRO_WARNING_THIS("CKroMediaEngine::GetAudioEngineInfo, audio engine is NULL");
        return KRO_E_FAIL;
    }
    return Exchange(kGetters, *pAudioEngine, eType, pInfo, uSize);
}

KroResult CKroMediaEngine::SetAudioEngineInfo(const void* pInfo, uint32_t uSize, KroAudioEngineInfoType eType) {
    KRO_ENGINE_ENTRY("SetAudioEngineInfo", 1596);
    if (const KroResult result = BeginAudioCall(pInfo); result != KRO_S_OK) {
        return result;
    }
    const auto pAudioEngine = AudioEngine().lock();
    if (!pAudioEngine) {
        KRO_WARNING_THIS("CKroMediaEngine::SetAudioEngineInfo, audio engine is NULL");
        return KRO_E_FAIL;
    }
    // The channel is read afresh on each call from the kept track of CreateLocalAudioTrack.
    // Without that track it stays empty, which SetChannelSetting turns into an error.
    Target target{*this, *pAudioEngine,
                  m_pLocalAudioTrack ? std::optional(m_pLocalAudioTrack->GetChannelId()) : std::nullopt};
    // The cast is needed only because Exchange also serves the getters, which write through pInfo.
    // The rows of kSetters take their value by copy or ignore the pointer.
    return Exchange(kSetters, target, eType, const_cast<void*>(pInfo), uSize);
}

}  // namespace kro
