#include "video_receive/KroRemoteScreenShareTrack.h"

#include "core/KroGlobals.h"
#include "core/KroSafeMemory.h"
#include "track/KroHostPicture.h"
#include "track/KroTrackOptionTable.h"

namespace kro {
namespace {

constexpr CodecDescriptor kScreenCodec = MakeCodecDescriptor(KroCodecType_AVC, "H264", 96);
constexpr const char* kOcrOperation = "CKroRemoteScreenShareTrack::SendEvent(KROTrackEvent_OCR)";

}  // namespace

CKroRemoteScreenShareTrack::CKroRemoteScreenShareTrack() : CKroRemoteVideoTrack(true) {
    KRO_DETAIL_THIS("CKroRemoteScreenShareTrack::CKroRemoteScreenShareTrack begin," << Tag());
    KRO_INFO_THIS("CKroRemoteScreenShareTrack::CKroRemoteScreenShareTrack end," << Tag());
}

CKroRemoteScreenShareTrack::~CKroRemoteScreenShareTrack() {
    KRO_DETAIL_CID("CKroRemoteScreenShareTrack::~CKroRemoteScreenShareTrack begin," << Tag());
    // Not left to the base: until the listen channel is gone, it calls this class's overrides.
    Uninit();
    KRO_INFO_CID("CKroRemoteScreenShareTrack::~CKroRemoteScreenShareTrack end," << Tag());
}

KroResult CKroRemoteScreenShareTrack::Init(uint32_t uCallId) {
    KRO_DETAIL_THIS("CKroRemoteScreenShareTrack::Init begin," << Tag() << CallTag{uCallId});
    if (const KroResult result = CKroRemoteVideoTrack::Init(0, uCallId); result != KRO_S_OK) {
        return result;
    }
    const ListenChannelPtr pChannel = ListenChannel();
    KRO_INFO_CID("CKroRemoteScreenShareTrack::Init,m_pVideoListenChannel=" << pChannel << ",[CheckPoint]" << Tag());

    // Only the host's view changes: the channel goes on decoding layered H.264, which includes the plain kind.
    if (const KroResult result = HoldNewCodec("CKroRemoteScreenShareTrack::Init", kScreenCodec); result != KRO_S_OK) {
        return result;
    }
    pChannel->SetParams(tolan::DAX_SCREEN_SHARE_DECODING, 1, nullptr, 0);
    pChannel->SetParams(tolan::DAX_SCREEN_SHARE_RENDERING, 1, nullptr, 0);
    KRO_INFO_CID("CKroRemoteScreenShareTrack::Init end," << Tag());
    return KRO_S_OK;
}

KroResult CKroRemoteScreenShareTrack::InitKroConfig(uint32_t uCallId, KroSessionType eSessionType, int32_t iDirection) {
    KRO_INFO_THIS("kro::CKroRemoteScreenShareTrack::InitKroConfig, callId=" << uCallId << ", sessionType="
                                                                            << eSessionType << ", dir=" << iDirection);
    return CKroRemoteVideoTrack::InitKroConfig(uCallId, eSessionType, iDirection);
}

KroResult CKroRemoteScreenShareTrack::Uninit() {
    KRO_DETAIL_CID("CKroRemoteScreenShareTrack::Uninit begin," << Tag());
    const KroResult result = CKroRemoteVideoTrack::Uninit();
    KRO_INFO_CID("CKroRemoteScreenShareTrack::Uninit end," << Tag());
    return result;
}

KroResult CKroRemoteScreenShareTrack::SendEvent(KroTrackEvent eEvent, void* pValue, uint32_t uSize) {
    using Self = CKroRemoteScreenShareTrack;
    static constexpr OptionRow<Self> kRows[] = {
        {KroTrackEvent_OCR, "KROTrackEvent_OCR", Exactly<KroOcrFrame>(Method<&Self::RecogniseText>)},
    };
    const OptionLog log{"CKroRemoteScreenShareTrack::SendEvent", this, kRefuseWithRequiredSize};
    const auto result = ApplyTrackOption(kRows, *this, log, eEvent, pValue, uSize);
    return result ? *result : CKroRemoteVideoTrack::SendEvent(eEvent, pValue, uSize);
}

KroResult CKroRemoteScreenShareTrack::RecogniseText(const KroOcrFrame& frame) {
    KRO_INFO_CID(kOcrOperation << ", Received a frame for ocr. timestamp=" << frame.uTimestamp << ",KroMediaFormatType="
                               << frame.eFormatType << ",uLength=" << frame.uLength << ", region = " << frame.uRegion[0]
                               << " " << frame.uRegion[1] << " " << frame.uRegion[2] << " " << frame.uRegion[3]);
    const ListenChannelPtr pChannel = ListenChannel();
    if (!pChannel) {
        return NoListenChannel(kOcrOperation);
    }
    if (!frame.pFormat || !frame.pData) {
        return NullArgument(kOcrOperation, frame.pFormat ? "pData" : "pFormat");
    }
    RefPtr<tolan::IDaxVideoSample> pSample;
    const KroResult result = CopyToSample(frame, pSample);
    return result == KRO_S_OK ? pChannel->SendEvent(pSample.Get(), 0) : result;
}

KroResult CKroRemoteScreenShareTrack::CopyToSample(const KroOcrFrame& frame,
                                                   RefPtr<tolan::IDaxVideoSample>& pSample) const {
    const HostPicture picture{KroMediaFormatType_VideoRaw, frame.pFormat, frame.pData, frame.uLength, false};
    const tolan::VideoFormat format = picture.Format().format;
    // The sample is cleared, because the host may give less than a whole picture.
    const auto pAllocator = GetVideoSampleAllocator();
    if (!pAllocator || pAllocator->GetSample(&format, pSample.Receive(), true) != KRO_S_OK || !pSample) {
        KRO_ERROR_CID(kOcrOperation << ", Get video sample fail");
        return KRO_E_FAIL;
    }
    pSample->SetVideoFormat(&format);

    uint8_t* pBuffer = nullptr;
    uint32_t uBufferSize = 0;
    pSample->GetBufferPointer(&pBuffer);
    pSample->GetBufferSize(&uBufferSize);
    if (frame.uLength > uBufferSize || SafeMemcpy(pBuffer, uBufferSize, frame.pData, frame.uLength) != safe::kOk) {
        KRO_ERROR_CID(kOcrOperation << ", Invalid argument, uLength = " << frame.uLength
                                    << ", uBufferSize = " << uBufferSize);
        return KRO_E_INVALIDARG;
    }
    pSample->SetDataLength(frame.uLength);
    return KRO_S_OK;
}

KroResult CKroRemoteScreenShareTrack::OnOcrOutput(uint32_t uWidth, uint32_t uHeight, uint32_t uTextLength,
                                                  const char* pText) {
    NotifyObservers<IKroOcrOutputTrackObserver>(
        [&](auto& observer) { observer.OnOcrOutput(uWidth, uHeight, uTextLength, pText); });
    return KRO_S_OK;
}

KroResult CKroRemoteScreenShareTrack::OnVideoListenChannelError(KroResult error, uint32_t uReason) {
    if (!m_pObserverManager) {
        return NullPointer("CKroRemoteVideoTrack::OnVideoListenChannelError", "m_pObserverManager");
    }
    return NotifyObservers<IKroRemoteVideoTrackObserver>([&](auto& observer) {
        if (error == KRO_E_VIDEO_DECODE_FAILED) {
            observer.OnVideoListenChannelError(Label(), error, uReason);
        }
    });
}

}  // namespace kro
