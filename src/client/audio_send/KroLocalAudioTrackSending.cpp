// The microphone track while it sends: its codec, its events, its timer and its statistics.
#include <algorithm>

#include "audio_send/KroLocalAudioTrackImp.h"
#include "core/KroOptionTable.h"
#include "platform/audio/ZubAudioEngine.h"
#include "platform/audio/ZubCodecTable.h"
#include "platform/audio/ZubInfoRecords.h"
#include "track/KroAudioCodec.h"

namespace kro {
namespace {

// CheckCaptureRate divides the elapsed time by this to get the frames it expects: a tick of 1000
// ms asks for 100.
constexpr uint32_t kCaptureFrameMs = 10;
/// How many frames a tick may find more or fewer than the clock asks for.
constexpr int32_t kCaptureTolerance = 10;
/// A device may take this long to deliver its first audio.
constexpr int64_t kCaptureGraceMs = 9000;

}  // namespace

// ChoosePayloadType answers the payload type and fills in pEngine, which is dereferenced below
// without a check of its own. The adjusted codec is stored before the channel is looked at, so a
// call without a channel fails and yet leaves its settings in SendCodec(), where OnUpLinkStat
// reads the bitrate.
KroResult CKroLocalAudioTrack::SetCodec(IKroMediaCodec* pCodec) {
    AudioEnginePtr pEngine;
    const auto payloadType = ChoosePayloadType(pCodec, pEngine);
    if (!payloadType) {
        return KRO_E_FAIL;
    }
    AudioCodecEntry codec = LookUpCodec(*pEngine, *payloadType);
    ApplyHostCodecSettings(codec);
    StoreSendCodec(codec);
    if (!HasChannel()) {
        KRO_ERROR_THIS("CKroLocalAudioTrack::SetCodec, failed to set codec because the channel not created");
        return KRO_E_FAIL;
    }
    const ZubResult result = pEngine->SetSendCodec(m_iChannelId_Record, codec, m_bCodecDelaySwitch);
    KRO_INFO_THIS("CKroLocalAudioTrack::SetCodec, payload type:" << codec.iPayloadType << ",result:" << result);
    pEngine->AfterSendCodecChanged(m_iChannelId_Record, kZubDefaultChannelFlags);
    // A refusal is only logged: the channel of a host-fed track gets its codec through the channel manager afterwards.
    return KRO_S_OK;
}

// Overwrites table values with those that the host's codec object reports. It reads the codec held
// in m_pCodec, not SetCodec's argument, and changes nothing if that object is no IKroAudioCodec. A
// getter that does not answer KRO_S_OK leaves its table value in place.
void CKroLocalAudioTrack::ApplyHostCodecSettings(AudioCodecEntry& codec) const {
    const RefPtr<IKroAudioCodec> pHostCodec = dynamic_cast<IKroAudioCodec*>(m_pCodec.Load().Get());
    // Only Opus and iLBC take the host's bitrate and frame size; other payload types keep what
    // LookUpCodec gave. The version further down applies to every payload type.
    if (pHostCodec && (codec.iPayloadType == ZubPayloadType_Opus || codec.iPayloadType == ZubPayloadType_iLBC)) {
        if (uint32_t uBitrate = 0; pHostCodec->GetCodecBandwidth(&uBitrate) == KRO_S_OK) {
            codec.iBitrate = static_cast<int32_t>(uBitrate);
        }
        if (uint32_t uFrameSize = 0; pHostCodec->GetEncodeFrameSize(&uFrameSize) == KRO_S_OK) {
            codec.iSamplesPerFrame = static_cast<int32_t>(uFrameSize);
        }
        KRO_INFO_THIS("CKroLocalAudioTrack::SetCodec, Codec Bandwidth = " << codec.iBitrate << " ,Encoder framelen= "
                                                                          << codec.iSamplesPerFrame);
    }
    if (uint8_t uVersion = 0; pHostCodec && pHostCodec->GetCodecVersion(&uVersion) == KRO_S_OK) {
        codec.uVersion = uVersion;
    }
    KRO_INFO_THIS("CKroLocalAudioTrack::SetCodec, payload type:" << codec.iPayloadType
                                                                 << ", codec version = " << codec.uVersion);
}

// Besides outside callers, CheckCaptureRate comes through here to report a bad frame count. Events
// other than these two answer KRO_E_NOTIMPL.
KroResult CKroLocalAudioTrack::SendEvent(KroTrackEvent eEvent, void* pValue, uint32_t uSize) {
    if (eEvent == KroTrackEvent_UpLinkStat) {
        return OnUpLinkStat(pValue, uSize);
    }
    if (eEvent == KroTrackEvent_AudioCaptureDataError) {
        OnCaptureDataError(pValue);
        return KRO_S_OK;
    }
    return KRO_E_NOTIMPL;
}

// Passes an evaluated bandwidth on to the engine, clamped to the configured range. The order of
// the checks shows in the answers: with adaptation disabled the result is KRO_E_NOTIMPL even for a
// null value, while with it enabled a null value succeeds and changes nothing.
KroResult CKroLocalAudioTrack::OnUpLinkStat(const void* pValue, uint32_t uSize) {
    const auto pEngine = m_pEngine.LockOrExpired("SendEvent");
    if (!pEngine) {
        return KRO_E_FAIL;
    }
    const KroAdaptiveBandwidthConfig config = AdaptiveBandwidth(*pEngine);
    if (!config.bEnable) {
        return KRO_E_NOTIMPL;
    }
    if (!pValue) {
        return KRO_S_OK;
    }
    // Has to come before ReadValue, which takes a whole KroUpLinkStat from the pointer.
    if (uSize < sizeof(KroUpLinkStat)) {
        return KRO_E_INVALIDARG;
    }
    // The floor drops to the codec's own bitrate when that is below the configured minimum. With a
    // minimum of 24000 and a codec at 16000, an allocation of 10000 is raised to 16000, and one of
    // 20000 passes unchanged, provided the maximum is not lower.
    const uint32_t uLowest = std::min(config.uMinBW, static_cast<uint32_t>(SendCodec().iBitrate));
    uint32_t uBandwidth = ReadValue<KroUpLinkStat>(pValue).dwEvaluateBandwidth;
    if (uBandwidth < uLowest) {
        KRO_WARNING_THIS("CKroLocalAudioTrack::SendEvent Allocated audio bandwidth: "
                         << uBandwidth << " is less than the minimum bandwidth defined:" << config.uMinBW);
        uBandwidth = uLowest;
    } else if (uBandwidth > config.uMaxBW) {
        KRO_WARNING_THIS("CKroLocalAudioTrack::SendEvent Allocated audio bandwidth: "
                         << uBandwidth << " is greater than the maximum bandwidth defined:" << config.uMaxBW);
        uBandwidth = config.uMaxBW;
    }
    pEngine->SetAllocatedBandwidth(uBandwidth);
    return KRO_S_OK;
}

// The value is an int32_t whatever size comes with it.
void CKroLocalAudioTrack::OnCaptureDataError(const void* pValue) {
    // The grace period holds only while a transport exists and has seen no data. After a Start at
    // 1000 ms, an error at 9999 ms is dropped and one at 10000 ms counts. Once data has arrived,
    // errors count at once.
    const TransportPtr pTransport = Transport();
    if (pTransport && !pTransport->HasDataArrived() && YqNowMs() - m_uStartTime < kCaptureGraceMs) {
        return;
    }
    KRO_WARNING_THIS(
        "CKroLocalAudioTrack::SendEvent(KroTrackEvent_AudioCaptureDataError), Audio Capture data is not stable, "
        "m_iTimePer1s is "
        << (pValue ? ReadValue<int32_t>(pValue) : 0));
    // The incremented value is kept in a local, so the entity gets the count that belongs to this
    // error even if another thread adds one in between.
    const uint32_t uCount = ++m_uCaptureErrorCount;
    if (const auto pEntity = m_pAudioStatInfo.Get()) {
        pEntity->SetCaptureErrorCount(uCount);
    }
}

// Expired dumps are ended and the bit rate is measured even when the engine is gone or
// CheckSendingAtTick says no; only the capture check and the metrics depend on both.
void CKroLocalAudioTrack::OnTimer(uint32_t uElapsedMs) {
    m_dumps.EndExpired();
    MeasureBitRate(uElapsedMs);
    if (const auto pEngine = m_pEngine.LockOrExpired("OnTimer"); pEngine && CheckSendingAtTick()) {
        CheckCaptureRate(*pEngine, uElapsedMs);
        ReportAudioMetrics(pEngine, ZubMetricsId_Send,
                           {.eEvent = ZubMetricsEvent_SendBitRate, .uSendBitRate = m_uBitRate});
    }
    KRO_DETAIL_THIS("CKroLocalAudioTrack::OnTimer(), statistics BitRate=" << m_uBitRate);
}

// Compares the frames captured since the previous tick with what the elapsed time asks for, and
// raises a capture error through SendEvent when they differ by more than the tolerance.
void CKroLocalAudioTrack::CheckCaptureRate(IZubAudioEngine& engine, uint32_t uElapsedMs) {
    const uint32_t uPrevious = m_uLastCaptureCount;
    // Starts from the previous count, so that a failed query which leaves the variable alone
    // counts as no new frames and does not lose the reference for the next tick.
    uint32_t uCount = uPrevious;
    if (const ZubResult result = engine.GetAudioStatus(&uCount, sizeof(uCount), ZubInfoKind_CaptureFrameCount);
        result != ZUB_OK) {
        KRO_ERROR_THIS("CKroLocalAudioTrack::OnTimer, GetAudioStatus fail, ret =" << result);
    }
    m_uLastCaptureCount = uCount;
    // The unsigned subtraction survives a wrap of the counter: from 4294967290 to 94 is 100
    // frames. The signed types matter for short ticks, where 50 ms expects 5 frames and the lower
    // bound becomes -5.
    auto iFrames = static_cast<int32_t>(uCount - uPrevious);
    const auto iExpected = static_cast<int32_t>(uElapsedMs / kCaptureFrameMs);
    // A previous count of 0 means there is nothing to compare with yet, so the first tick after a
    // start only records the count. Later, a tick of 1000 ms accepts 90 to 110 frames.
    if (uPrevious != 0 && (iFrames < iExpected - kCaptureTolerance || iFrames > iExpected + kCaptureTolerance)) {
        SendEvent(KroTrackEvent_AudioCaptureDataError, &iFrames, sizeof(iFrames));
    }
}

KroResult CKroLocalAudioTrack::GetStatistics(KroAudioStatistics* pStatistics) {
    if (!pStatistics) {
        return KRO_E_INVALIDARG;
    }
    const auto pEngine = m_pEngine.LockOrExpired("GetStatistics");
    if (!pEngine) {
        return KRO_E_FAIL;
    }
    ZubSendStatistics sent{.iPayloadType = ZubPayloadType_None};
    // Without a channel, or while stopped, the engine is not asked: the record keeps
    // ZubPayloadType_None and its zeros, and the call still succeeds.
    if (HasChannel() && !m_bStoped) {
        pEngine->GetSendStatistics(m_iChannelId_Record, &sent);
    }
    FillStatistics(sent, *pStatistics);
    pStatistics->uFrameLengthMs = kAudioPacketMs;
    pStatistics->uCaptureErrorCount = m_uCaptureErrorCount;
    pStatistics->eCodecType = StatisticsCodecType(sent.iPayloadType);
    return KRO_S_OK;
}

// On failure *pLevel is left untouched, unlike in the int32_t overload.
KroResult CKroLocalAudioTrack::GetVoiceLevel(uint32_t* pLevel) {
    if (!pLevel) {
        return KRO_E_INVALIDARG;
    }
    const auto pEngine = m_pEngine.LockOrExpired("GetVoiceLevel");
    if (!pEngine) {
        return KRO_E_FAIL;
    }
    pEngine->GetCaptureVoiceLevel(pLevel);
    return KRO_S_OK;
}

// Here the level is written even when the engine has expired: the caller then gets the silence
// value together with KRO_E_FAIL. The cast drops the fraction, so -37.8 becomes -37.
KroResult CKroLocalAudioTrack::GetVoiceLevel(int32_t* pLevel) {
    if (!pLevel) {
        return KRO_E_INVALIDARG;
    }
    float fLevel = kZubSilenceDb;
    const auto pEngine = m_pEngine.LockOrExpired("GetVoiceLevel");
    if (pEngine) {
        pEngine->GetVoiceLevel(&fLevel);
    }
    *pLevel = static_cast<int32_t>(fLevel);
    return pEngine ? KRO_S_OK : KRO_E_FAIL;
}

KroResult CKroLocalAudioTrack::CreateZindleEntity() {
    const KroResult result = m_pAudioStatInfo.Acquire(KroMediaType_MainAudio, m_uCallId);
    // Acquire answers KRO_S_FALSE when the entity for this call id is already held, and that
    // answer goes to the caller unchanged.
    if (result == KRO_S_FALSE) {
        KRO_INFO_CID("CKroLocalAudioTrack::CreateZindleEntity, same CallId to create. Do nothing");
        return result;
    }
    KRO_INFO_THIS("CKroLocalAudioTrack::CreateZindleEntity, zindle created with callId="
                  << m_uCallId << " type = KroMediaType_MainAudio");
    if (KroFailed(result)) {
        KRO_ERROR_THIS("CKroLocalAudioTrack::CreateZindleEntity, create ZindleEntity failed!");
    }
    return result;
}

}  // namespace kro
