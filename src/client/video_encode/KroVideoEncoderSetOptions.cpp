/*
 * Carries out the encoder's share of SetOption. SetEncoderOption makes one call object per
 * request; Apply looks up the option's row, lets CheckState refuse it by track state, and then has
 * Run check the value and call the handler. A handler typically logs, keeps the value in a member
 * of the encoder and passes it to the source channel or the video processor. Many members are
 * stored before that call and stay stored if it fails, so GetOption may return a value that the
 * engine has not taken. SubscribeStreams and CheckVidCount belong to the encoder itself, not to
 * the call object.
 */
#include "platform/video/DaxLibrary.h"
#include "video_encode/KroVideoEncoderCall.h"

namespace kro {
namespace {

/// A one-byte option as the engine wants it: the byte itself, with the size of the value that carries it.
ChannelSetting ByteSetting(tolan::ChannelParam eParam, uint8_t uByte) {
    // There is no block, so the size speaks of the plain value: a byte of 1 becomes the value 1
    // with size 4.
    return {eParam, uByte, nullptr, sizeof(uint32_t)};
}

bool SameConfiguration(const KroVideoEncodeConfiguration& a, const KroVideoEncodeConfiguration& b) {
    // A field that is not compared here can never cause a change by itself: SetEncodeConfiguration
    // would take the new value for the old one and stop. Extend this together with the struct.
    return a.iMaxWidth == b.iMaxWidth && a.iMaxHeight == b.iMaxHeight && a.iMaxSpacialLayer == b.iMaxSpacialLayer &&
           a.iMaxFrameRate == b.iMaxFrameRate;
}

}  // namespace

// Lives for one SetOption call, so a handler may change m_operation to alter its later log lines
// without an effect on the next call.
class CKroVideoEncoder::SetOptionCall : public Call {
public:
    explicit SetOptionCall(CKroVideoEncoder& encoder) : Call(encoder, "SetOption") {}

    std::optional<KroResult> Apply(KroTrackOption eOption, void* pValue, uint32_t uSize);

private:
    static OptionTable<SetOptionCall> Rows();

    /// The tests and lines that come before those of the value.
    KroResult CheckState(KroTrackOption eOption) {
        const bool bLive = State() == KroTrackState_Live;
        // Simulcast can't be switched once the track is live. The refusal comes before the handler
        // runs, so the flag in the line is the one that stays in force.
        if (eOption == KroTrackOption_EnableSimulcastAVC && bLive) {
            KRO_ENCODER_LOG(Info, (m_encoder.Is(kCameraEncoder) ? "CKroLocalVIdeoTrack" : m_operation.pClass)
                                      << "::SetOption(KroTrackOption_KroTrackOption_EnableSimulcastAVC) fialed! "
                                      << m_encoder.m_bEnalbeSimulcastAVC);
            return KRO_E_FAIL;
        }
        // Only the external encoder has this limit; camera and share may change the quality while
        // live.
        if (m_encoder.Is(kExternalEncoder) && eOption == KroTrackOption_VideoQuality && bLive) {
            KRO_CALL_LOG(Error, " state fail. Invalid in LIVE state");
            return KRO_E_FAIL;
        }
        // This one only logs the state and refuses nothing.
        if (m_encoder.Is(kExternalEncoder) && eOption == KroTrackOption_EnableHardwareVideoCapencoder) {
            KRO_CALL_LOG(Info, ", KroTrackState_Live =" << KroTrackState_Live << ",m_eState=" << State());
        }
        return KRO_S_OK;
    }

    // For an option that needs the channel. pCall is the text of the call for the log, while the
    // setting holds what is really sent, so the two have to be kept in step by hand.
    KroResult Require(const char* pCall, const ChannelSetting& setting) const {
        return m_encoder.RequireParam(m_operation, pCall, setting);
    }

    /// For an option that is content without a channel.
    KroResult Offer(const char* pCall, const ChannelSetting& setting) const {
        // The parameter is set first, as an argument; CheckedChannel then sees only the result and
        // the text of the call.
        return m_encoder.CheckedChannel(m_operation, pCall, m_encoder.SetChannelParam(setting));
    }

    // Lets handlers shared with other encoders write this line for the camera alone.
    void LogOnCamera(bool bOn) const {
        if (m_encoder.Is(kCameraEncoder)) {
            KRO_CALL_LOG(Info, " = " << bOn);
        }
    }

    KroResult SetQuality(const KroVideoQuality& given) {
        // Shows the old quality beside the new one, so it has to stay ahead of the store below.
        KRO_CALL_LOG(Info, ", quality_type = " << given.eQualityType
                                               << ", m_eVideoQualityType = " << m_encoder.m_eVideoQualityType);
        m_encoder.m_eVideoQualityType = given.eQualityType;
        // The engine gets the type twice, as the plain value and inside the block. The block is
        // this local, which must live until Require returns.
        KroVideoQuality quality{given.eQualityType, given.uFlag};
        return Require("SetParams(DAX_VIDEO_MEETING_QUALITY, q_type, &quality, sizeof(quality))",
                       BlockSetting(tolan::DAX_VIDEO_MEETING_QUALITY, quality, quality.eQualityType));
    }

    /// A refused configuration stays stored, so setting it again succeeds.
    KroResult SetEncodeConfiguration(const KroVideoEncodeConfiguration& wanted) {
        // Exchange stores the wish and returns what was there before. With 1280x720, 30 fps and
        // one layer stored, the same four numbers again end here without a call to the engine; a
        // change to 15 fps goes on.
        if (SameConfiguration(m_encoder.m_stEncodeConfig.Exchange(wanted), wanted)) {
            return KRO_S_OK;
        }
        if (m_encoder.Is(kExternalEncoder)) {
            KRO_CALL_LOG(Info, ", Video encode configuration changed to: maxWidth="
                                   << wanted.iMaxWidth << ",maxHeight=" << wanted.iMaxHeight << ",maxFPS="
                                   << wanted.iMaxFrameRate << ",spacialLayer=" << wanted.iMaxSpacialLayer);
        } else {
            KRO_CALL_LOG(Info, ", video encode configuration changed to: iMaxWidth="
                                   << wanted.iMaxWidth << ",iMaxHeight=" << wanted.iMaxHeight << ",iMaxFrameRate="
                                   << wanted.iMaxFrameRate << ",iMaxSpacialLayer=" << wanted.iMaxSpacialLayer);
        }
        // EditEncoderConfig supplies the engine's configuration and the lambda changes it in
        // place; the lambda's result tells whether the change is acceptable.
        return m_encoder.EditEncoderConfig(m_operation,
                                           [&](tolan::EncoderConfig& config) { return SetTopLayer(config, wanted); });
    }

    KroResult SetTopLayer(tolan::EncoderConfig& config, const KroVideoEncodeConfiguration& wanted) const {
        config.uLayerCount = static_cast<uint32_t>(wanted.iMaxSpacialLayer);
        // Zero has to be refused because the index below would wrap from 0 - 1 to the largest
        // uint32_t. A negative wish has become a very large number in the cast and is refused as
        // well.
        if (config.uLayerCount == 0 || config.uLayerCount >= tolan::kMaxEncoderLayers) {
            KRO_CALL_LOG(Error, (m_encoder.Is(kExternalEncoder) ? ", Invalid parameters, iMaxSpacialLayer over "
                                                                : ", Invalid argument, iMaxSpacialLayer over  ")
                                    << tolan::kMaxEncoderLayers);
            return KRO_E_INVALIDARG;
        }
        // The host's size and frame rate describe the highest layer only. With two layers this is
        // layers[1], and layers[0] keeps what the configuration already held.
        tolan::VideoLayerConfig& top = config.layers[config.uLayerCount - 1];
        top.uWidth = static_cast<uint32_t>(wanted.iMaxWidth);
        top.uHeight = static_cast<uint32_t>(wanted.iMaxHeight);
        top.fFrameRate = wanted.iMaxFrameRate;
        return KRO_S_OK;
    }

    KroResult SetLayerType(uint32_t uType) {
        enum : uint32_t { kSingleLayer = 0, kSeveralLayers = 1 };
        // Only a wish for several layers depends on the codec, so a single layer can be set before
        // there is one.
        if (uType == kSeveralLayers) {
            // The local keeps hold of the codec for the query, whatever happens to the member
            // meanwhile.
            const auto pCodec = m_encoder.m_links.pCodec.Load();
            if (!pCodec) {
                return m_encoder.Missing(m_operation, m_encoder.Is(kShareEncoder) ? "this->m_pCodec" : "m_pCodec");
            }
            KroCodecType eCodecType{};
            pCodec->GetCodecType(&eCodecType);
            // With AVC no parameter is sent for any encoder. The external encoder still answers
            // KRO_S_OK, so its host learns of the refusal only from the log.
            if (eCodecType == KroCodecType_AVC) {
                KRO_CALL_LOG(Error, ", Codec can't support multi layer, wCodecType = " << eCodecType);
                return m_encoder.Is(kExternalEncoder) ? KRO_S_OK : KRO_E_FAIL;
            }
        }
        // Only 0 turns this on. 1 sends false after the codec test, and any other number sends
        // false without that test.
        const bool bPeerToPeer = uType == kSingleLayer;
        KRO_CALL_LOG(Info, ", p2p_enable=" << bPeerToPeer);
        return Require("SetParams(DAX_P2P_PARAM, p2p_enable, NULL, 0)", {tolan::DAX_P2P_PARAM, bPeerToPeer});
    }

    KroResult SetCabac(uint8_t bCabacSupport) {
        KRO_CALL_LOG(Info, ", bCabacSupport=" << bCabacSupport);
        // The engine gets 0 or 1 whatever the byte: a byte of 5 is sent as 1.
        return Require("SetParams(DAX_ENTROPY_MODE, ulValue, NULL, 0)", {tolan::DAX_ENTROPY_MODE, bCabacSupport != 0});
    }

    KroResult SetMaxCapability(const KroVideoCapabilityRecord& given) {
        // Comes before the copy and the channel. CheckVidCount writes the error line itself, so
        // none is added here.
        if (!m_encoder.CheckVidCount(m_operation, given)) {
            return KRO_E_INVALIDARG;
        }
        KroVideoCapabilityRecord capability{};
        // The last argument chooses the fields to copy, and the share chooses others than camera
        // and external encoder. The log line below shows the host's record, not this copy.
        CopyCapability(capability, given, m_encoder.Is(kShareEncoder) ? kCapabilityAv1Profile : kCapabilityLimits);
        KRO_CALL_LOG(Info, CapabilityLimitsText{given}
                               << (m_encoder.Is(kExternalEncoder) ? ", MaxDPB = " : ", uMaxDPB = ") << given.uMaxDPB);
        return Require("SetParams(DAX_MAX_ENCODER_CAPABILITY, uValue, &stEncCapability, sizeof(stEncCapability))",
                       BlockSetting(tolan::DAX_MAX_ENCODER_CAPABILITY, capability));
    }

    KroResult SetDpcCapability(const KroVideoCapabilityRecord& given) {
        // The host hands over a whole capability record, but only MaxMBPS is used; the other
        // fields go to the engine with their initial values.
        KroVideoCapabilityRecord capability{.MaxMBPS = given.MaxMBPS};
        KRO_CALL_LOG(Info, ", uMaxMBPS = " << given.MaxMBPS);
        return Require("SetParams(DAX_VIDEO_DPC_ENCODER_CAPABILITY, uValue, &stEncCapability, sizeof(stEncCapability))",
                       BlockSetting(tolan::DAX_VIDEO_DPC_ENCODER_CAPABILITY, capability));
    }

    KroResult Subscribe(KroVideoMultiStreamSubscription& wanted) {
        // Tested before the count, so without a channel the host gets that error even if the count
        // is wrong too.
        if (!m_encoder.SourceChannel()) {
            return m_encoder.MissingChannel(m_operation);
        }
        // The count is used as a loop bound over streams in SubscribeStreams, so this range has to
        // hold before that call. Zero is refused: this option can't be used to end a subscription.
        if (wanted.uNumbStreams < 1 || wanted.uNumbStreams > KRO_MAX_VIDEO_STREAMS) {
            KRO_CALL_LOG(Error, " Invalid arguments, pVideoSubscribeMulStr->uNumbStreams = " << wanted.uNumbStreams);
            return KRO_E_INVALIDARG;
        }
        KRO_CALL_LOG(Info, (m_encoder.Is(kExternalEncoder) ? ",  " : ", ")
                               << "pVideoSubscribeMulStr->uNumbStreams = " << wanted.uNumbStreams);
        // All wanted streams are copied, hence the count given again as uCopied. The camera passes
        // every capability field on, the others a smaller choice.
        return m_encoder.SubscribeStreams(m_operation, wanted, wanted.uNumbStreams,
                                          m_encoder.Is(kCameraEncoder) ? kCapabilityAll : kCapabilityReferences);
    }

    KroResult SetIdrPeriod(uint32_t uIdrInterval) {
        KRO_CALL_LOG(Info, ", uIdrInterval = " << uIdrInterval);
        // The plain value is the switch and the block holds the period: an interval of 60 sends 1
        // with 60 in the block, and 0 sends 0 with 0.
        const ChannelSetting setting = BlockSetting(tolan::DAX_PERIAD_INTRA_CODING, uIdrInterval, uIdrInterval != 0);
        // The share goes around Require and brings its own fallback result, so its handling
        // differs from the others when there is no channel.
        return m_encoder.Is(kShareEncoder)
                   ? m_encoder.SetChannelParam(setting, KRO_E_INVALIDPOINTER)
                   : Require("SetParams(DAX_PERIAD_INTRA_CODING, ulValue, &uIdrInterval, sizeof(uIdrInterval))",
                             setting);
    }

    KroResult SetHardwareEncoder(bool bWanted) {
        // The library is asked only if the host wants hardware. A wish that the machine can't meet
        // becomes false and is sent on as false, not reported as an error.
        const bool bHardware = bWanted && tolan::TolanDaxCheckHardwareAcceleratorSupportH264();
        // Stored before the channel is tried, because AskForHardware falls back on this flag when
        // the encoder can't be asked.
        m_encoder.m_bEnableHardwareAccelerator = bHardware;
        KRO_CALL_LOG(Info, ", try HW ? " << bHardware);
        return Offer("SetParams(DAX_HARDWARE_ACCELERATOR, ulValue, NULL, 0)",
                     {tolan::DAX_HARDWARE_ACCELERATOR, bHardware});
    }

    KroResult SetStabilization(bool bOn) {
        m_encoder.m_bVideoStabilization = bOn;
        LogOnCamera(bOn);
        // Nothing is sent from here, the flag is just kept. KRO_S_FALSE tells the host that the
        // track was not in the Ready state when the flag was set.
        return State() == KroTrackState_Ready ? KRO_S_OK : KRO_S_FALSE;
    }

    KroResult SetSimulcast(bool bOn) {
        // Kept even when the channel test below returns an error. A live track never gets this
        // far, as CheckState has turned it away.
        m_encoder.m_bEnalbeSimulcastAVC = bOn;
        KRO_CALL_LOG(Info, " = " << bOn);
        if (!m_encoder.SourceChannel()) {
            KRO_ERROR(m_operation << ", Invalid argument, m_pVideoSourceChannel = NULL" << Tail().track);
            return KRO_E_INVALIDARG;
        }
        return KRO_S_OK;
    }

    KroResult SetLandscapeForce(bool bOn) {
        m_encoder.m_bLandscapeForce = bOn;
        KRO_CALL_LOG(Info, " = " << bOn);
        // Goes through SetProcessingOption and not through the source channel, so the result has
        // nothing to do with the channel being there.
        return m_encoder.SetProcessingOption(tolan::DAX_PROCESSING_OPTION_LANDSCAPE_FORCE, bOn);
    }

    KroResult SetCVO(bool bOn) {
        m_encoder.m_bEnableCVO = bOn;
        KRO_CALL_LOG(Info, " = " << bOn);
        // For the external encoder the option ends with the stored flag; GetOption returns it, but
        // the engine is not told.
        return m_encoder.Is(kExternalEncoder)
                   ? KRO_S_OK
                   : Offer("SetParams(DAX_ENABLE_CVO, ulValue, NULL, 0)", {tolan::DAX_ENABLE_CVO, bOn});
    }

    KroResult SetDisable90P(uint8_t uByte) {
        KRO_CALL_LOG(Info, " = " << uByte);
        // Must follow the line above, which still carries the option's name; lines made from
        // m_operation after this carry the engine's name for the parameter.
        m_operation.pSubject = "DAX_DISABLE_90P";
        // Only the share gives a text for the call; the camera passes null in its place.
        return Offer(m_encoder.Is(kShareEncoder) ? "SetParams(DAX_DISABLE_90P, bDisable90P, NULL, sizeof(bDisable90P))"
                                                 : nullptr,
                     ByteSetting(tolan::DAX_DISABLE_90P, uByte));
    }

    KroResult Set1080P(uint8_t uByte) {
        KRO_CALL_LOG(Info, " = " << uByte);
        // The flag changes only while there is a channel to take the setting, whereas Set4K stores
        // its flag in either case.
        if (m_encoder.SourceChannel()) {
            m_encoder.m_bEnable1080P = uByte != 0;
        }
        return m_encoder.SetChannelParam(ByteSetting(tolan::DAX_ENABLE_1080P, uByte));
    }

    KroResult Set4K(uint8_t uByte) {
        KRO_CALL_LOG(Info, " = " << uByte);
        // Stored without regard to the channel, so the flag can be ahead of what the engine knows.
        m_encoder.m_bEnable4KP = uByte != 0;
        return m_encoder.SetChannelParam(ByteSetting(tolan::DAX_ENABLE_4K, uByte));
    }

    KroResult SetAdaptiveFps(uint8_t uByte) {
        m_encoder.m_bEnableAdapFpsAdj = uByte != 0;
        // Having no channel is no error for this option: the flag is kept, a line is written, and
        // the host gets KRO_S_OK.
        if (!m_encoder.SourceChannel()) {
            KRO_CALL_LOG(Info, " does not succeed, no VideoSourceChannel");
            return KRO_S_OK;
        }
        return PassByte<tolan::DAX_ADAPTIVE_FPS_ADJUST>(uByte);
    }

    // The parameter is fixed at compile time, so the function can stand in the table as a handler,
    // as for DAX_DISABLE_DENOISE, and can also finish the work of SetAdaptiveFps.
    template <tolan::ChannelParam eParam>
    KroResult PassByte(uint8_t uByte) {
        KRO_CALL_LOG(Info, " = " << uByte);
        return m_encoder.SetChannelParam(ByteSetting(eParam, uByte));
    }

    KroResult SetAV1(bool bOn) {
        KRO_CALL_LOG(Info, " = " << bOn);
        return Offer("SetParams(DAX_VIDEO_ENABLE_AV1, ulValue, NULL, 0)", {tolan::DAX_VIDEO_ENABLE_AV1, bOn});
    }

    // The item is taken by value, so the block that goes to the engine is this call's own copy.
    KroResult SetStrategy(KroVideoStrategyItem item) {
        const KroResult result = m_encoder.SetChannelParam(BlockSetting(tolan::DAX_VIDEO_STRATEGY, item));
        if (m_encoder.Is(kShareEncoder)) {
            return result;
        }
        // The line reports on a call already made. It tells whether there is a channel, not
        // whether the engine accepted the item; that is in the result.
        if (m_encoder.SourceChannel()) {
            KRO_CALL_LOG(Info, ", Id=" << item.Id << ", value=" << item.value);
        } else {
            KRO_CALL_LOG(Info, " does not succeed, no VideoSourceChannel");
        }
        return result;
    }

    KroResult SetSendingData(bool bSend) {
        // The exchange stores the new flag and finds repeats in one step, so setting true twice
        // starts the sending once.
        if (m_encoder.m_bSendingData.exchange(bSend) == bSend) {
            return KRO_S_OK;
        }
        KRO_CALL_LOG(Info, ", m_bSendingData=" << bSend << ",m_eState=" << State());
        const auto change = [&](tolan::IDaxVideoSourceChannel& channel) {
            // Outside the Live state neither call is made and the answer is KRO_S_OK: only the
            // flag has changed. In Live, true starts and false stops.
            return State() != KroTrackState_Live ? KRO_S_OK : bSend ? channel.StartSend() : channel.StopSend();
        };
        // Camera and share return what the channel says, and CallChannel also deals with there
        // being no channel.
        if (!m_encoder.Is(kExternalEncoder)) {
            return CallChannel(bSend ? "StartSend()" : "StopSend()", change);
        }
        // The external encoder makes the same change, but its host gets KRO_S_OK whether the
        // channel refuses or is not there at all.
        if (const auto pChannel = m_encoder.SourceChannel()) {
            change(*pChannel);
        }
        return KRO_S_OK;
    }

    KroResult SetMaxPayloadSize(uint32_t uMaxPayloadSize) {
        KRO_CALL_LOG(Info, " uMaxPayloadSize = " << uMaxPayloadSize);
        return Require("SetParams(DAX_MAX_PAYLOAD_SIZE, uMaxPayloadSize, NULL, 0)",
                       {tolan::DAX_MAX_PAYLOAD_SIZE, uMaxPayloadSize});
    }

    KroResult SetDynamicPerf(uint32_t eQualityType) {
        // Uses the plain log macro with just the track part of the tail, unlike most handlers
        // here.
        KRO_INFO(m_operation << ", quality_type = " << eQualityType << Tail().track);
        return Require(UnlessShare("SetParams(DAX_VIDEO_DYNAMIC_PERF, q_type, NULL, 0)"),
                       {tolan::DAX_VIDEO_DYNAMIC_PERF, eQualityType});
    }

    /// The text is not read: the channel gets the call id that the track has already.
    KroResult SetCid(void* pValue, uint32_t uSize) {
        // The table row is Unchecked, so pointer and size arrive untested and this handler has to
        // test them itself.
        if (!IsValidCid(pValue, uSize)) {
            if (m_encoder.Is(kExternalEncoder)) {
                KRO_CALL_LOG(Error, ", Invalid arguments, pValue = " << pValue << ", uSize = " << uSize);
            } else if (pValue) {
                // Reached with a pointer that is not null, so the size is what gets logged; the
                // branch below covers null.
                KRO_CALL_LOG(Error, ", Invalid argument, uSize = " << uSize);
            } else {
                KRO_ERROR(m_operation << ", Invalid argument, pValue = NULL" << Tail().track);
            }
            return KRO_E_INVALIDARG;
        }
        KRO_CALL_LOG(Info, ", pValue = " << pValue << ", uSize = " << uSize);
        // Without a channel nothing is set, yet the host still gets KRO_S_OK.
        if (const auto pChannel = m_encoder.SourceChannel()) {
            pChannel->SetCallId(m_encoder.m_links.base.Identity().uCallId);
        }
        return KRO_S_OK;
    }

    void SetFaceDetect(bool bOn) {
        m_encoder.m_bEnableFaceDetect = bOn;
        KRO_CALL_LOG(Info, " = " << bOn);
        // The handler returns nothing, so a failure to set the processing option does not reach
        // the host; the stored flag keeps the wish.
        m_encoder.SetProcessingOption(tolan::DAX_PROCESSING_OPTION_FACE_DETECT, bOn);
    }

    KroResult SetAdjustContrast(bool bOn) {
        m_encoder.m_bEnableAdjustContrast = bOn;
        // The test governs the line only. The flag above and the call below don't depend on a
        // processor being there.
        if (m_encoder.m_links.pProcessor.Load()) {
            KRO_CALL_LOG(Info, ", m_bEnableAdjustContrast = " << bOn);
        }
        return m_encoder.SetProcessingOption(tolan::DAX_PROCESSING_OPTION_ADJUST_CONTRAST, bOn);
    }

    void SetAsyncStart(bool bOn) {
        // Only kept for later: neither the channel nor the processor is told.
        m_encoder.m_bAsyncStartCamera = bOn;
        LogOnCamera(bOn);
    }

    void SetResizeMethod(uint32_t eMethod) {
        KRO_CALL_LOG(Info, ", method = " << eMethod);
        // The result is dropped and the method is stored in any case, so GetOption returns the
        // last wish even if the processor did not take it.
        m_encoder.SetProcessingOption(tolan::DAX_PROCESSING_OPTION_RESIZE_METHOD, eMethod);
        m_encoder.m_eVideoResizeMethod = eMethod;
    }

    KroResult SetImmersivePosition(KroImmersiveOverlapPos position) {
        // KRO_S_FALSE is the fallback result given along, which is milder than the error code the
        // share uses in SetIdrPeriod.
        return m_encoder.SetChannelParam(BlockSetting(tolan::DAX_IMMERSIVE_OVERLAP_POS, position), KRO_S_FALSE);
    }

    KroResult SetImmersiveShare(uint32_t uOn) {
        m_encoder.m_bEnableImsShare = uOn;
        if (m_encoder.SourceChannel()) {
            KRO_CALL_LOG(Info, ", enbale = " << (uOn != 0));
        }
        // Any number but zero is sent as 1: the engine sees a switch, not the host's number.
        return m_encoder.SetChannelParam({tolan::DAX_IMMERSIVE_SHARE_ENABLE, uOn != 0}, KRO_S_FALSE);
    }
};

OptionTable<CKroVideoEncoder::SetOptionCall> CKroVideoEncoder::SetOptionCall::Rows() {
    using Self = SetOptionCall;
    // A new option needs a row here and a handler above. The type in Exactly must be the very type
    // the host passes, since its size is checked against uSize. Subscribe uses Fills because it
    // writes stream results back into the host's value, and SetCid is Unchecked because it does
    // its own tests. The last column names the encoders that have the option, and the rows are
    // grouped by it.
    static constexpr OptionRow<Self> kRows[] = {
        {KRO_OPTION(KroTrackOption_VideoQuality), Exactly<KroVideoQuality>(Method<&Self::SetQuality>), kEveryEncoder},
        {KRO_OPTION(KroTrackOption_VideoEncodeConfiguraion),
         Exactly<KroVideoEncodeConfiguration>(Method<&Self::SetEncodeConfiguration>), kEveryEncoder},
        {KRO_OPTION(KroTrackOption_VideoEncodeLayerType), Exactly<uint32_t>(Method<&Self::SetLayerType>),
         kEveryEncoder},
        {KRO_OPTION(KroTrackOption_VideoEncoderCabacSupport), Exactly<uint8_t>(Method<&Self::SetCabac>), kEveryEncoder},
        {KRO_OPTION(KroTrackOption_VideoEncodeMaxCapability),
         Exactly<KroVideoCapabilityRecord>(Method<&Self::SetMaxCapability>), kEveryEncoder},
        {KRO_OPTION(KroTrackOption_VideoMultiStreamSubscribe),
         Fills<KroVideoMultiStreamSubscription>(Method<&Self::Subscribe>), kEveryEncoder | kNullIsInvalidPointer},
        {KRO_OPTION(KroTrackOption_VideoEncodeIdrPeriod), Exactly<uint32_t>(Method<&Self::SetIdrPeriod>),
         kEveryEncoder},
        {KRO_OPTION(KroTrackOption_EnableHardwareVideoCapencoder), Exactly<bool>(Method<&Self::SetHardwareEncoder>),
         kEveryEncoder},
        {KRO_OPTION(KroTrackOption_LandscapeForce), Exactly<bool>(Method<&Self::SetLandscapeForce>), kEveryEncoder},
        {KRO_OPTION(KroTrackOption_EnableCVO), Exactly<bool>(Method<&Self::SetCVO>), kEveryEncoder},
        {KRO_OPTION(KroTrackOption_Enable1080P), Exactly<uint8_t>(Method<&Self::Set1080P>), kEveryEncoder},
        {KRO_OPTION(KroTrackOption_VideoStrategy), Exactly<KroVideoStrategyItem>(Method<&Self::SetStrategy>),
         kEveryEncoder},
        {KRO_OPTION(KroTrackOption_SendingData), Exactly<bool>(Method<&Self::SetSendingData>), kEveryEncoder},
        {KRO_OPTION(KroTrackOption_MaxPayloadSize), Exactly<uint32_t>(Method<&Self::SetMaxPayloadSize>), kEveryEncoder},
        {KRO_OPTION(KroTrackOption_DynamicPerf), Exactly<uint32_t>(Method<&Self::SetDynamicPerf>), kEveryEncoder},
        {KRO_OPTION(KroTrackOption_Cid), Unchecked(Method<&Self::SetCid>), kEveryEncoder},

        {KRO_OPTION(KroTrackOption_VideoStabilization), Exactly<bool>(Method<&Self::SetStabilization>),
         kCameraAndShare},
        {KRO_OPTION(KroTrackOption_EnableSimulcastAVC), Exactly<bool>(Method<&Self::SetSimulcast>), kCameraAndShare},
        {KRO_OPTION(KroTrackOption_Disable90P), Exactly<uint8_t>(Method<&Self::SetDisable90P>), kCameraAndShare},

        {KRO_OPTION(KroTrackOption_EnableFaceDetect), Exactly<bool>(Method<&Self::SetFaceDetect>), kCameraAndExternal},
        {KRO_OPTION(KroTrackOption_Enable4KP), Exactly<uint8_t>(Method<&Self::Set4K>), kCameraAndExternal},
        {KRO_OPTION(KroTrackOption_EnableAdjustContrast), Exactly<bool>(Method<&Self::SetAdjustContrast>),
         kCameraAndExternal},
        {KRO_OPTION(KroTrackOption_CaptureStartAsync), Exactly<bool>(Method<&Self::SetAsyncStart>), kCameraAndExternal},
        {KRO_OPTION(KroTrackOption_DPCEncodeCapability),
         Exactly<KroVideoCapabilityRecord>(Method<&Self::SetDpcCapability>), kCameraAndExternal},
        {KRO_OPTION(KroTrackOption_VideoResizeMethod), Exactly<uint32_t>(Method<&Self::SetResizeMethod>),
         kCameraAndExternal},
        {KRO_OPTION(KroTrackOption_SetImmersiveOverlapPos),
         Exactly<KroImmersiveOverlapPos>(Method<&Self::SetImmersivePosition>), kCameraAndExternal},
        {KRO_OPTION(KroTrackOption_SetImmersiveShareEn), Exactly<uint32_t>(Method<&Self::SetImmersiveShare>),
         kCameraAndExternal},

        {KRO_OPTION(KroTrackOption_EnableAV1), Exactly<bool>(Method<&Self::SetAV1>), kCameraEncoder},
        {KRO_OPTION(KroTrackOption_EnableAdapFpsAdj), Exactly<uint8_t>(Method<&Self::SetAdaptiveFps>), kCameraEncoder},
        {KRO_OPTION(KroTrackOption_DisableDenoise),
         Exactly<uint8_t>(Method<&Self::PassByte<tolan::DAX_DISABLE_DENOISE>>), kCameraEncoder},
    };
    // The rows are static, so they are still there when the caller looks through the table.
    return kRows;
}

std::optional<KroResult> CKroVideoEncoder::SetOptionCall::Apply(KroTrackOption eOption, void* pValue, uint32_t uSize) {
    const auto* pRow = Select<SetOptionCall>(Rows(), eOption);
    // The state is judged before the value: simulcast on a live track fails with KRO_E_FAIL even
    // if pValue is null. Without a row there is no state to judge, and the null row goes on to
    // Run.
    if (const KroResult result = pRow ? CheckState(eOption) : KRO_S_OK; result != KRO_S_OK) {
        return result;
    }
    return Run(pRow, pValue, uSize);
}

std::optional<KroResult> CKroVideoEncoder::SetEncoderOption(KroTrackOption eOption, void* pValue, uint32_t uSize) {
    return SetOptionCall(*this).Apply(eOption, pValue, uSize);
}

// Builds the engine's request in a local, sends it, and writes the results per stream back into
// wanted. uCopied and uFields let the caller decide how many records and which of their fields are
// taken over; uCopied must fit both streams arrays.
KroResult CKroVideoEncoder::SubscribeStreams(const TrackOperation& operation, KroVideoMultiStreamSubscription& wanted,
                                             uint32_t uCopied, uint32_t uFields) const {
    KroVideoMultiStreamSubscription subscription{wanted.uNumbStreams};
    for (uint32_t i = 0; i < uCopied; ++i) {
        // A bad record ends the whole request before anything has been sent, so no part of the
        // streams is subscribed. Lines for the records ahead of it have been written by then.
        if (!CheckVidCount(operation, wanted.streams[i])) {
            return KRO_E_INVALIDARG;
        }
        CopyCapability(subscription.streams[i], wanted.streams[i], uFields);
        KRO_ENCODER_LOG(Info, operation << " Index = " << i << (SubscribedStreamText{wanted.streams[i], uFields}));
    }
    // The setting refers to the local subscription, which the engine also uses for its answer;
    // this is why the loop below can read uStreamResult from it.
    const KroResult result =
        RequireParam(operation, "SetParams(DAX_SUBSCRIBE_MULTI_STREAM, uValue, &sMulStr, sizeof(sMulStr))",
                     BlockSetting(tolan::DAX_SUBSCRIBE_MULTI_STREAM, subscription));
    // The result is part of the loop condition, so after a failure the loop does not start and the
    // host's uStreamResult fields stay as they were.
    for (uint32_t i = 0; result == KRO_S_OK && i < wanted.uNumbStreams; ++i) {
        wanted.streams[i].uStreamResult = subscription.streams[i].uStreamResult;
    }
    return result;
}

// Tests and logs in one place for SetMaxCapability and SubscribeStreams, so a caller only has to
// return the error. Exactly KRO_MAX_VIDS ids are still accepted.
bool CKroVideoEncoder::CheckVidCount(const TrackOperation& operation, const KroVideoCapabilityRecord& record) const {
    if (record.nNumVids > KRO_MAX_VIDS) {
        KRO_ENCODER_LOG(Error, operation << ", Invalid argument, nNumVids = " << record.nNumVids);
    }
    return record.nNumVids <= KRO_MAX_VIDS;
}

}  // namespace kro
