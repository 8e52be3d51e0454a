/*
 * Answers SetOption and GetOption from two tables that map an option id to a handler. Each call
 * builds a short-lived OptionCall, which finds the row, lets it check the value and runs its
 * handler; an id without a row goes on to the base class. Handlers forward values to the listen
 * channel, keep them in the track's atomics, or do both. Those that need the channel take their
 * own reference to it and answer KRO_E_INVALIDPOINTER when there is none, except the buffer depth,
 * which is then 0.
 */
#include "platform/video/DaxLibrary.h"
#include "track/KroTrackOptionTable.h"
#include "video_receive/KroRemoteVideoTrack.h"

/// A line in the name of the option that an OptionCall serves.
#define KRO_OPTION_LOG(level, message) \
    KRO_TRACE(KroTraceLevel_##level, m_pOperation << "(" << m_pName << ")" << message << m_track.TraceThis())

namespace kro {

using namespace tolan;

/// One call of SetOption or GetOption, with the two tables and the ways in which a value reaches the listen channel.
class CKroRemoteVideoTrack::OptionCall {
public:
    static OptionTable<OptionCall> Setters();
    static OptionTable<OptionCall> Getters();

    // Both arguments are kept without a copy, so they must outlive the object. SetOption and
    // GetOption ensure this with a local object and a string literal.
    OptionCall(CKroRemoteVideoTrack& track, const char* pOperation) : m_track(track), m_pOperation(pOperation) {}

    /// Nothing for an id of another level.
    std::optional<KroResult> Apply(OptionTable<OptionCall> rows, KroTrackOption eOption, void* pValue, uint32_t uSize) {
        const auto* pRow = FindOption(rows, eOption);
        if (!pRow) {
            return std::nullopt;
        }
        // Must be set before the row runs, because KRO_OPTION_LOG prints it from inside the
        // handlers. Until then it is null.
        m_pName = pRow->pName;
        return pRow->Apply(*this, pValue, uSize, [&](const OptionFault& fault) { Refuse(fault, pValue); });
    }

private:
    /// An id of the video engine, with its name for the log.
    struct EngineId {
        uint32_t uId;
        const char* pName;
    };

    // The fault is taken by value, so the renaming below changes this one log line and not the
    // caller's fault. A wrong size is still reported under the name in the table.
    void Refuse(OptionFault fault, const void* pValue) const {
        // Log readers know two options by another name in the line about a null value.
        if (!fault.bWrongSize && fault.uId == KroTrackOption_Block_Thresdhold) {
            fault.pName = "KroTrackOption_BLOCK_THRESDHOLD";
        } else if (!fault.bWrongSize && fault.uId == KroTrackOption_DecoderControlBufferDepth) {
            fault.pName = "KroTrackOption_DecoderControlInProgress";
        }
        OptionLog{m_pOperation, m_track.TraceThis().pObject, kRefuseWithRequiredSize}.Refuse(fault, pValue);
    }

    /// Answers call(IDaxVideoListenChannel&), when there is a channel.
    template <typename F>
    KroResult WithChannel(F call) const {
        // The reference lives as long as the if statement, so the channel cannot go away during
        // the call, even if the track drops it on another thread meanwhile.
        if (const ListenChannelPtr pChannel = m_track.ListenChannel()) {
            return call(*pChannel);
        }
        KRO_OPTION_LOG(Error, ", Invalid pointer, m_pVideoListenChannel = NULL");
        return KRO_E_INVALIDPOINTER;
    }

    // Passes the result through unchanged and logs it only when it is not KRO_S_OK. pArguments is
    // the text of the argument list for the log line, not the values themselves.
    KroResult Checked(KroResult result, const char* pMethod, EngineId id, const char* pArguments) const {
        if (result != KRO_S_OK) {
            KRO_OPTION_LOG(Error, ", m_pVideoListenChannel->" << pMethod << "(" << id.pName << ", " << pArguments
                                                              << ") return " << result);
        }
        return result;
    }

    template <typename T>
    void Note(const char* pText, T value) const {
        KRO_OPTION_LOG(Info, ", " << pText << value);
    }

    void NoteBuffer(const void* pValue, uint32_t uSize) const {
        KRO_OPTION_LOG(Info, ", pValue=" << pValue << ", uSize=" << uSize);
    }

    /// With `pText`, success is logged too.
    template <typename T>
    KroResult SendOption(EngineId id, T value, const char* pText = nullptr) const {
        // The channel gets only an address and no size, so T must have the width that the engine
        // expects for this id. Changing a handler's parameter from uint8_t to uint32_t would
        // change what is handed over. The address is that of a local copy, valid only during the
        // call.
        const KroResult result = WithChannel(
            [&](auto& channel) { return Checked(channel.SetOption(id.uId, &value), "SetOption", id, "pValue"); });
        if (result == KRO_S_OK && pText) {
            Note(pText, value);
        }
        return result;
    }

    // For ids that take a plain number: it travels by value, and the buffer arguments stay empty.
    KroResult SendParam(EngineId id, uint32_t uValue) const {
        return WithChannel([&](auto& channel) {
            return Checked(channel.SetParams(id.uId, uValue, nullptr, 0), "SetParams", id, "value, NULL, 0");
        });
    }

    // The engine gets 0 or 1, but the track keeps the host's byte as it came. If the host sets 5,
    // the engine is sent 1 and GetOption later yields 5. The byte is stored only after the engine
    // has accepted the flag, so on a failure, or without a channel, the former value stays
    // readable.
    KroResult SendFlag(EngineId id, uint8_t bFlag, std::atomic<uint8_t>& bStored) const {
        const KroResult result = SendParam(id, bFlag != 0 ? 1 : 0);
        if (result == KRO_S_OK) {
            bStored = bFlag;
        }
        return result;
    }

    void NoteRoundRect(const KroRoundRectPara& shape) const {
        KRO_OPTION_LOG(Info, ", enable round rect render = " << shape.enable << ", radius = " << shape.radius);
    }

    // Takes the raw pointer instead of a typed value because the log line shows the address and
    // size of the buffer. One byte is read, which is the size that the option's row asks for.
    KroResult SetSmoothPlay(void* pValue, uint32_t uSize) const {
        return WithChannel([&](auto& channel) {
            channel.EnableSmoothPlay(ReadValue<uint8_t>(pValue));
            NoteBuffer(pValue, uSize);
            return KRO_S_OK;
        });
    }

    /// Only a host that decodes by itself gets hardware decoders, and then at least the first.
    void SetHardwareDecoders(uint32_t uWanted) const {
        // With the external decoder on, a support value of 0 becomes 1 and a value of 3 stays 3;
        // with it off, the result is 0 whatever the check said. The flag is read only at this
        // moment, so the host must set KroTrackOption_EnableExternalDecoder first: setting it
        // later does not recompute the stored value.
        uint32_t uDecoders = TolanDaxCheckHardwareAcceleratorDecoderSupport(uWanted);
        if (m_track.m_bEnableExternalDecoder != 0) {
            uDecoders = std::max(uDecoders, 1U);
            Note("force enable HW264 due to lumeq =", uDecoders);
        } else {
            uDecoders = 0;
        }
        m_track.m_uHWDecoderSupports = uDecoders;
        KRO_OPTION_LOG(Info, "=" << uDecoders);
    }

    /// The text is only checked; the channel gets the track's numeric call id.
    KroResult SetCid(void* pValue, uint32_t uSize) const {
        // The row for this option is Unchecked, so pointer and size are judged here, before a
        // channel is looked for. Bad text is therefore KRO_E_INVALIDARG even when there is no
        // channel.
        if (!IsValidCid(pValue, uSize)) {
            KRO_OPTION_LOG(Error, ", Invalid argument, pValue = " << pValue << ", uSize = " << uSize);
            return KRO_E_INVALIDARG;
        }
        return WithChannel([&](auto& channel) {
            channel.SetCallId(m_track.m_uCallId);
            return KRO_S_OK;
        });
    }

    /// The video engine checks the buffer.
    KroResult GetMetrics(EngineId id, void* pValue, uint32_t uSize) const {
        const KroResult result = WithChannel([&](auto& channel) {
            return Checked(channel.GetMetrics(id.uId, pValue, uSize), "GetMetrics", id, "(char*)pValue, uSize");
        });
        // A successful read of the common metrics is not logged, while the other metrics leave a
        // line with the buffer's address and size.
        if (result == KRO_S_OK && id.uId != IDaxVideoMetricsGetter::MetricsGetter_Common) {
            NoteBuffer(pValue, uSize);
        }
        return result;
    }

    // The method has no way to report an error, so it answers 0 when there is no channel. A host
    // cannot tell that from an empty buffer.
    uint32_t GetBufferDepth() const {
        uint32_t uDepth = 0;
        if (const ListenChannelPtr pChannel = m_track.ListenChannel()) {
            pChannel->GetStatistics(ListenChannelStatistic_BufferDepth, &uDepth, sizeof(uDepth));
        }
        return uDepth;
    }

    KroResult GetLatestTimestamp(uint32_t& uTimestamp) const {
        return WithChannel([&](auto& channel) {
            uint32_t uValue = 0;
            // The value goes into a local first, so the caller's timestamp is written only on
            // success. Whatever else the engine answers becomes KRO_E_FAIL, which keeps it apart
            // from the KRO_E_INVALIDPOINTER of a missing channel.
            const KroResult result = channel.GetParams(DAX_LATEST_DECODED_TIMESTAMP, uValue, nullptr, 0);
            return result == KRO_S_OK ? WriteOut(&uTimestamp, uValue) : KRO_E_FAIL;
        });
    }

    CKroRemoteVideoTrack& m_track;
    const char* const m_pOperation;
    const char* m_pName = nullptr;
};

OptionTable<CKroRemoteVideoTrack::OptionCall> CKroRemoteVideoTrack::OptionCall::Setters() {
    using Call = OptionCall;
    // The rows have static storage, so a table that refers to them stays valid after the return.
    // The handlers capture nothing and get the OptionCall as an argument, which lets one table
    // serve all tracks and threads. A row that calls SendOption without a text logs failures only.
    static constexpr OptionRow<Call> kRows[] = {
        {KRO_OPTION(KroTrackOption_EnableFaceDetect), Exactly<KroFaceEffectPara>([](Call& call, auto para) {
             // Of the whole structure only the enable field is sent, so its type decides the width
             // that the channel reads.
             return call.SendOption({KRO_OPTION(ListenChannelOption_EnableFaceDetect)}, para.enable,
                                    "enable face detect = ");
         })},
        {KRO_OPTION(KroTrackOption_CircularRender),
         Exactly<uint8_t>([](Call& call, uint8_t bOn) { call.Note("enable circular render = ", bOn); })},
        {KRO_OPTION(KroTrackOption_BlurringRender),
         Exactly<uint8_t>([](Call& call, uint8_t bOn) { call.Note("enable blurring render = ", bOn); })},
        {KRO_OPTION(KroTrackOption_EllipseRender),
         Exactly<uint8_t>([](Call& call, uint8_t bOn) { call.Note("enable ellipse render = ", bOn); })},
        {KRO_OPTION(KroTrackOption_RoundRectRender), Exactly<KroRoundRectPara>(Method<&Call::NoteRoundRect>)},
        {KRO_OPTION(KroTrackOption_ConcealmentMetricStatus), Exactly<uint32_t>([](Call& call, uint32_t uStatus) {
             return call.SendOption({KRO_OPTION(ListenChannelOption_ConcealmentMetricStatus)}, uStatus);
         })},
        {KRO_OPTION(KroTrackOption_EnableDecoderMosaic), Exactly<uint8_t>([](Call& call, uint8_t bOn) {
             return call.SendFlag({KRO_OPTION(DAX_ENABLE_DECODER_MOSAIC)}, bOn, call.m_track.m_bEnableDecoderMosaic);
         })},
        {KRO_OPTION(KroTrackOption_Block_Thresdhold), Exactly<uint32_t>([](Call& call, uint32_t uMs) {
             // Logged before it is sent, so the value appears in the log even if the channel then
             // refuses it.
             call.Note("uBolckThresdhold = ", uMs);
             return call.SendParam({KRO_OPTION(DAX_BLOCK_THRESDHOLD)}, uMs);
         })},
        {KRO_OPTION(KroTrackOption_DecodeBufferSize), Exactly<uint32_t>([](Call& call, uint32_t uSize) {
             return call.SendOption({KRO_OPTION(ListenChannelOption_RecvBufferSize)}, uSize, "decode buffer size = ");
         })},
        {KRO_OPTION(KroTrackOption_MinDecodeBufferTime), Exactly<uint32_t>([](Call& call, uint32_t uTime) {
             return call.SendOption({KRO_OPTION(ListenChannelOption_MinRecvBufferTime)}, uTime);
         })},
        {KRO_OPTION(KroTrackOption_EnableSmoothPlay), Bytes(sizeof(uint8_t), Method<&Call::SetSmoothPlay>)},
        {KRO_OPTION(KroTrackOption_ForceRequestIDR), Exactly<uint8_t>([](Call& call, uint8_t bForce) {
             return call.SendOption({KRO_OPTION(ListenChannelOption_RequestIDR)}, bForce, "forceRequest = ");
         })},
        {KRO_OPTION(KroTrackOption_EnableReceiverSideSuperResolution), Exactly<uint8_t>([](Call& call, uint8_t bOn) {
             return call.SendFlag({KRO_OPTION(DAX_ENABLE_RECEIVER_SIDE_SUPER_RESOLUTION)}, bOn,
                                  call.m_track.m_bEnableSuperResolution);
         })},
        {KRO_OPTION(KroTrackOption_EnableExternalDecoder), Exactly<uint8_t>([](Call& call, uint8_t bOn) {
             // SetHardwareDecoders reads this flag, so the host's choice counts there even while
             // no channel exists. The call itself still reports the missing channel.
             call.m_track.m_bEnableExternalDecoder = bOn;  // Unlike the other flags, whatever the channel says.
             return call.SendOption({KRO_OPTION(ListenChannelOption_ExternalDecoder)}, bOn, "enable = ");
         })},
        {KRO_OPTION(KroTrackOption_HardwareVideoDecoderSupports),
         Exactly<uint32_t>(Method<&Call::SetHardwareDecoders>)},
        {KRO_OPTION(KroTrackOption_EnableFlickerDetection), Exactly<uint8_t>([](Call& call, uint8_t bOn) {
             return call.SendFlag({KRO_OPTION(DAX_ENABLE_FLICKER_DETECTION)}, bOn,
                                  call.m_track.m_bEnableFlickerDetection);
         })},
        {KRO_OPTION(KroTrackOption_Cid), Unchecked(Method<&Call::SetCid>)},
    };
    return kRows;
}

OptionTable<CKroRemoteVideoTrack::OptionCall> CKroRemoteVideoTrack::OptionCall::Getters() {
    using Call = OptionCall;
    // The three flags come from the track's atomics and can be read without a channel. They show
    // the last value that the channel accepted, or the initial one. The metrics, the buffer depth
    // and the timestamp are asked of the channel each time.
    static constexpr OptionRow<Call> kRows[] = {
        {KRO_OPTION(KroTrackOption_MetricCommon), Unchecked([](Call& call, void* pValue, uint32_t uSize) {
             return call.GetMetrics({KRO_OPTION(IDaxVideoMetricsGetter::MetricsGetter_Common)}, pValue, uSize);
         })},
        {KRO_OPTION(KroTrackOption_MetricVideoCacheDuration), Unchecked([](Call& call, void* pValue, uint32_t uSize) {
             return call.GetMetrics({KRO_OPTION(IDaxVideoMetricsGetter::MetricsGetter_VideoCacheDuration)}, pValue,
                                    uSize);
         })},
        {KRO_OPTION(KroTrackOption_MetricVideoIDR), Unchecked([](Call& call, void* pValue, uint32_t uSize) {
             return call.GetMetrics({KRO_OPTION(IDaxVideoMetricsGetter::MetricsGetter_VideoIDR)}, pValue, uSize);
         })},
        {KRO_OPTION(KroTrackOption_EnableDecoderMosaic),
         Yields<uint8_t>([](Call& call) { return call.m_track.m_bEnableDecoderMosaic.load(); })},
        {KRO_OPTION(KroTrackOption_DecoderControlBufferDepth), Yields<uint32_t>(Method<&Call::GetBufferDepth>)},
        {KRO_OPTION(KroTrackOption_TimestampOfLatestDecodedFrame), Fills<uint32_t>(Method<&Call::GetLatestTimestamp>)},
        {KRO_OPTION(KroTrackOption_EnableReceiverSideSuperResolution),
         Yields<uint8_t>([](Call& call) { return call.m_track.m_bEnableSuperResolution.load(); })},
        {KRO_OPTION(KroTrackOption_EnableFlickerDetection),
         Yields<uint8_t>([](Call& call) { return call.m_track.m_bEnableFlickerDetection.load(); })},
    };
    return kRows;
}

KroResult CKroRemoteVideoTrack::SetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) {
    OptionCall call(*this, "CKroRemoteVideoTrack::SetOption");
    // An empty result means only that the table has no such id. A failure inside a row is a result
    // like any other and is returned, so the base class does not get a second try at the option.
    const auto result = call.Apply(OptionCall::Setters(), eOption, pValue, uSize);
    return result ? *result : CKroVideoTrack::SetOption(eOption, pValue, uSize);
}

KroResult CKroRemoteVideoTrack::GetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) {
    OptionCall call(*this, "CKroRemoteVideoTrack::GetOption");
    // The getters have a table of their own, so an option that can be set is not always answered
    // here. KroTrackOption_DecodeBufferSize, for example, has a row only among the setters, and
    // reading it goes to the base class.
    const auto result = call.Apply(OptionCall::Getters(), eOption, pValue, uSize);
    return result ? *result : CKroVideoTrack::GetOption(eOption, pValue, uSize);
}

}  // namespace kro
