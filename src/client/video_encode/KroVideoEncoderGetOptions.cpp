/*
 * Answers the encoder's share of GetOption from a table in which each row joins an option to a
 * handler, a rule for the host's buffer and the encoders that have it. GetEncoderOption makes one
 * call object per request, Apply looks up the row, and Run applies it to the buffer. Some handlers
 * return a member that SetOption or a channel report has stored and so work without a channel.
 * Others ask the source channel through CallChannel, and their result depends on it.
 */
#include <algorithm>

#include "video_encode/KroVideoEncoderCall.h"

namespace kro {

class CKroVideoEncoder::GetOptionCall : public Call {
public:
    explicit GetOptionCall(CKroVideoEncoder& encoder) : Call(encoder, "GetOption") {}

    std::optional<KroResult> Apply(KroTrackOption eOption, void* pValue, uint32_t uSize);

private:
    template <auto pField>
    auto Field() const {
        // pField is a template argument, so each plain member gets a handler of its own in the
        // table without a method being written for it.
        return (m_encoder.*pField).load();
    }

    template <auto pField>
    auto Record() const {
        // The counterpart of Field for whole structs, whose holder offers Load() and hands out a
        // copy.
        return (m_encoder.*pField).Load();
    }

    // For parameters that the engine answers in a block. T decides the size that is announced, so
    // it has to be the type the engine expects for eParam.
    template <typename T>
    KroResult ReadBlock(const char* pCall, tolan::ChannelParam eParam, T& block) const {
        // GetParams needs a variable for its plain value, but for these parameters the answer is
        // in the block and this one is dropped.
        uint32_t uValue = 0;
        return CallChannel(pCall, [&](auto& channel) { return channel.GetParams(eParam, uValue, &block, sizeof(T)); });
    }

    /// The screen share writes no line about a missing channel for some options.
    bool QuietlyLacksChannel() const { return m_encoder.Is(kShareEncoder) && !m_encoder.SourceChannel(); }

    KroResult GetMetrics(void* pValue, uint32_t uSize) const {
        // Must come before CallChannel, so that the share leaves with the error code and without a
        // line.
        if (QuietlyLacksChannel()) {
            return KRO_E_INVALIDPOINTER;
        }
        // The table marks this option Unchecked, so pValue and uSize reach the getter just as the
        // host gave them. The lambda names its parameter's type, as it wants the metrics getter
        // and not the channel that the other handlers use.
        return CallChannel(
            UnlessShare("GetMetrics(IDaxVideoMetricsGetter::MetricsGetter_Common, (char*)pValue, uSize)"),
            [&](tolan::IDaxVideoMetricsGetter& getter) {
                return getter.GetMetrics(tolan::IDaxVideoMetricsGetter::MetricsGetter_Common, pValue, uSize);
            });
    }

    KroResult GetMaxCapability(KroVideoCapabilityRecord& value) const {
        // The engine fills a local, so the host's record stays as it was if the call fails.
        KroVideoCapabilityRecord capability{};
        const KroResult result =
            ReadBlock("GetParams(DAX_MAX_ENCODER_CAPABILITY, uValue, &stEncCapability, sizeof(stEncCapability))",
                      tolan::DAX_MAX_ENCODER_CAPABILITY, capability);
        // Only KRO_S_OK counts: another success code would also leave the host's record unfilled.
        if (result == KRO_S_OK) {
            CopyCapability(value, capability, kCapabilityLimits);
            // A copy, so that the other class name shows in this one line and m_operation keeps
            // its own.
            TrackOperation operation = m_operation;
            operation.pClass = m_encoder.Is(kCameraEncoder) ? "CKroLocalVIdeoTrack" : operation.pClass;
            KRO_ENCODER_LOG(Info, operation << CapabilityLimitsText{value} << ", MaxDPBSize = " << value.uMaxDPB);
        }
        return result;
    }

    KroResult GetSubscription(KroVideoMultiStreamSubscription& value) const {
        KroVideoMultiStreamSubscription subscription{};
        const KroResult result = ReadBlock("GetParams(DAX_SUBSCRIBE_MULTI_STREAM, uValue, &sMulStr, sizeof(sMulStr))",
                                           tolan::DAX_SUBSCRIBE_MULTI_STREAM, subscription);
        // Leaves before the host's value has been touched.
        if (result != KRO_S_OK) {
            return result;
        }
        // The engine's count is capped because it bounds the loop over two arrays of fixed length.
        // The host sees the capped number too.
        value.uNumbStreams = std::min(subscription.uNumbStreams, KRO_MAX_VIDEO_STREAMS);
        KRO_CALL_LOG(Info, " pVideoSubscribeMulStr->uNumStreams = " << value.uNumbStreams);
        for (uint32_t i = 0; i < value.uNumbStreams; ++i) {
            KroVideoCapabilityRecord& stream = value.streams[i];
            CopyCapability(stream, subscription.streams[i], kCapabilityReferences);
            KRO_CALL_LOG(Info, CapabilityLimitsText{stream} << ", MaxWidth = " << stream.MaxWidth
                                                            << ", MaxHeight = " << stream.MaxHeight
                                                            << ", MaxNumRef = " << stream.MaxNumRef);
        }
        return KRO_S_OK;
    }

    /// The stored flag is what the host is left with when the encoder cannot be asked.
    KroResult AskForHardware(uint8_t& uValue) const {
        // Set first, so that the byte is defined on every way out, also when CallChannel finds no
        // channel.
        uValue = m_encoder.m_bEnableHardwareAccelerator;
        uint32_t uInUse = 0;
        // Here the answer comes in the plain value and there is no block, which is why ReadBlock
        // does not fit.
        const KroResult result = CallChannel(
            "GetParams(DAX_HARDWARE_ACCELERATOR, uValue, nullptr, 0)",
            [&](auto& channel) { return channel.GetParams(tolan::DAX_HARDWARE_ACCELERATOR, uInUse, nullptr, 0); });
        if (result == KRO_S_OK) {
            // Any number but zero counts as on, so 2 from the engine is stored as 1.
            uValue = uInUse != 0;
        }
        return result;
    }

    KroResult GetDynamicPerf(uint32_t& eQualityType) const {
        if (QuietlyLacksChannel()) {
            return KRO_E_INVALIDPOINTER;
        }
        return ReadBlock("GetParams(DAX_VIDEO_DYNAMIC_PERF, uValue, (KroVideoQualityType*)pValue, uSize)",
                         tolan::DAX_VIDEO_DYNAMIC_PERF, eQualityType);
    }

    // Does the work of Field with a log line added, which is why this flag has its own method.
    bool GetAdjustContrast() const {
        const bool bOn = m_encoder.m_bEnableAdjustContrast;
        KRO_CALL_LOG(Info, ", m_bEnableAdjustContrast = " << bOn);
        return bOn;
    }
};

std::optional<KroResult> CKroVideoEncoder::GetOptionCall::Apply(KroTrackOption eOption, void* pValue, uint32_t uSize) {
    using Self = GetOptionCall;
    using Encoder = CKroVideoEncoder;
    // Two rows of the hardware option cover a camera, and only their order tells them apart: keep
    // the one that asks the encoder above the one that returns the stored flag. DynamicPerf has
    // two rows with the same handler because the share treats a null value differently in the log.
    static constexpr OptionRow<Self> kRows[] = {
        {KRO_OPTION(KroTrackOption_MetricCommon), Unchecked(Method<&Self::GetMetrics>), kEveryEncoder},
        {KRO_OPTION(KroTrackOption_VideoEncodeConfiguraion),
         Yields<KroVideoEncodeConfiguration>(Method<&Self::Record<&Encoder::m_stEncodeConfig>>), kEveryEncoder},
        {KRO_OPTION(KroTrackOption_EnableHardwareVideoCapencoder), Fills<uint8_t>(Method<&Self::AskForHardware>),
         kCameraEncoder},
        {KRO_OPTION(KroTrackOption_EnableHardwareVideoCapencoder),
         Yields<bool>(Method<&Self::Field<&Encoder::m_bEnableHardwareAccelerator>>), kEveryEncoder},
        {KRO_OPTION(KroTrackOption_LandscapeForce), Yields<bool>(Method<&Self::Field<&Encoder::m_bLandscapeForce>>),
         kEveryEncoder},
        {KRO_OPTION(KroTrackOption_EnableCVO), Yields<bool>(Method<&Self::Field<&Encoder::m_bEnableCVO>>),
         kEveryEncoder},
        {KRO_OPTION(KroTrackOption_SendingData), Yields<bool>(Method<&Self::Field<&Encoder::m_bSendingData>>),
         kEveryEncoder},
        {KRO_OPTION(KroTrackOption_DynamicPerf), Fills<uint32_t>(Method<&Self::GetDynamicPerf>), kCameraAndExternal},
        {KRO_OPTION(KroTrackOption_DynamicPerf), Fills<uint32_t>(Method<&Self::GetDynamicPerf>),
         kShareEncoder | kNullIsNotLogged},
        {KRO_OPTION(KroTrackOption_Bandwidth),
         Yields<KroTrackBandwidth>(Method<&Self::Record<&Encoder::m_stSourceBandwidth>>), kEveryEncoder},

        {KRO_OPTION(KroTrackOption_VideoEncodeMaxCapability),
         Fills<KroVideoCapabilityRecord>(Method<&Self::GetMaxCapability>), kCameraAndShare},
        {KRO_OPTION(KroTrackOption_VideoMultiStreamSubscribe),
         Fills<KroVideoMultiStreamSubscription>(Method<&Self::GetSubscription>),
         kCameraAndShare | kNullIsInvalidPointer},
        {KRO_OPTION(KroTrackOption_VideoStabilization),
         Yields<bool>(Method<&Self::Field<&Encoder::m_bVideoStabilization>>), kCameraAndShare},

        {KRO_OPTION(KroTrackOption_EnableAdjustContrast), Yields<bool>(Method<&Self::GetAdjustContrast>),
         kCameraAndExternal},
        {KRO_OPTION(KroTrackOption_CaptureStartAsync),
         Yields<bool>(Method<&Self::Field<&Encoder::m_bAsyncStartCamera>>), kCameraAndExternal},
        {KRO_OPTION(KroTrackOption_VideoResizeMethod),
         Yields<uint32_t>(Method<&Self::Field<&Encoder::m_eVideoResizeMethod>>), kCameraAndExternal},
        {KRO_OPTION(KroTrackOption_EnableAdapFpsAdj), Yields<bool>(Method<&Self::Field<&Encoder::m_bEnableAdapFpsAdj>>),
         kCameraEncoder},
    };
    // An option without a row gives a null row here, and Run has to accept it.
    return Run(Select<Self>(kRows, eOption), pValue, uSize);
}

std::optional<KroResult> CKroVideoEncoder::GetEncoderOption(KroTrackOption eOption, void* pValue, uint32_t uSize) {
    return GetOptionCall(*this).Apply(eOption, pValue, uSize);
}

}  // namespace kro
