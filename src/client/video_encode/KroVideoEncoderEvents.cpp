// The events that go on to the encoder. Most come per frame or report, on the RTP library's threads.
#include <algorithm>
#include <array>

#include "video_encode/KroVideoEncoderCall.h"

namespace kro {
namespace {

// Holds only a reference, so it must not outlive the stat; OnUpLinkStat makes it inside the log
// statement and drops it there.
struct UpLinkText {
    const tolan::UpLinkStat& stat;
};

// dwUplinkMaxBandwidth is left out of the shared text because only one of the two lines in
// OnUpLinkStat shows it.
CYqTextFormator& operator<<(CYqTextFormator& line, UpLinkText text) {
    const tolan::UpLinkStat& stat = text.stat;
    return line << "dwEvaluateBandwidth(bps)=" << stat.dwEvaluateBandwidth << ",nCongestStatus=" << stat.nCongestStatus
                << ",delay=" << stat.delay << ",jitter=" << stat.jitter << ",loss_ratio=" << stat.loss_ratio
                << ",recv_rate=" << stat.recv_rate;
}

}  // namespace

// One object serves one SendEvent call. Apply picks the row for the event, and the handler in that
// row turns the host's struct into engine arguments and passes them on through CallChannel.
class CKroVideoEncoder::EventCall : public Call {
public:
    explicit EventCall(CKroVideoEncoder& encoder) : Call(encoder, "SendEvent") {}

    std::optional<KroResult> Apply(KroTrackEvent eEvent, void* pValue, uint32_t uSize);

private:
    KroResult OnUpLinkStat(const KroUpLinkStat& given) const {
        // The braces fill tolan::UpLinkStat by position, so their order must follow its
        // declaration. The last field is not in the host's report: it is the maximum that
        // OnNotifySourceBitrateInfo stores.
        const tolan::UpLinkStat stat{given.loss_ratio,
                                     given.delay,
                                     given.jitter,
                                     given.recv_rate,
                                     given.dwEvaluateBandwidth,
                                     given.nCongestStatus,
                                     m_encoder.m_stSourceBandwidth.Load().uMaxBandwidth};
        // The external encoder's line leaves the bandwidth limit out, yet the stat sent below
        // carries it for every kind of encoder.
        if (m_encoder.Is(kExternalEncoder)) {
            KRO_CALL_LOG(Detail, ": " << UpLinkText{stat});
        } else {
            KRO_CALL_LOG(Detail, ", " << UpLinkText{stat} << ",dwUplinkMaxBandwidth=" << stat.dwUplinkMaxBandwidth);
        }
        return CallChannel("UpdateUpLinkStat(daxStat, 0)",
                           [&](auto& channel) { return channel.UpdateUpLinkStat(&stat, 0); });
    }

    KroResult OnSendingFilterInfo(const KroSendingFilterInfo& info) const {
        // info.type is the index here, so the order is a contract with the host: 0 is unknown, 1
        // is dropped, 2 is sent.
        static constexpr tolan::SendingFilterType kEngineTypes[] = {
            tolan::SendingFilter_Unknown, tolan::SendingFilter_Dropped, tolan::SendingFilter_Sent};
        // A type of 2 gives SendingFilter_Sent; 3 or more would read past the table and goes on as
        // unknown instead.
        const auto eType = info.type < std::size(kEngineTypes) ? kEngineTypes[info.type] : tolan::SendingFilter_Unknown;
        KRO_CALL_LOG(Verbose,
                     ", daxType=" << eType << ",totalLen=" << info.totalLen << ",infoDataLen=" << info.infoDataLen);
        return CallChannel("UpdateSendingFilterInfo(daxType, pInfo->totalLen, pInfo->infoData, pInfo->infoDataLen)",
                           [&](auto& channel) {
                               return channel.UpdateSendingFilterInfo(eType, info.totalLen, info.infoData,
                                                                      info.infoDataLen);
                           });
    }

    // uDid goes to the channel but not into the log line.
    KroResult OnSendingStatus(const KroSendingBufferStatus& status) const {
        KRO_CALL_LOG(Verbose, ", uUsedBufferSize=" << status.uUsedBufferSize
                                                   << ",uCurrentBufferFrames=" << status.uCurrentBufferFrames
                                                   << ",uTotalBufferSize=" << status.uTotalBufferSize);
        return CallChannel(
            "UpdateSendingBufferStatus(pInfo->uUsedBufferSize, pInfo->uCurrentBufferFrames, pInfo->uTotalBufferSize, "
            "pInfo->uDid)",
            [&](auto& channel) {
                return channel.UpdateSendingBufferStatus(status.uUsedBufferSize, status.uCurrentBufferFrames,
                                                         status.uTotalBufferSize, status.uDid);
            });
    }

    // Of the request's flags only bInstant reaches the channel; bFir and bMandatory end in the log
    // line.
    KroResult OnKeyFrameRequest(const KroKeyFrameRequest& request) const {
        const bool bExternal = m_encoder.Is(kExternalEncoder);
        // uResolutionIndex packs the width in the high 16 bits and the height in the low 16:
        // 0x050002D0 is logged as 1280x720. The channel gets it still packed.
        KRO_CALL_LOG(Info, ", Received a force key frame event. bFir="
                               << request.bFir << ",bMandatory=" << request.bMandatory
                               << ",bInstant=" << request.bInstant << (bExternal ? ", Resolution=" : ", Resolution = ")
                               << (request.uResolutionIndex >> 16) << "x" << (request.uResolutionIndex & 0xFFFF)
                               << ", ts = " << request.uTimestamp << ", reason=" << request.reason);
        // The two texts differ by one space after a comma; the call made below is the same for
        // both.
        const char* pCall =
            bExternal
                ? "ForceKeyFrame(pKeyFrameReq->bInstant, pKeyFrameReq->uResolutionIndex,pKeyFrameReq->uTimestamp, reason)"
                : "ForceKeyFrame(pKeyFrameReq->bInstant, pKeyFrameReq->uResolutionIndex, pKeyFrameReq->uTimestamp, "
                  "reason)";
        return CallChannel(pCall, [&](auto& channel) {
            return channel.ForceKeyFrame(request.bInstant != 0, request.uResolutionIndex, request.uTimestamp,
                                         request.reason);
        });
    }

    KroResult OnStreamInfo(const KroStreamInfo& given) const {
        // Tested before the copy, which reads through the pointer. The log prefix is put together
        // by hand, since the share closes the parenthesis after the event's name and the camera
        // goes on with the field's name.
        if (!given.vidArray) {
            KRO_ERROR(m_encoder.Operation("SendEvent")
                      << "(KroTrackEvent_StreamInfo" << (m_encoder.Is(kShareEncoder) ? ")" : ", vidArray")
                      << ", Invalid argument, pStreamInfo->vidArray = NULL" << Tail().track);
            return KRO_E_INVALIDARG;
        }
        // The engine gets a pointer to this local copy, which lives until CallChannel has
        // returned. There is room for UINT8_MAX ids, and copy_n relies on vidCount staying within
        // that.
        std::array<uint8_t, UINT8_MAX> vids{};
        std::copy_n(given.vidArray, given.vidCount, vids.begin());
        const tolan::StreamInfo info{given.DID, vids.data(), given.vidCount, given.uBandwidth};
        KRO_CALL_LOG(Detail, ", DID = " << info.DID << ", vidCount = " << info.vidCount);
        return CallChannel("UpdateStreamInfo(daxStrInfo)",
                           [&](auto& channel) { return channel.UpdateStreamInfo(&info); });
    }
};

std::optional<KroResult> CKroVideoEncoder::EventCall::Apply(KroTrackEvent eEvent, void* pValue, uint32_t uSize) {
    using Self = EventCall;
    // StreamInfo has a row each for the share and the camera, as their log prefixes differ. The
    // external encoder has none, so for it the event is not one of this table.
    static constexpr OptionRow<Self> kRows[] = {
        {KRO_OPTION(KroTrackEvent_UpLinkStat), Exactly<KroUpLinkStat>(Method<&Self::OnUpLinkStat>), kEveryEncoder},
        {KRO_OPTION(KroTrackEvent_SendingFilterInfo), Exactly<KroSendingFilterInfo>(Method<&Self::OnSendingFilterInfo>),
         kEveryEncoder},
        {KRO_OPTION(KroTrackEvent_SendingStatusChanged),
         Exactly<KroSendingBufferStatus>(Method<&Self::OnSendingStatus>), kEveryEncoder},
        {KRO_OPTION(KroTrackEvent_ForceKeyFrame), Exactly<KroKeyFrameRequest>(Method<&Self::OnKeyFrameRequest>),
         kEveryEncoder},
        {KRO_OPTION(KroTrackEvent_StreamInfo), Exactly<KroStreamInfo>(Method<&Self::OnStreamInfo>), kShareEncoder},
        {KRO_OPTION(KroTrackEvent_StreamInfo), Exactly<KroStreamInfo>(Method<&Self::OnStreamInfo>),
         kCameraEncoder | kNameIsUnclosed},
    };
    // Null when no row fits the event and this kind of encoder; both the test below and Run have
    // to cope with that.
    const auto* pRow = Select<Self>(kRows, eEvent);
    // The screen share misses its channel before it looks into a well-formed value.
    const bool bWellFormed = pRow && pValue && uSize == pRow->handler.rule.uSize;
    // The order decides which error the host sees. A share without a channel that is given a null
    // value or a wrong size still goes to Run, which deals with the value; only a well-formed
    // value ends here.
    if (bWellFormed && m_encoder.Is(kShareEncoder) && !m_encoder.SourceChannel()) {
        return m_encoder.MissingChannel(m_operation);
    }
    return Run(pRow, pValue, uSize);
}

std::optional<KroResult> CKroVideoEncoder::SendEncoderEvent(KroTrackEvent eEvent, void* pValue, uint32_t uSize) {
    return EventCall(*this).Apply(eEvent, pValue, uSize);
}

}  // namespace kro
