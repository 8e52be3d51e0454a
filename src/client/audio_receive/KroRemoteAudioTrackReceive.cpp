// The way of a packet from the RTP channel to the playback channel, and the common time that it drives.
#include "audio_receive/KroRemoteAudioTrackImp.h"
#include "platform/audio/ZubAudioEngine.h"
#include "track/KroTrackOptionTable.h"

namespace kro {
namespace {

constexpr uint32_t kPacketsPerDetailLine = 5120;
// Two minutes. The check is made when a packet arrives, so a window can last longer, and a stream
// that has stopped logs nothing.
constexpr uint32_t kCountWindowMs = 120000;
/// A packet is reported as held up when it follows its predecessor closely in the stream but not on arrival.
constexpr int32_t kCloseInStreamMs = 40;
constexpr int32_t kLateOnArrivalMs = 200;
/// The track does not learn the round-trip time.
constexpr uint32_t kRoundTripMs = 0;

}  // namespace

KroResult CKroRemoteAudioTrack::SetRTPChannel(nasp::IRTPChannel* pChannel) {
    KRO_DETAIL_CID("CKroRemoteAudioTrack::SetRTPChannel, pRTPChannel = " << pChannel);
    SetReceiveChannel(pChannel, this);
    return KRO_S_OK;
}

// Takes one packet through its stages: translate the codec, note it, find or make the playback
// channel, insert it, count it, and let it drive the common time if the track is the sync source.
// It fails without an engine or a channel and gives KRO_S_FALSE for a dropped packet; otherwise
// the result is that of the sync step, or KRO_S_OK where there is none.
KroResult CKroRemoteAudioTrack::OnRecvMediaData(nasp::RTPMediaData* pData, void*,
                                                const nasp::RecvAudioExtraInfo* pExtra) {
    const auto pEngine = m_pEngine.LockOrLog("OnRecvMediaData", ", audio engine is NULL", KroTraceLevel_Detail);
    if (!pEngine) {
        return KRO_E_FAIL;
    }
    // Comes before NotePacket, so dropped packets add nothing to the byte count and make no
    // playback channel.
    if (m_bDropReceived) {
        return KRO_S_FALSE;
    }
    const RecvCodec codec = MapRecvCodecType(pData->eCodecType);
    // Stands before the look at the state, so the bytes of a packet count even when the track is
    // not live. CountPacket further down sees only packets that were offered to a channel, and
    // relies on the window that is opened here.
    NotePacket(*pData, codec.uPayloadType);
    const int32_t iChannel = m_eState == KroTrackState_Live ? QueryPlaybackChannel(*pEngine) : kZubNoChannel;
    if (iChannel < 0) {
        return KRO_E_FAIL;
    }
    // Written before the insertion, so a packet that the engine then refuses still counts as a
    // sign of life for the channel.
    m_iLastDataTime = tick_policy::now();
    const ZubAudioPacket packet = ToEnginePacket(*pData, codec.uPayloadType);
    const ZubRecvExtraInfo extra = ToEngineExtraInfo(pExtra);
    // A full buffer is reported to the caller through the packet itself, not through the result;
    // the packet is still counted and may still drive the common time.
    if (pEngine->InsertPlayChannelPacket(iChannel, &packet, pData->audio.bPrimary, &extra) == ZUB_E_BUFFER_OVERFLOW) {
        pData->audio.bRejected = 1;
    }
    CountPacket(packet.uReceiveTimeMs);

    const auto drive = [&](IKroMediaSyncController& controller) {
        return DriveCommonTime(*pEngine, iChannel, *pData, codec.iClockRate, controller);
    };
    // DriveCommonTime divides by the clock rate in kilohertz, so a codec without a rate must not
    // get there. AsSource answers nothing when it does not run the function, and that counts as
    // success.
    return codec.iClockRate != 0 ? m_sync.AsSource(drive).value_or(KRO_S_OK) : KRO_S_OK;
}

void CKroRemoteAudioTrack::NotePacket(const nasp::RTPMediaData& data, uint8_t uPayloadType) {
    m_uByteCount += data.uLength;
    // The first packet opens the count window and also serves as the first "last" sync point, so
    // the first differences are measured from a real packet and not from time zero.
    if (!m_countWindow.startMs) {
        m_countWindow.startMs = data.audio.uReceiveTimeMs;
        m_lastSyncPoint = {data.audio.uReceiveTimeMs, data.uRTPTimestamp, 0};
    }
    // Static, so all tracks share it: the line shows whichever track happens to receive the packet
    // that completes the count.
    static CallCounter packetsOfAllTracks;
    if (packetsOfAllTracks.Every(kPacketsPerDetailLine)) {
        KRO_INFO_THIS("CKroRemoteAudioTrack::OnRecvMediaData codetype before transform is "
                      << data.eCodecType << ", codetype after transform is " << uPayloadType << ", ssrc is "
                      << data.uSSRC << ", receiveTime is " << data.audio.uReceiveTimeMs << ",QSBID is "
                      << m_uQSBId.load());
    }
}

void CKroRemoteAudioTrack::CountPacket(uint32_t uReceiveTimeMs) {
    ++m_countWindow.uPackets;
    // Unsigned subtraction survives a wrap of the millisecond clock: from 4294967000 to 704 it
    // gives 1000.
    const uint32_t uIntervalMs = uReceiveTimeMs - m_countWindow.startMs.value_or(uReceiveTimeMs);
    if (uIntervalMs > kCountWindowMs) {
        KRO_INFO_THIS("CKroRemoteAudioTrack::OnRecvMediaData, interval time(s):"
                      << uIntervalMs / 1000 << "received packets:" << m_countWindow.uPackets);
        // The packet that closes a window has been counted in it, so the next one starts at this
        // packet's time with zero packets.
        m_countWindow = {uReceiveTimeMs, 0};
    }
}

// The packet's common time, less the audio that waits ahead of it, is the time of what is being played.
KroResult CKroRemoteAudioTrack::DriveCommonTime(IZubAudioEngine& engine, int32_t iChannel,
                                                const nasp::RTPMediaData& data, int32_t iClockRate,
                                                IKroMediaSyncController& controller) {
    // The signed cast keeps the difference right across a wrap of the timestamp and lets it be
    // negative. At 48000 Hz a millisecond has 48 ticks, so 960 ticks give 20 ms.
    const auto millisecondsBetween = [&](uint32_t uFrom, uint32_t uTo) {
        return static_cast<int32_t>(uTo - uFrom) / (iClockRate / 1000);
    };
    SyncPoint now{data.audio.uReceiveTimeMs, data.uRTPTimestamp, 0};
    if (const ZubResult result = engine.GetPlayChannelPlayoutTimestamp(iChannel, &now.uPlayoutTimestamp);
        result != ZUB_OK) {
        return result;  // The channel has just been released; without a playout time the delay would be arbitrary.
    }
    // The audio still waiting ahead of this packet. With playout at 96000 and the packet at
    // 100800, at 48000 Hz, that is 4800 / 48 = 100 ms.
    const int32_t iDelayMs = millisecondsBetween(now.uPlayoutTimestamp, now.uRtpTimestamp);

    // The engine takes pointers to plain integers, so the atomics are copied out, handed over and
    // stored back. This runs only for a packet that drives the common time; until then
    // GetPlayingSSRCAndSeq has nothing to report.
    int32_t iMinSequence = m_MinRTPSeq;
    uint32_t uSSRC = m_ulSSRC;
    engine.UpdatePlayChannelRTPInfo(iChannel, kRoundTripMs, &iMinSequence, &uSSRC);
    m_ulSSRC = uSSRC;
    m_MinRTPSeq = iMinSequence;
    KRO_VERBOSE_THIS("m_ulRTT_ms:" << kRoundTripMs << " m_MinRTPSeq:" << iMinSequence << ", m_ulSSRC:" << uSSRC);

    // With a common time of 5000 and a delay of 100 ms the controller gets 4900. A packet without
    // a valid common time skips the controller, but the sync point and the trace below are still
    // brought up to date.
    const KroResult result = data.bCommonTimeValid
                                 ? controller.SetCommonTimestamp(data.uTimestamp - static_cast<uint32_t>(iDelayMs))
                                 : KRO_S_OK;

    const SyncPoint last = std::exchange(m_lastSyncPoint, now);
    const int32_t iStreamMs = millisecondsBetween(last.uRtpTimestamp, now.uRtpTimestamp);
    const auto iArrivalMs = static_cast<int32_t>(now.uReceiveTimeMs - last.uReceiveTimeMs);
    // Example: 20 ms on in the stream but 260 ms later on arrival is a warning. After a pause of
    // 300 ms in the stream itself, a gap of 300 ms on arrival is not.
    const bool bHeldUp = iStreamMs <= kCloseInStreamMs && iArrivalMs > kLateOnArrivalMs;
    KRO_TRACE(bHeldUp ? KroTraceLevel_Warning : KroTraceLevel_Detail,
              "CKroRemoteAudioTrack::OnRecvMediaData, ssr:"
                  << data.uSSRC << ", seq:" << data.audio.uSequence << ", ts:" << now.uRtpTimestamp
                  << ", TSdiff:" << iStreamMs << " ms, recdiff:" << iArrivalMs
                  << " ms, playTSdiff:" << millisecondsBetween(last.uPlayoutTimestamp, now.uPlayoutTimestamp)
                  << "ms, delay:" << iDelayMs << "ms." << ThisTag{this});
    return result;
}

int32_t CKroRemoteAudioTrack::QueryPlaybackChannel(IZubAudioEngine& engine) {
    // The usual case needs no lock: once a channel exists, a packet reads just the atomic id.
    if (const int32_t iChannel = m_iPlaybackChannelID; iChannel >= 0) {
        return iChannel;
    }
    const std::lock_guard lock(m_channelLock);
    // Stop may have come between the packet's look at the state and here; nobody would release the channel.
    if (m_eState != KroTrackState_Live) {
        return kZubNoChannel;
    }
    // The id is not read again under the lock: packets come one at a time, so no other packet can
    // have made a channel meanwhile.
    const int32_t iChannel = engine.CreatePlayChannel();
    // Must be stored before ApplyVolume, which finds the channel through this member. A failed
    // creation stores its negative id, so the next packet tries again.
    m_iPlaybackChannelID = iChannel;
    KRO_INFO_THIS("CKroRemoteAudioTrack::QueryPlaybackChannel, channel ID = " << iChannel
                                                                              << ", track label = " << Label());
    if (iChannel >= 0) {
        engine.SetPlayChannelBufferTime(iChannel, m_settings.uBufferMin, m_settings.uBufferMax);
        ApplyVolume(engine);
        engine.SetPlayChannelIdentity(iChannel, Identity().Pack());
    }
    return iChannel;
}

bool CKroRemoteAudioTrack::ApplyVolume(IZubAudioEngine& engine) {
    const int32_t iChannel = m_iPlaybackChannelID;
    if (iChannel >= 0) {
        engine.SetPlayChannelVolume(VolumeOf(IsMainChannel()), ZubVolumeType_System, iChannel);
    }
    return iChannel >= 0;
}

void CKroRemoteAudioTrack::ReleasePlaybackChannel() {
    // Taken before the lock, and so released after it: should this be the last reference, the
    // engine ends outside m_channelLock.
    const auto pEngine = m_pEngine.Lock();
    const std::lock_guard lock(m_channelLock);
    m_iLastDataTime = 0;
    // Reads and clears the id in one step, so a second release finds no channel and deletes
    // nothing. The id is cleared even when the engine is already gone.
    const int32_t iChannel = m_iPlaybackChannelID.exchange(kZubNoChannel);
    if (pEngine && iChannel >= 0) {
        ZubConcealmentMetrics metrics;
        // Must be read before the channel is deleted; the carry-over is what lets GetConcealment
        // still report them later.
        pEngine->GetPlayChannelConcealmentMetrics(iChannel, &metrics);
        m_carryOver.Add(metrics);
        pEngine->DeletePlayChannel(iChannel);
    }
    KRO_INFO_THIS("CKroRemoteAudioTrack::ReleasePlaybackChannel, channel ID = "
                  << iChannel << ", m_releasedChannelActiveSpeechTime=" << m_carryOver.ActiveSpeechMs()
                  << ", track label = " << Label()
                  << ", released channel concealed time = " << m_carryOver.ConcealedMs()
                  << ", released channel max concealed time = " << m_carryOver.MaxConcealedMs());
}

KroResult CKroRemoteAudioTrack::GetPlayingSSRCAndSeq(uint32_t* pSSRC, uint16_t* pSequence) {
    // Each atomic is read once, so the values tested are the values returned. Until a sync source
    // has driven the common time the sequence is -1 and the call fails, leaving both outputs
    // untouched.
    const uint32_t uSSRC = m_ulSSRC;
    const int32_t iMinSequence = m_MinRTPSeq;
    if (uSSRC == 0 || iMinSequence < 0) {
        return KRO_E_FAIL;
    }
    *pSSRC = uSSRC;
    *pSequence = static_cast<uint16_t>(iMinSequence);
    return KRO_S_OK;
}

KroResult CKroRemoteAudioTrack::GetPlayingSSRCAndFlag(uint32_t* pSSRC, uint8_t* pFlag) {
    // Tests just the sequence, not the source id. A missing engine or a failed query of the
    // channel does not fail the call but gives a flag of 0.
    if (m_MinRTPSeq < 0) {
        return KRO_E_FAIL;
    }
    const auto pEngine = m_pEngine.Lock();
    ZubPlayChannelInfo info;
    *pSSRC = m_ulSSRC;
    *pFlag = pEngine && pEngine->GetPlayChannelInfo(m_iPlaybackChannelID, &info) == ZUB_OK ? info.bPlaying : 0;
    return KRO_S_OK;
}

// What `ask` finds has no influence on the result: once it has run, the answer is KRO_S_OK. In the
// two other cases it does not run, so the caller's structures stay as they were.
template <typename F>
KroResult CKroRemoteAudioTrack::AskPlaybackChannel(const char* pOperation, F ask) {
    const auto pEngine = m_pEngine.LockOrLog(pOperation, ", m_pEngine expired!");
    if (!pEngine) {
        return KRO_E_FAIL;
    }
    const int32_t iChannel = m_iPlaybackChannelID;
    if (iChannel < 0) {
        return KRO_S_FALSE;
    }
    ask(*pEngine, iChannel);
    return KRO_S_OK;
}

KroResult CKroRemoteAudioTrack::GetReceiveState(nasp::AudioReceiveState* pState) {
    return AskPlaybackChannel("GetReceiveState", [&](IZubAudioEngine& engine, int32_t iChannel) {
        FillReceiveState(engine.GetPlayChannelReceiveState(iChannel), *pState);
    });
}

KroResult CKroRemoteAudioTrack::GetAudioConcealmentStat(nasp::AudioConcealmentStat* pStat,
                                                        nasp::AudioConcealedSeconds* pSeconds) {
    return AskPlaybackChannel("GetAudioConcealmentStat", [&](IZubAudioEngine& engine, int32_t iChannel) {
        FillConcealment(engine.GetPlayChannelConcealmentState(iChannel), *pStat, *pSeconds);
    });
}

KroResult CKroRemoteAudioTrack::SendEvent(KroTrackEvent eEvent, void* pValue, uint32_t uSize) {
    using Self = CKroRemoteAudioTrack;
    static constexpr OptionRow<Self> kRows[] = {
        {KRO_OPTION(KroTrackEvent_AudioPlaybackTimestamp),
         Exactly<uint32_t>([](Self& track, uint32_t uTimestamp) { track.m_sync.ReportTimestamp(uTimestamp); })},
    };
    const OptionLog log{"CKroRemoteAudioTrack::SendEvent", this, kRefuseWithGivenSize};
    // An event without a row ends here as KRO_E_NOTIMPL; unlike an unknown option, it is not
    // passed on to the base class.
    return ApplyTrackOption(kRows, *this, log, eEvent, pValue, uSize).value_or(KRO_E_NOTIMPL);
}

KroResult CKroRemoteAudioTrack::SetSyncSource(bool bSyncSource) {
    m_sync.SetSource(bSyncSource);
    return KRO_S_OK;
}

KroResult CKroRemoteAudioTrack::SetSyncController(IKroMediaSyncController* pController) {
    KRO_INFO_CID("CKroRemoteAudioTrack::SetSyncController(), pController = " << pController);
    m_sync.SetController(pController);
    return KRO_S_OK;
}

}  // namespace kro
