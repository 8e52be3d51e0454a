#pragma once

#include <atomic>
#include <optional>

#include "core/KroCodecTables.h"
#include "core/KroMediaEventNotifier.h"
#include "core/KroStatisticsEntity.h"
#include "platform/video/DaxEngine.h"
#include "platform/video/DaxProcessing.h"
#include "track/KroMediaTrackBase.h"
#include "video_encode/KroEncoderRecords.h"

namespace kro {

/// The three tracks that encode. They differ in which ids they take, in a few answers and in the wording of their
/// lines. The values can be combined, and leave the low byte of an option row's flags free.
enum EncoderKind : uint32_t {
    kCameraEncoder = 1 << 8,
    kExternalEncoder = 1 << 9,
    kShareEncoder = 1 << 10,
};

inline constexpr CodecDescriptor kDefaultSendCodec = MakeCodecDescriptor(KroCodecType_SVC, "H264-SVC", 98);

/// The start of a log line: prints "Class::Method" or "Class::Method(Subject)".
struct TrackOperation {
    const char* pClass;
    const char* pMethod;
    const char* pSubject = nullptr;
};

CYqTextFormator& operator<<(CYqTextFormator& line, const TrackOperation& operation);

/// The end of a log line: prints the tags, the call id if there is one, and " [this=0x...]".
struct EncoderTail {
    const char* pTrackTag;
    const char* pSourceTag;
    std::optional<CallTag> call;
    ThisTag track;
};

CYqTextFormator& operator<<(CYqTextFormator& line, const EncoderTail& tail);

/// The arguments of a source channel's SetParams.
struct ChannelSetting {
    tolan::ChannelParam eParam;
    uint32_t uValue = 0;
    void* pData = nullptr;
    uint32_t uSize = 0;
};

/// A setting that travels in the data block, which must outlive the call.
template <typename T>
ChannelSetting BlockSetting(tolan::ChannelParam eParam, T& block, uint32_t uValue = 0) {
    return {eParam, uValue, &block, sizeof(T)};
}

/// Adds a consumer to what a processing stage or a source channel puts out, or takes it off. Answers that output, for
/// the log only; null when there is no stage.
const void* AddToOutput(tolan::IVxUnknown* pStage, tolan::IDaxVideoDeliverer* pConsumer);
const void* RemoveFromOutput(tolan::IVxUnknown* pStage, tolan::IDaxVideoDeliverer* pConsumer);

/// The encoder side of a sending video track, compiled once: the video engine's source channel with its options, events
/// and feedback. CKroEncodingVideoTrack puts it into a track. No picture passes here.
///
/// The host's threads control it, the RTP library's send it events and the channel's thread brings the feedback. There
/// is no lock but the leaf locks of the guarded members: take a reference with SourceChannel() and call with none held.
class CKroVideoEncoder : public tolan::IDaxVideoSourceChannelNotifySink {
public:
    KroResult OnSourceParameterChanged(uint32_t uChannelId, uint32_t eParamType, uintptr_t uValue) override;
    KroResult OnNotifySourceBitrateInfo(uint32_t dwMinBw, uint32_t dwMaxBw, uint32_t dwMaxSubscribeBw) override;
    KroResult OnNotifyVideoEncoderBitrateInfo(uint32_t dwInstantBitrate, uint32_t dwAverageBitrate) override;
    KroResult OnNotifyIDRInfo(uint32_t dwIDRReqNum, uint32_t dwIDRSentNum, uint32_t dwIDRPendingNum) override;
    KroResult OnNotifyStreamBandwidthChanged(uint32_t uNumStreams, const tolan::EncodedStreamInfo* pStreams) override;
    KroResult OnNotifyResDownChangeInfo(uint32_t uScrMaxFS, uint32_t uActualMaxFS, int32_t eDownType) override;

protected:
    /// What the encoder side shares with the other levels of its track.
    struct TrackLinks {
        CKroMediaTrackBase& base;
        CKroObservable& observers;
        std::atomic<KroTrackState>& eState;
        CYqGuarded<RefPtr<IKroMediaCodec>>& pCodec;
        CYqGuarded<RefPtr<tolan::IDaxVideoProcessing>>& pProcessor;
    };

    /// The method names in the three lines of AcquireStatisticsEntity, each with its class.
    struct EntityLogNames {
        const char* pUnchanged;
        const char* pCreated;
        const char* pFailed;
    };

    CKroVideoEncoder(EncoderKind eKind, const TrackLinks& links);
    ~CKroVideoEncoder() = default;

    /// These two choose the tags of the screen share's lines. Any thread may ask.
    virtual KroVideoSourceType GetSourceType() const { return Kro_SourceType_Meeting_Camera; }
    virtual uint32_t SourceKindMethod() const { return kSourceKindVideo; }
    static constexpr uint32_t kSourceKindVideo = 1;
    static constexpr uint32_t kSourceKindScreenShare = 3;

    // Logging.
    TrackOperation Operation(const char* pMethod, const char* pSubject = nullptr) const;
    EncoderTail Tail() const;
    EncoderTail TailWithCall() const;
    /// Logs "operation, Invalid pointer, name = NULL" and answers KRO_E_INVALIDPOINTER.
    KroResult Missing(const TrackOperation& operation, const char* pName) const;
    /// Logs "operation, call return N" for any result but KRO_S_OK, and answers the result.
    KroResult Checked(const TrackOperation& operation, const char* pCall, KroResult result) const;
    /// Puts the track into the error state and answers the result.
    KroResult FailTrack(KroResult result);

    // The source channel. It exists from CreateSourceChannel to UnInitEngineAndSourceChannel.
    RefPtr<tolan::IDaxVideoSourceChannel> SourceChannel() const { return m_pVideoSourceChannel.Load(); }
    /// Runs call(tolan::IDaxVideoSourceChannel&), and logs a missing channel and a failure, the latter as `pCall`
    /// unless that is null.
    template <typename F>
    KroResult CallChannel(const TrackOperation& operation, const char* pCall, F call) const {
        const auto pChannel = SourceChannel();
        return pChannel ? CheckedChannel(operation, pCall, call(*pChannel)) : MissingChannel(operation);
    }
    /// SetParams in the manner of CallChannel.
    KroResult RequireParam(const TrackOperation& operation, const char* pCall, const ChannelSetting& setting) const;
    /// SetParams without a log line.
    KroResult SetChannelParam(const ChannelSetting& setting, KroResult withoutChannel = KRO_S_OK) const;
    KroResult MissingChannel(const TrackOperation& operation) const;
    /// As Checked, for a method of the channel.
    KroResult CheckedChannel(const TrackOperation& operation, const char* pCall, KroResult result) const;

    /// Makes the processing stage put out 16 by 9 in that type.
    tolan::ProcessingConfig ProcessingConfigFor(const tolan::VideoFormat& input, KroVideoRawType eOutputType) const {
        return {input, {eOutputType, 16, 9}, m_eVideoResizeMethod};
    }
    /// Sets an option of the processing stage; KRO_S_OK without one.
    KroResult SetProcessingOption(tolan::ProcessingOption eOption, const void* pValue, uint32_t uSize) const;
    template <typename T>
    KroResult SetProcessingOption(tolan::ProcessingOption eOption, T value) const {
        return SetProcessingOption(eOption, &value, sizeof(value));
    }

    // The steps of a track's Init. A failure is logged and leaves the track in the error state.
    KroResult CreateCodec(const TrackOperation& operation, const CodecDescriptor& descriptor);
    KroResult CreateSourceChannel(const TrackOperation& operation);
    KroResult CreateCameraProcessing(const TrackOperation& operation, tolan::IDaxVideoProcessingNotifySink* pSink);
    /// Tells the new channel its call, the hardware flag and the codec.
    void PrepareSourceChannel(KroCodecType eCodecType) const;
    /// Gives the channel those layers, whatever it answers, and answers the top one.
    KroVideoEncodeConfiguration ApplyLayers(uint32_t eEngineCodec, std::span<const EncoderLayer> layers) const;
    /// Returns when the channel's thread has left the track.
    void UnInitEngineAndSourceChannel(const char* pMethod);

    // The halves of Start and Stop around the capture, for the camera and the screen share. An answer of the first half
    // is that of the whole.
    std::optional<KroResult> BeginStart(const void* pCapDevice = nullptr);
    KroResult FinishStart();
    std::optional<KroResult> BeginStop();
    void StopSending();
    KroResult FinishStop();
    void ClearEncoderStatistics();

    /// The body of SetCodec.
    KroResult ChangeCodec(IKroMediaCodec* pCodec);
    KroResult SetChannelRTP(nasp::IRTPChannel* pChannel) const;
    void LogInitKroConfig(uint32_t callId, KroSessionType sessionType, int32_t dir) const;
    void InitChannelConfig(uint32_t uCallId, KroSessionType eSessionType, int32_t iDirection) const;
    KroResult SendIdentity() const;

    /// The body of CreateZindleEntity.
    KroResult AcquireStatisticsEntity(KroMediaType eKind, const EntityLogNames& names);
    /// Lets the entity fill the record: KRO_E_FAIL without one, else KRO_E_INVALIDARG for null.
    KroResult ReadEntityStatistics(KroVideoStatistics* pStatistics) const;

    /// Nothing for an id that this kind of track leaves to another level.
    std::optional<KroResult> SetEncoderOption(KroTrackOption eOption, void* pValue, uint32_t uSize);
    std::optional<KroResult> GetEncoderOption(KroTrackOption eOption, void* pValue, uint32_t uSize);
    std::optional<KroResult> SendEncoderEvent(KroTrackEvent eEvent, void* pValue, uint32_t uSize);

    /// Subscribes with those fields of the first `uCopied` streams, and writes back the result of each of the wanted
    /// streams, whose count the caller has checked.
    KroResult SubscribeStreams(const TrackOperation& operation, KroVideoMultiStreamSubscription& wanted,
                               uint32_t uCopied, uint32_t uFields) const;

    CKroStatisticsEntity m_zindleEntity;

    std::atomic<bool> m_bSendingData{true};
    std::atomic<KroVideoQualityType> m_eVideoQualityType;
    CYqGuarded<KroVideoEncodeConfiguration> m_stEncodeConfig;
    std::atomic<bool> m_bVideoStabilization{false};
    std::atomic<bool> m_bEnableHardwareAccelerator{false};
    std::atomic<bool> m_bEnalbeSimulcastAVC{true};
    std::atomic<bool> m_bLandscapeForce{false};
    std::atomic<bool> m_bEnableCVO{false};
    std::atomic<bool> m_bEnable1080P{false};

    // Options that the screen share does not take.
    std::atomic<bool> m_bEnable4KP{false};
    std::atomic<bool> m_bEnableAdapFpsAdj{false};
    std::atomic<bool> m_bEnableFaceDetect{false};
    std::atomic<bool> m_bEnableAdjustContrast{false};
    std::atomic<bool> m_bAsyncStartCamera{false};
    std::atomic<uint32_t> m_eVideoResizeMethod{tolan::ResizeMethod_Camera};
    std::atomic<uint32_t> m_bEnableImsShare{0};

    // What the encoder has reported last. Stop clears all but the bandwidth.
    CYqGuarded<KroTrackBandwidth> m_stSourceBandwidth;
    std::atomic<uint32_t> m_uiMaxEncWidth_STAT{0};
    std::atomic<uint32_t> m_uiMaxEncHeight_STAT{0};
    std::atomic<uint32_t> m_uiMaxEncFramerate_STAT{0};

private:
    class Call;
    class SetOptionCall;
    class GetOptionCall;
    class EventCall;

    bool Is(uint32_t uKinds) const { return (m_eKind & uKinds) != 0; }
    template <typename T>
    T ByKind(T camera, T external, T share) const {
        return Is(kCameraEncoder) ? camera : Is(kExternalEncoder) ? external : share;
    }

    /// Reads the channel's configuration and writes it back after edit(tolan::EncoderConfig&) has answered KRO_S_OK.
    template <typename F>
    KroResult EditEncoderConfig(const TrackOperation& operation, F edit) const {
        tolan::EncoderConfig config{};
        KroResult result = CallChannel(operation, "GetConfigParams(&config)",
                                       [&](auto& channel) { return channel.GetConfigParams(&config); });
        result = result == KRO_S_OK ? edit(config) : result;
        return result != KRO_S_OK ? result : CallChannel(operation, "SetConfigParams(&config)", [&](auto& channel) {
            return channel.SetConfigParams(&config);
        });
    }
    bool CheckVidCount(const TrackOperation& operation, const KroVideoCapabilityRecord& record) const;
    KroResult ApplyCodec(KroCodecType eCodecType) const;
    void ApplyExternalCodec(KroCodecType eCodecType) const;

    void OnEncodedSize(uint32_t uWidth, uint32_t uHeight);
    void OnEncodedFrameRate(uint32_t uFrameRate);
    KroResult OnEncodedParameters(const tolan::EncodedParameters* pReport);

    const EncoderKind m_eKind;
    const TrackLinks m_links;
    CYqGuarded<RefPtr<tolan::IDaxEngine>> m_pEngine;
    CYqGuarded<RefPtr<tolan::IDaxVideoSourceChannel>> m_pVideoSourceChannel;
};

}  // namespace kro

/// A line that ends with the track's tail, in a class that has Tail().
#define KRO_ENCODER_LOG(level, message) KRO_TRACE(KroTraceLevel_##level, message << this->Tail())
