#pragma once

#include <memory>
#include <optional>

#include "audio_receive/KroExternalPlaybackDataPlatform.h"
#include "audio_receive/KroPlaybackRecords.h"
#include "core/KroExternalRef.h"
#include "sync/KroSyncMembership.h"
#include "track/KroAudioStatisticsTimer.h"
#include "track/KroAudioStatusReporter.h"
#include "track/KroAudioTaps.h"
#include "track/KroAudioTrackImp.h"

namespace kro {

/// Feeds the packets of its RTP channel to a playback channel of the audio engine, which the first packet after Start
/// creates, and which Stop or 30 silent seconds release.
///
/// Threads: the host's control calls, one at a time; OnRecvMediaData, one call at a time, each after the last has
/// returned: inside the host's ReceiveRTPPacket, or on the RTP library's timer thread for what a new source sent before
/// it took the track, while a packet that comes meanwhile waits in its own call for its turn; OnTimer, on the
/// statistics thread; OnRequestData, on a renderer's thread; the RTP library's queries and the sync box, on any. Locks:
/// m_channelLock guards the making and releasing of the playback channel, what is applied to it, and the carry-over; a
/// packet only reads the atomic id. m_platformLock guards the platform and is held during a pull. They and the lock of
/// m_sync come after the track lock and are never held together.
class CKroRemoteAudioTrack final
    : public CKroObject<Offers<IKroRemoteAudioTrack, IKroMediaSyncObject, IKroRTPPackObject>,
                        CKroAudioTrack<IKroRemoteAudioTrack>, IKroMediaSyncObject, nasp::IMediaDataRecvAudioSink,
                        IKroExternalRefSink, IKroExternalRenderAnswerer> {
public:
    CKroRemoteAudioTrack(std::weak_ptr<IZubAudioEngine> pEngine, IKroExternalRef* pExternalRef);
    ~CKroRemoteAudioTrack() override;

    /// Does nothing on an initialised track.
    KroResult Init(uint32_t uCallId);
    /// For a track that may outlive its media engine: it lets go of that engine's status sink and counter.
    void LeaveMediaEngine();

    KroResult Uninit() override;
    KroResult InitKroConfig(uint32_t callId, KroSessionType sessionType, int32_t dir) override;
    KroResult AddObserver(IKroRemoteAudioTrackObserver* pObserver) override { return RegisterObserver(pObserver); }
    KroResult RemoveObserver(IKroRemoteAudioTrackObserver* pObserver) override { return UnregisterObserver(pObserver); }
    KroResult IsPlaybackTrack() override { return true; }
    KroResult AudioTrackReserved() override { return KRO_S_OK; }
    KroResult SetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) override;
    KroResult GetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) override;

    // Playback control.
    KroResult Start(bool bStartDevice) override;
    KroResult Stop() override;
    KroResult StartPlaybackEngine() override;
    KroResult StopPlaybackEngine() override;
    KroResult DisposeAudioUnit4IOS() override;
    KroResult MandatoryStartOrStopAudioUnit(bool bStart) override;
    KroResult SpecialInit4RemoteAudioTrack() override;
    KroResult SetAudioTrackStatusSink(IKroAudioTrackStatusSink* pSink) override;
    KroResult PausePlaybackAudio(bool bPause) override;
    KroResult SetPlayBufferTime(uint32_t nMin, uint32_t nMax) override;
    KroResult GetPlayBufferTime(uint32_t* pMin, uint32_t* pMax) override;
    KroResult SetPlayAngle(uint32_t uAngle) override;
    KroResult GetPlayAngle(uint32_t* pAngle) override { return WriteOut(pAngle, m_uPlayAngle.load()); }
    uint32_t OnExternalRefAdded(uint32_t) override { return KRO_S_OK; }
    uint32_t OnRefReleased(uint32_t uCount) override;

    // Receiving and sync.
    KroResult SetRTPChannel(nasp::IRTPChannel* pChannel) override;
    KroResult OnRecvMediaData(nasp::RTPMediaData* pData, void*, const nasp::RecvAudioExtraInfo* pExtra) override;
    KroResult GetPlayingSSRCAndSeq(uint32_t* pSSRC, uint16_t* pSequence) override;
    KroResult GetPlayingSSRCAndFlag(uint32_t* pSSRC, uint8_t* pFlag) override;
    KroResult GetReceiveState(nasp::AudioReceiveState* pState) override;
    KroResult GetAudioConcealmentStat(nasp::AudioConcealmentStat* pStat,
                                      nasp::AudioConcealedSeconds* pSeconds) override;
    KroResult SendEvent(KroTrackEvent eEvent, void* pValue, uint32_t uSize) override;
    KroResult GetSyncObjectType(uint32_t* pPriority) override { return WriteOut(pPriority, kSyncPriority); }
    KroResult SetSyncSource(bool bSyncSource) override;
    KroResult SetSyncController(IKroMediaSyncController* pController) override;

    // Statistics.
    KroResult GetStatistics(KroAudioStatistics* pStatistics) override;
    int32_t GetChannelId() override { return m_iPlaybackChannelID; }
    KroResult GetVoiceLevel(uint32_t* pLevel) override;
    KroResult GetVoiceLevel(int32_t* pLevel) override;

    // Renderers and processing.
    KroResult AddExternalRenderer(IKroExternalRenderer* pRenderer, KroAudioRawFormat* pFormat) override;
    KroResult RemoveExternalRenderer(IKroExternalRenderer* pRenderer) override;
    KroResult AddMediaExternalProcessing(IKroMediaExternalProcessing* pProcessing) override;
    KroResult RemoveMediaExternalProcessing(IKroMediaExternalProcessing* pProcessing) override;
    KroResult OnRequestData(uint32_t* pTimestamp, KroMediaFormatType* pFormatType, KroAudioRawFormat* pFormat,
                            void* pData, uint32_t* pLength) override;
    KroResult GetPlayMixTrack(IKroRemoteAudioMixTrack** ppTrack) override;

private:
    class OptionCall;

    static constexpr uint32_t kSyncPriority = 0;

    /// What each new playback channel is given.
    struct ChannelSettings {
        uint32_t uBufferMin = kKroDefaultPlayBufferTime;
        uint32_t uBufferMax = kKroDefaultPlayBufferTime;
        uint32_t uMainVolume = kZubMaxVolume;
        uint32_t uSIVolume = kZubMaxVolume;
    };

    /// The packets since a line of the log last counted them.
    struct CountWindow {
        std::optional<uint32_t> startMs;
        uint32_t uPackets = 0;
    };

    /// The packet that last drove the common time.
    struct SyncPoint {
        uint32_t uReceiveTimeMs = 0;
        uint32_t uRtpTimestamp = 0;
        uint32_t uPlayoutTimestamp = 0;
    };

    /// False for a track that carries an interpretation; such a track leaves the speaker to the others.
    bool IsMainChannel() const { return m_uQSBId == 0; }

    KroResult UpdateIdentityToInstances() override;
    KroResult CreateZindleEntity();
    /// Answers whether the track had an RTP channel.
    bool ReleaseResources();

    KroResult CheckSpeakers(IZubAudioEngine& engine, int32_t& iSpeakers);
    /// Nothing when there is no sink or the track does not drive the speaker.
    std::optional<KroResult> ReportStatus(KroAudioTrackStatus eStatus);
    KroResult RequestStatus(KroAudioTrackStatus eStatus);
    void ReturnExternalRefs(IKroExternalRefSink* pSink);

    void NotePacket(const nasp::RTPMediaData& data, uint8_t uPayloadType);
    void CountPacket(uint32_t uReceiveTimeMs);
    KroResult DriveCommonTime(IZubAudioEngine& engine, int32_t iChannel, const nasp::RTPMediaData& data,
                              int32_t iClockRate, IKroMediaSyncController& controller);
    /// The playback channel, made if need be; negative when there can be none.
    int32_t QueryPlaybackChannel(IZubAudioEngine& engine);
    void ReleasePlaybackChannel();
    /// Runs ask(IZubAudioEngine&, channel); KRO_S_FALSE without a playback channel.
    template <typename F>
    KroResult AskPlaybackChannel(const char* pOperation, F ask);
    /// These two need m_channelLock. ApplyVolume answers whether there was a channel to apply it to.
    uint32_t& VolumeOf(bool bMainChannel) { return bMainChannel ? m_settings.uMainVolume : m_settings.uSIVolume; }
    bool ApplyVolume(IZubAudioEngine& engine);

    void OnTimer(uint32_t uElapsedMs);
    void ReleaseIdleChannel();
    void TickChannel(IZubAudioEngine& engine, int32_t iChannel, uint32_t uBitRate);
    void FillEngineDetails(IZubAudioEngine& engine, int32_t iChannel, KroAudioStatistics& statistics) const;

    KroResult AttachRenderer(IZubAudioEngine& engine, IKroExternalRenderer& renderer, KroAudioRawFormat* pFormat);
    /// `pEngine` is null once the engine is gone.
    KroResult DetachRenderer(IZubAudioEngine* pEngine, IKroExternalRenderer& renderer);
    KroResult AttachPullingRenderer(IZubAudioEngine& engine, IKroExternalRenderer& renderer,
                                    KroAudioRawFormat* pFormat);
    /// Takes the platform from the engine, if that lives, and deletes it. Nothing when there is none.
    std::optional<KroResult> RemovePlatform();

    CKroAudioEngineRef m_pEngine;
    CKroAudioTaps m_taps{*this, m_pEngine};
    CKroSyncMembership m_sync;
    CKroAudioStatusReporter m_status;
    std::atomic<IKroExternalRef*> m_pExternalRef;
    std::atomic<uint32_t> m_uExternalRefsTaken{0};

    std::atomic<bool> m_bDropReceived{false};
    std::atomic<uint8_t> m_track_audio_no_device{0};
    std::atomic<uint32_t> m_uPlayAngle{0};

    CYqMutexThreadRecursive m_channelLock;
    std::atomic<int32_t> m_iPlaybackChannelID{kZubNoChannel};
    ChannelSettings m_settings;
    CKroConcealmentCarryOver m_carryOver;
    /// When a packet last went to the engine, in microseconds; 0 for never.
    std::atomic<int64_t> m_iLastDataTime{0};

    // OnRecvMediaData's own.
    CountWindow m_countWindow;
    SyncPoint m_lastSyncPoint;
    /// What the engine plays; known only to a sync source.
    std::atomic<uint32_t> m_ulSSRC{0};
    std::atomic<int32_t> m_MinRTPSeq{-1};

    CYqMutexThreadRecursive m_platformLock;
    std::unique_ptr<CKroExternalPlaybackDataPlatform> m_pPlatform;

    CKroAudioStatisticsTimer m_timer;
};

}  // namespace kro
