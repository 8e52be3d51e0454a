// What a remote audio track measures each second, and what it tells the host.
#include <algorithm>

#include "audio_receive/KroRemoteAudioMixerTrack.h"
#include "audio_receive/KroRemoteAudioTrackImp.h"
#include "platform/audio/ZubAudioEngine.h"
#include "track/KroAudioCodec.h"

namespace kro {
namespace {

constexpr int64_t kIdleSeconds = 30;
constexpr int64_t kMicrosecondsPerSecond = 1000000;

bool PlaysNothingYet(ZubResult result) {
    return result == ZUB_E_CHANNEL_NOT_READY || result == ZUB_E_CHANNEL_NO_DATA || result == ZUB_E_CHANNEL_NOT_FOUND;
}

void FillChannelInfo(const ZubPlayChannelInfo& info, KroAudioStatistics& statistics) {
    statistics.bySendValue0 = info.bVoice;
    statistics.uSendValue1 = info.uPacketsReceived;
    statistics.uSendValue3 = info.uClockRate;
    if (const KroCodecType eCodecType = StatisticsCodecType(info.iPayloadType); eCodecType != KroCodecType_Unknown) {
        statistics.eCodecType = eCodecType;
    }
}

void FillQuality(const ZubReceiveState& receive, const ZubConcealmentState& concealment,
                 KroAudioStatistics& statistics) {
    statistics.byReceiveState[0] = receive.uListeningQuality;
    statistics.byReceiveState[1] = receive.uConversationalQuality;
    statistics.uConcealmentValue = concealment.uConcealedSeconds;
    statistics.uConcealmentCount = concealment.uSeverelyConcealedSeconds;
}

void FillJitter(const ZubJitterStatistics& jitter, KroAudioStatistics& statistics) {
    statistics.uSendCounter5 = jitter.uBufferedMs;
    statistics.uFrameLengthMs = jitter.uFrameLengthMs;
    std::ranges::copy(jitter.uCounters, statistics.uJitterValues);
    std::ranges::copy(jitter.uDetails, statistics.uJitterDetails);
}

void ClearSendMeasures(KroAudioStatistics& statistics) {
    statistics.fMetricBMax = statistics.fMetricBMin = statistics.fMetricBAvg = 0;
    statistics.fMetricAMax = statistics.fMetricAMin = statistics.fMetricAAvg = 0;
    statistics.fVoiceLevelMax = statistics.fVoiceLevelMin = statistics.fVoiceLevelAvg = 0;
}

}  // namespace

void CKroRemoteAudioTrack::OnTimer(uint32_t uElapsedMs) {
    ReleaseIdleChannel();
    const auto pEngine = m_pEngine.Lock();
    if (!pEngine) {
        return;
    }
    const uint32_t uBitRate = BitsPerSecond(m_uByteCount.exchange(0), uElapsedMs);
    m_uBitRate = uBitRate;
    if (const int32_t iChannel = m_iPlaybackChannelID; iChannel >= 0) {
        TickChannel(*pEngine, iChannel, uBitRate);
    }
    ReportAudioMetrics(pEngine, ZubMetricsId_Receive,
                       {.eEvent = ZubMetricsEvent_ReceiveBitRate, .uReceiveBitRate = uBitRate});
    KRO_DETAIL_THIS("CKroRemoteAudioTrack::OnTimer(), statistics BitRate=" << uBitRate);
}

void CKroRemoteAudioTrack::ReleaseIdleChannel() {
    const int64_t iLastDataTime = m_iLastDataTime;
    const int64_t iSilentSeconds = (tick_policy::now() - iLastDataTime) / kMicrosecondsPerSecond;
    if (iLastDataTime != 0 && iSilentSeconds >= kIdleSeconds) {
        KRO_WARNING_THIS("CKroRemoteAudioTrack::OnTimer No data more than "
                         << iSilentSeconds << "seconds, try to release the playback channel id = " << GetChannelId());
        ReleasePlaybackChannel();
    }
}

void CKroRemoteAudioTrack::TickChannel(IZubAudioEngine& engine, int32_t iChannel, uint32_t uBitRate) {
    engine.TickPlayChannel(iChannel);
    const auto pEntity = m_pAudioStatInfo.Get();
    if (!pEntity) {
        return;
    }
    if (const auto pController = m_sync.Controller()) {
        KroMediaSyncStatistics syncStatistics{};
        pController->GetStatistics(&syncStatistics);
        pEntity->ReportSyncStatistics(iChannel, syncStatistics);
    }
    pEntity->ReportBitrate(iChannel, uBitRate);
}

KroResult CKroRemoteAudioTrack::GetStatistics(KroAudioStatistics* pStatistics) {
    if (!pStatistics) {
        return KRO_E_INVALIDARG;
    }
    const int32_t iChannel = m_iPlaybackChannelID;
    if (iChannel < 0) {
        return KRO_S_FALSE;
    }
    const auto pEngine = m_pEngine.LockOrNull("GetStatistics");
    if (!pEngine) {
        return KRO_E_FAIL;
    }
    ZubPlayChannelInfo info;
    if (PlaysNothingYet(pEngine->GetPlayChannelInfo(iChannel, &info))) {
        return KRO_S_FALSE;
    }
    FillChannelInfo(info, *pStatistics);
    const ZubReceiveState receiveState = pEngine->GetPlayChannelReceiveState(iChannel);
    FillQuality(receiveState, pEngine->GetPlayChannelConcealmentState(iChannel), *pStatistics);
    pStatistics->uBitRate = m_uBitRate;
    ClearSendMeasures(*pStatistics);
    FillEngineDetails(*pEngine, iChannel, *pStatistics);
    return KRO_S_OK;
}

// A query that fails leaves its fields at zero.
void CKroRemoteAudioTrack::FillEngineDetails(IZubAudioEngine& engine, int32_t iChannel,
                                             KroAudioStatistics& statistics) const {
    const auto check = [this](const char* pQuery, ZubResult result) {
        if (result != ZUB_OK) {
            KRO_DETAIL_THIS("CKroRemoteAudioTrack::GetStatistics(), " << pQuery << " error");
        }
    };
    ZubJitterStatistics jitter;
    check("GetPlayChannelJitter", engine.GetPlayChannelJitter(iChannel, &jitter));
    FillJitter(jitter, statistics);

    auto& delay = statistics.uEndToEndDelay;
    std::ranges::fill(delay, 0u);
    check("GetPlayChannelE2EDelay",
          engine.GetPlayChannelE2EDelay(iChannel, &delay[2], &delay[1], &delay[0], &delay[3]));

    auto& flags = statistics.bySpeechEnhancement;
    auto& words = statistics.uSpeechEnhancement;
    std::ranges::fill(flags, uint8_t{0});
    std::ranges::fill(words, 0u);
    check("GetRxSpeechEnhancementsStats", engine.GetRxSpeechEnhancementsStats(iChannel, &flags[0], &flags[1], &words[0],
                                                                              &words[1], &words[2], &words[3]));
}

// This form has never measured anything on a remote track.
KroResult CKroRemoteAudioTrack::GetVoiceLevel(uint32_t* pLevel) {
    return pLevel && !m_pEngine.LockOrNull("GetVoiceLevel") ? KRO_E_FAIL : WriteOut(pLevel, 0);
}

KroResult CKroRemoteAudioTrack::GetVoiceLevel(int32_t* pLevel) {
    return GetMixLevelDb(m_pEngine, pLevel);
}

}  // namespace kro
