#pragma once

#include <functional>
#include <optional>

#include "audio_send/KroAudioDataTransport.h"
#include "kro/KroLocalAudioTrack.h"
#include "platform/audio/ZubChannelManager.h"
#include "track/KroAudioStatisticsTimer.h"
#include "track/KroAudioStatusReporter.h"
#include "track/KroAudioTaps.h"
#include "track/KroAudioTrackImp.h"

namespace kro {

struct AudioOptionCall;

/// What sets one kind of sending track apart; a constant.
struct AudioSendTraits {
    const char* pClass;
    CKroAudioStatisticsTimer::FailureTexts timerFailures;
    TapRoutes rendererRoutes;
    ProcessingTapRules processing;
};

/// What the microphone, host-fed and sharing tracks have in common: a channel of the audio engine, the transport that
/// carries its packets, the statistics timer, the send codec and the taps.
///
/// The host starts, stops and ends a track from one thread at a time. Its other calls, the statistics thread, the
/// session's feedback thread and a thread that pushes audio run beside that; what they touch is atomic or guarded, and
/// m_audioTrackLock guards m_stCodec.
/// The destructor of a concrete track gives the statistics thread back, also when the engine has gone first.
class CKroAudioSendTrack
    : public CKroObject<Offers<IKroLocalAudioTrack, IKroRTPPackObject>, CKroAudioTrack<IKroLocalAudioTrack>> {
public:
    KroResult AddObserver(IKroAudioEngineStatusObserver* pObserver) override { return RegisterObserver(pObserver); }
    KroResult RemoveObserver(IKroAudioEngineStatusObserver* pObserver) override {
        return UnregisterObserver(pObserver);
    }
    KroResult SetAudioTrackStatusSink(IKroAudioTrackStatusSink* pSink) override;
    KroResult GetExternalInputter(IKroExternalInputter**) override { return KRO_E_NOTAVAILABLE; }
    int32_t GetChannelId() override { return m_iChannelId_Record; }

    KroResult SetRTPChannel(nasp::IRTPChannel* pChannel) override;
    KroResult AddExternalRenderer(IKroExternalRenderer* pRenderer, KroAudioRawFormat* pFormat) override;
    KroResult RemoveExternalRenderer(IKroExternalRenderer* pRenderer) override;
    KroResult RemoveMediaExternalProcessing(IKroMediaExternalProcessing* pProcessing) override;

    /// For a media engine that goes while the host still holds the track.
    void ForgetStatusSink() { m_status.ForgetSink(); }

protected:
    using TransportPtr = std::shared_ptr<CAudioDataTransport>;

    CKroAudioSendTrack(const AudioSendTraits& traits, std::weak_ptr<IZubAudioEngine> pEngine);

    /// Runs once a second on the statistics thread.
    virtual void OnTimer(uint32_t uElapsedMs) = 0;
    /// KRO_S_FALSE when the entity of the identity's call is held already.
    virtual KroResult CreateZindleEntity() = 0;
    KroResult UpdateIdentityToInstances() override;

    bool HasChannel() const { return m_iChannelId_Record != kZubNoChannel; }
    TransportPtr Transport() const { return m_pRecordTransport.Load(); }

    /// The middle of Init: makes the channel and its transport and takes the statistics thread. Answers what Init does
    /// when it goes on, which it does even without a transport; nothing when it must fail at once.
    std::optional<KroResult> OpenSendPath(const char* pClass, const std::function<int32_t()>& createChannel);
    /// The first step of Uninit, so that no tick meets what goes afterwards.
    void ReleaseStatisticsThread();
    /// Lets go of the taps, the RTP channel, the transport and the statistics entity.
    void CloseSendPath();

    /// Turns the bytes sent since the last tick into the bit rate; false without a transport.
    bool MeasureBitRate(uint32_t uElapsedMs);
    /// False, with an error line, when a tick finds the track stopped.
    bool CheckSendingAtTick() const;
    /// Writes the fields that all sending tracks fill, except the codec type.
    void FillStatistics(const ZubSendStatistics& sent, KroAudioStatistics& statistics);

    /// Keeps a codec that is not null, and then gives the payload type of the kept one; Opus without any. Nothing
    /// when the engine is gone or the codec cannot be sent. Fills `pEngine` on the way.
    std::optional<int32_t> ChoosePayloadType(IKroMediaCodec* pCodec, AudioEnginePtr& pEngine);
    /// The engine's entry for the payload type; when it lists none, the present codec under that payload type.
    AudioCodecEntry LookUpCodec(IZubAudioEngine& engine, int32_t iPayloadType);
    AudioCodecEntry SendCodec();
    void StoreSendCodec(const AudioCodecEntry& codec);

    /// What the rows of an option table work with.
    AudioOptionCall BeginOption(const char* pOperation, AudioEnginePtr pEngine, void* pValue, uint32_t uSize) const;

    const AudioSendTraits& m_traits;
    CKroAudioEngineRef m_pEngine;
    CYqGuarded<std::shared_ptr<AudioChannelManagerInterface>> m_pAudioChannelManager;
    std::atomic<int32_t> m_iChannelId_Record{kZubNoChannel};
    CKroAudioStatusReporter m_status;
    CKroAudioTaps m_taps;
    CKroAudioStatisticsTimer m_statisticsTimer;
    std::atomic<bool> m_bEnablePellit{false};

private:
    CYqGuarded<TransportPtr> m_pRecordTransport;
};

/// Bytes per second that an Opus stream of a constant bit rate needs, headers included.
uint32_t FixedOpusBandwidth(int32_t iBitrate);
/// The engine's record; the defaults when it gives none.
KroAdaptiveBandwidthConfig AdaptiveBandwidth(IZubAudioEngine& engine);

}  // namespace kro
