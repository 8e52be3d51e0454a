// The options of a remote audio track.
#include "audio_receive/KroRemoteAudioTrackImp.h"
#include "platform/audio/ZubAudioEngine.h"
#include "platform/audio/ZubChannelManager.h"
#include "track/KroTrackOptionTable.h"

/// A line that begins with "CKroRemoteAudioTrack::SetOption(name of the option)", or the same with GetOption.
#define OPTION_TRACE(level, message) \
    KRO_TRACE(level, m_pOperation << "(" << m_pName << ")" << message << ThisTag{&m_track})
// Both macros print m_pOperation and m_pName, so they work only inside OptionCall, and only once
// Apply has set the two.
#define OPTION_INFO(message) OPTION_TRACE(KroTraceLevel_Info, message)
#define OPTION_ERROR(message) OPTION_TRACE(KroTraceLevel_Error, message)

namespace kro {

/// One SetOption or GetOption, with the audio engine held for its length.
class CKroRemoteAudioTrack::OptionCall {
public:
    OptionCall(CKroRemoteAudioTrack& track, AudioEnginePtr pEngine) : m_track(track), m_pEngine(std::move(pEngine)) {}

    /// Nothing for an id that belongs to the level below.
    std::optional<KroResult> Set(KroTrackOption eOption, void* pValue, uint32_t uSize);
    std::optional<KroResult> Get(KroTrackOption eOption, void* pValue, uint32_t uSize);

private:
    using Call = OptionCall;
    using Manager = AudioChannelManagerInterface;

    // Template arguments of SetVolume and GetVolume, compared there with IsMainChannel(): kMain is
    // for a track whose m_uQSBId is 0, kInterpretation for one with another value.
    static constexpr bool kMain = true;
    static constexpr bool kInterpretation = false;
    /// The last argument of the noise removal's version calls.
    static constexpr bool kPlaybackSide = false;

    // Looks the row up before ApplyTrackOption does, just to have the option's name ready for the
    // trace lines of the handler. An id without a row leaves m_pName null.
    std::optional<KroResult> Apply(OptionTable<Call> rows, const char* pOperation, KroTrackOption eOption, void* pValue,
                                   uint32_t uSize) {
        const auto* pRow = FindOption(rows, eOption);
        m_pOperation = pOperation;
        m_pName = pRow ? pRow->pName : nullptr;
        return ApplyTrackOption(rows, *this, {pOperation, &m_track, kRefuseWithValue}, eOption, pValue, uSize);
    }

    // Asks the engine for its channel manager anew on each call and keeps none. The result of
    // `call` goes back unchanged, so a handler that wants a failure logged or converted does that
    // itself, as SetNoiseSuppression does with Checked.
    template <typename F>
    KroResult WithManager(F call) {
        const auto pManager = Manager::GetChannelManagerInterfaceV11(m_pEngine);
        if (!pManager) {
            OPTION_ERROR(", Invalid pointer, m_pAudioChannelManager = NULL");
            return KRO_E_INVALIDPOINTER;
        }
        return call(*pManager);
    }

    /// Runs read(Answer*), and changes the host's value only when that succeeds.
    template <typename Answer, typename T, typename F>
    static KroResult ReadInto(T& value, F read) {
        // The separate variable lets the engine's type differ from the host's: a bool of true
        // reaches a uint8_t as 1. It starts as zero or false, so a reader may log it even after a
        // call that wrote nothing.
        Answer answer{};
        if (read(&answer) != ZUB_OK) {
            return KRO_E_FAIL;
        }
        value = answer;
        return KRO_S_OK;
    }

    // Logs a failure under the name of the engine's setter, because the option's name alone does
    // not tell which call refused. The host gets the outcome through OkOrFail; the engine's own
    // code shows up only in the log.
    KroResult Checked(const char* pSetter, ZubResult result) {
        if (result != ZUB_OK) {
            OPTION_ERROR(" failed, " << pSetter << "(), err is " << result);
        }
        return OkOrFail(result);
    }

    // The option has the opposite sense of the stored flag: 0 sets m_bDropReceived.
    // OnRecvMediaData then returns before it touches m_iLastDataTime, so a track that drops its
    // packets counts as silent, and its playback channel can be released for that.
    void SetReceiving(uint8_t enable) {
        m_track.m_bDropReceived = enable == 0;
        OPTION_INFO(", enable = " << enable);
    }

    bool IsReceiving() {
        const bool enable = !m_track.m_bDropReceived;
        OPTION_INFO(", enable = " << enable);
        return enable;
    }

    void SetWithoutDevice(uint8_t uFlag) {
        m_track.m_track_audio_no_device = uFlag;
        OPTION_INFO(", m_track_audio_no_device = " << uFlag);
    }

    // The row of this option is Unchecked, so pointer and length must be tested here before either
    // call reads them. The id goes to the track's media options and to the audio engine's options;
    // the host is told the result of the first.
    KroResult SetCid(void* pText, uint32_t uLength) {
        if (!IsValidCid(pText, uLength)) {
            return KRO_E_INVALIDARG;
        }
        const KroResult result = m_track.SetMediaOption(KroTrackOption_Cid, pText, uLength);
        SetAudioEngineOption(ZubProcessOption_ReceiveCallId, pText, uLength);
        return result;
    }

    // Interpretation and volume.

    void SetGroup(uint32_t uGroup) {
        // The group decides which of the two stored volumes counts, so the change and the new
        // volume belong under one lock. Going from 0 to 7 moves a playing channel from uMainVolume
        // to uSIVolume at once. QueryPlaybackChannel takes the same lock, so a channel made
        // meanwhile gets its volume either wholly before this change or wholly after it.
        const std::lock_guard lock(m_track.m_channelLock);
        m_track.m_uQSBId = uGroup;
        m_track.ApplyVolume(*m_pEngine);
        OPTION_INFO(", CSI = " << uGroup);
    }

    // Stores the volume in every case but sends it to the engine only when the track is of the
    // kind the option names. An interpretation volume set while the group is 0 is kept and takes
    // effect when SetGroup makes the group non-zero. The host sees no difference between the two
    // cases.
    template <bool bMainChannel>
    void SetVolume(uint32_t uVolume) {
        const std::lock_guard lock(m_track.m_channelLock);
        m_track.VolumeOf(bMainChannel) = uVolume;
        // ApplyVolume answers false while there is no playback channel, so nothing is logged then;
        // QueryPlaybackChannel applies the stored volume to the channel it makes later.
        if (m_track.IsMainChannel() == bMainChannel && m_track.ApplyVolume(*m_pEngine)) {
            OPTION_INFO(", volume = " << uVolume);
        }
    }

    // Stricter than SetVolume: asking for the volume of the other kind is refused with
    // KRO_E_INVALIDARG, although a value for it may be stored.
    template <bool bMainChannel>
    KroResult GetVolume(uint32_t& uVolume) {
        if (m_track.IsMainChannel() != bMainChannel) {
            return KRO_E_INVALIDARG;
        }
        const std::lock_guard lock(m_track.m_channelLock);
        // A reference on purpose: what the engine reports replaces the stored setting, and so
        // becomes what the next playback channel starts with. Without a channel the host gets the
        // stored volume.
        uint32_t& uStored = m_track.VolumeOf(bMainChannel);
        if (const int32_t iChannel = m_track.GetChannelId(); iChannel >= 0) {
            m_pEngine->GetPlayChannelVolume(&uStored, ZubVolumeType_System, iChannel);
        }
        uVolume = uStored;
        OPTION_INFO(", volume = " << uVolume);
        return KRO_S_OK;
    }

    // Has an answer only for a track with a non-zero group. Without a playback channel it still
    // succeeds and reports kZubSilenceDb, so a host cannot tell a silent channel from a missing
    // one by the result.
    KroResult GetInterpretationLevel(float& fLevelDb) {
        if (m_track.IsMainChannel()) {
            return KRO_E_INVALIDARG;
        }
        fLevelDb = kZubSilenceDb;
        if (const int32_t iChannel = m_track.GetChannelId(); iChannel >= 0) {
            m_pEngine->GetPlayChannelVoiceLevel(&fLevelDb, iChannel);
        }
        return KRO_S_OK;
    }

    // Measurements of the stream.

    KroResult GetFrameSNR(double& dSnrDb) {
        // The floor value doubles as the mark for "nothing measured". With no channel, or a
        // measurement that does not rise above the floor, the host gets kZubSilenceDb together
        // with KRO_S_FALSE; a value above it gives KRO_S_OK.
        dSnrDb = kZubSilenceDb;
        if (const int32_t iChannel = m_track.GetChannelId(); iChannel >= 0) {
            m_pEngine->GetPlayChannelFrameSNR(iChannel, &dSnrDb);
        }
        return dSnrDb > kZubSilenceDb ? KRO_S_OK : KRO_S_FALSE;
    }

    // The lambda captures the channel id even when it is negative, but runs only in the branch
    // that has a channel. On failure the host's value stays as it was, because ReadInto writes it
    // last.
    KroResult GetEnergy(uint32_t& uEnergy) {
        const int32_t iChannel = m_track.GetChannelId();
        const auto read = [&](uint32_t* pEnergy) { return m_pEngine->GetPlayChannelEnergy(iChannel, pEnergy); };
        return iChannel >= 0 ? ReadInto<uint32_t>(uEnergy, read) : KRO_E_FAIL;
    }

    void GetConcealment(KroAudioConcealmentMetrics& metrics) {
        ZubConcealmentMetrics present;
        // ReleasePlaybackChannel moves the metrics of a closing channel into m_carryOver under
        // this same lock. Holding it over both the query and the Drain keeps a channel from being
        // counted twice, as present and as carried over, or from being missed between the two.
        const std::lock_guard lock(m_track.m_channelLock);
        if (const int32_t iChannel = m_track.GetChannelId(); iChannel >= 0) {
            m_pEngine->GetPlayChannelConcealmentMetrics(iChannel, &present);
        }
        // Without a channel `present` is still as constructed, and what earlier channels left in
        // the carry-over is then the part that matters.
        m_track.m_carryOver.Drain(present, metrics);
    }

    // The engine writes straight into the host's structure and is told its size; its result is
    // returned without conversion.
    KroResult GetDAGCStatistics(KroAudioDAGCStatistics& statistics) {
        return m_pEngine->GetDAGCStatistics(ZubFlow_Playback, &statistics, sizeof(statistics));
    }

    // Settings of the whole playback.

    KroResult SetNoiseSuppression(bool enable) {
        OPTION_INFO(KRO_PAIR(enable));
        return WithManager(
            [&](Manager& manager) { return Checked("SetPlaybackNREnable", manager.SetPlaybackNREnable(enable)); });
    }

    KroResult GetNoiseSuppression(uint8_t& uEnabled) {
        return WithManager([&](Manager& manager) {
            return ReadInto<bool>(uEnabled, [&](bool* pEnabled) {
                // The log line comes before ReadInto looks at the result, so it appears for a
                // failed query too and then need not show a real setting.
                const ZubResult result = manager.GetPlaybackNREnable(pEnabled);
                OPTION_INFO(", enable=" << *pEnabled);
                return result;
            });
        });
    }

    KroResult SetHRTF(bool enable) {
        OPTION_INFO(KRO_PAIR(enable));
        return Checked("SetHRTFStatus", m_pEngine->SetHRTFStatus(enable));
    }

    KroResult GetHRTF(uint8_t& uEnabled) {
        return ReadInto<bool>(uEnabled, [&](bool* pEnabled) { return m_pEngine->GetHRTFStatus(pEnabled); });
    }

    KroResult SetStreamMode(uint32_t uMode) { return OkOrFail(m_pEngine->SetPlaybackStreamMode(uMode)); }

    KroResult GetStreamMode(uint32_t& uMode) {
        return ReadInto<uint32_t>(uMode, [&](uint32_t* pMode) { return m_pEngine->GetPlaybackStreamMode(pMode); });
    }

    KroResult SetBNRVersion(uint8_t uVersion) {
        return WithManager([&](Manager& manager) { return manager.UpdateBNRVersion(uVersion, kPlaybackSide); });
    }

    // Unlike the getters built on ReadInto, this one and GetVORN clear the host's value first, so
    // a query that writes nothing leaves 0 there and not the old value.
    KroResult GetBNRVersion(uint8_t& uVersion) {
        return WithManager([&](Manager& manager) {
            uVersion = 0;
            return manager.GetBNRVersion(&uVersion, kPlaybackSide);
        });
    }

    KroResult SetVORN(uint8_t uEnable) {
        return WithManager([&](Manager& manager) { return manager.SetVORNEnable(uEnable); });
    }

    KroResult GetVORN(uint8_t& uEnabled) {
        return WithManager([&](Manager& manager) {
            uEnabled = 0;
            return manager.GetVORNEnable(&uEnabled);
        });
    }

    // The modules are template arguments, so one option can switch several dumps together and
    // still fit a table row: the playback mix option switches ZubDumpModule_MultiTrack and
    // ZubDumpModule_PlaybackMix in one call.
    template <ZubDumpModule... eModules>
    KroResult SwitchDump(bool bEnable) {
        return SwitchDumpGroup(*m_pEngine, {eModules...}, bEnable);
    }

    void SetCodecInstance(void* pValue, uint32_t) {
        // The engine is given a temporary copy, so the host's structure is only read. The length
        // parameter goes unused because the row already states the size of the structure.
        m_pEngine->SetPlaybackCodecInst(0, KroAudioPlaybackCodecInst(*static_cast<KroAudioPlaybackCodecInst*>(pValue)));
        OPTION_INFO("");
    }

    CKroRemoteAudioTrack& m_track;
    const AudioEnginePtr m_pEngine;
    // Apply fills these two before a handler runs; they exist for the trace macros and take no
    // part in the choice of the row.
    const char* m_pOperation = nullptr;
    const char* m_pName = nullptr;
};

std::optional<KroResult> CKroRemoteAudioTrack::OptionCall::Set(KroTrackOption eOption, void* pValue, uint32_t uSize) {
    // Captures nothing, which is what lets it stand in the constexpr table below.
    // SetAudioEngineOption is not given the engine that this call holds.
    constexpr auto passToEngine = [](Call&, void* pBytes, uint32_t uLength) {
        return SetAudioEngineOption(ZubProcessOption_TrackValue, pBytes, uLength);
    };
    // One table serves every call, so a row holds no state of its own: a handler gets the
    // OptionCall as its argument. The wrapper around a handler, such as Exactly or Bytes, stands
    // between the host's untyped pointer and size and the handler's typed parameter. To add an
    // option, add a row here and, if it can be read, one in Get.
    static constexpr OptionRow<Call> kRows[] = {
        {KRO_OPTION(KroTrackOption_SendingData), Exactly<uint8_t>(Method<&Call::SetReceiving>)},
        {KRO_OPTION(KroTrackOption_EnableNS), Exactly<bool>(Method<&Call::SetNoiseSuppression>)},
        {KRO_OPTION(KroTrackOption_SI_QSBID), Exactly<uint32_t>(Method<&Call::SetGroup>)},
        {KRO_OPTION(KroTrackOption_SI_MAINAUDIOCHANNELVOLUME), Exactly<uint32_t>(Method<&Call::SetVolume<kMain>>)},
        {KRO_OPTION(KroTrackOption_SI_SIAUDIOCHANNELVOLUME),
         Exactly<uint32_t>(Method<&Call::SetVolume<kInterpretation>>)},
        {KRO_OPTION(KroTrackOption_DE_EnablePlaybackMix_Dumpfile),
         Exactly<bool>(Method<&Call::SwitchDump<ZubDumpModule_MultiTrack, ZubDumpModule_PlaybackMix>>)},
        {KRO_OPTION(KroTrackOption_DE_EnablePlaybackDAGC_Dumpfile),
         Exactly<bool>(Method<&Call::SwitchDump<ZubDumpModule_PlaybackDAGC>>)},
        {KRO_OPTION(KroTrackOption_DE_EngineTrackValue), Bytes(0, passToEngine, SizeRule::kMinimum)},
        {KRO_OPTION(KroTrackOption_Cid), Unchecked(Method<&Call::SetCid>)},
        {KRO_OPTION(KroTrackOption_SetPlaybackStreamMode), Exactly<uint32_t>(Method<&Call::SetStreamMode>)},
        {KRO_OPTION(KroTrackOption_TrackAudioWithoutDevice), Exactly<uint8_t>(Method<&Call::SetWithoutDevice>)},
        {KRO_OPTION(KroTrackOption_EnableHRTF), Exactly<bool>(Method<&Call::SetHRTF>)},
        {KRO_OPTION(KroTrackOption_UpdateBNRVersion), Exactly<uint8_t>(Method<&Call::SetBNRVersion>)},
        {KRO_OPTION(KroTrackOption_EnableVORN), Exactly<uint8_t>(Method<&Call::SetVORN>)},
        // Accepted and without effect: whatever codec arrives is decoded.
        {KRO_OPTION(KroTrackOption_EnablePellit), Exactly<bool>([](Call&, bool) {})},
        {KRO_OPTION(KroTrackOption_SetPlayBackCodecInst),
         Bytes(sizeof(KroAudioPlaybackCodecInst), Method<&Call::SetCodecInstance>)},
    };
    return Apply(kRows, "CKroRemoteAudioTrack::SetOption", eOption, pValue, uSize);
}

std::optional<KroResult> CKroRemoteAudioTrack::OptionCall::Get(KroTrackOption eOption, void* pValue, uint32_t uSize) {
    // Yields wraps a handler that returns the value, Fills one that writes through a reference and
    // can also fail. The type need not match the one in Set: EnableNS is set as a bool and read as
    // a uint8_t, SendingData the other way round. The stream mode even has separate ids for
    // setting and reading.
    static constexpr OptionRow<Call> kRows[] = {
        {KRO_OPTION(KroTrackOption_SendingData), Yields<bool>(Method<&Call::IsReceiving>)},
        {KRO_OPTION(KroTrackOption_EnableNS), Fills<uint8_t>(Method<&Call::GetNoiseSuppression>)},
        {KRO_OPTION(KroTrackOption_SI_QSBID),
         Yields<uint32_t>([](Call& call) { return call.m_track.m_uQSBId.load(); })},
        {KRO_OPTION(KroTrackOption_SI_MAINAUDIOCHANNELVOLUME), Fills<uint32_t>(Method<&Call::GetVolume<kMain>>)},
        {KRO_OPTION(KroTrackOption_SI_SIAUDIOCHANNELVOLUME),
         Fills<uint32_t>(Method<&Call::GetVolume<kInterpretation>>)},
        {KRO_OPTION(KroTrackOption_SI_SIAUDIOCHANNELLEVEL), Fills<float>(Method<&Call::GetInterpretationLevel>)},
        {KRO_OPTION(KroTrackOption_GetPlaybackStreamMode), Fills<uint32_t>(Method<&Call::GetStreamMode>)},
        {KRO_OPTION(KroTrackOption_GetFrameSNRVal), Fills<double>(Method<&Call::GetFrameSNR>)},
        {KRO_OPTION(KroTrackOption_PlaybackEnergy), Fills<uint32_t>(Method<&Call::GetEnergy>)},
        {KRO_OPTION(KroTrackOption_GetConcealmentMetrics_BetweenPreviousQueryAndNow),
         Fills<KroAudioConcealmentMetrics>(Method<&Call::GetConcealment>)},
        {KRO_OPTION(KroTrackOption_TrackAudioWithoutDevice),
         Yields<uint8_t>([](Call& call) { return call.m_track.m_track_audio_no_device.load(); })},
        {KRO_OPTION(KroTrackOption_EnableHRTF), Fills<uint8_t>(Method<&Call::GetHRTF>)},
        {KRO_OPTION(KroTrackOption_GetPlaybackDAGC_Statistics),
         Fills<KroAudioDAGCStatistics>(Method<&Call::GetDAGCStatistics>)},
        {KRO_OPTION(KroTrackOption_UpdateBNRVersion), Fills<uint8_t>(Method<&Call::GetBNRVersion>)},
        {KRO_OPTION(KroTrackOption_EnableVORN), Fills<uint8_t>(Method<&Call::GetVORN>)},
    };
    return Apply(kRows, "CKroRemoteAudioTrack::GetOption", eOption, pValue, uSize);
}

KroResult CKroRemoteAudioTrack::SetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) {
    // The local pointer keeps the engine alive until the option has been handled, also when its
    // owner lets go of it meanwhile.
    const auto pEngine = m_pEngine.LockOrNull("SetOption");
    // Three outcomes meet in one optional. Without an engine it holds KRO_E_FAIL, so the base
    // class is not asked even for options of its own. With an engine it holds the handler's
    // result, or nothing for an id without a row. Only that last case goes on to the base class,
    // whose name must be spelled out, or the virtual call would come back here.
    const auto result = pEngine ? OptionCall(*this, pEngine).Set(eOption, pValue, uSize) : KRO_E_FAIL;
    return result ? *result : CKroAudioTrack::SetOption(eOption, pValue, uSize);
}

KroResult CKroRemoteAudioTrack::GetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) {
    const auto pEngine = m_pEngine.LockOrNull("GetOption");
    // Same three outcomes as in SetOption: a missing engine fails here, and only an id that this
    // table lacks reaches the base class.
    const auto result = pEngine ? OptionCall(*this, pEngine).Get(eOption, pValue, uSize) : KRO_E_FAIL;
    return result ? *result : CKroAudioTrack::GetOption(eOption, pValue, uSize);
}

}  // namespace kro
