// The way of a host's frame into the track: one pooled sample and one copy for a picture, none for an encoded frame.
#include <algorithm>
#include <cstring>

#include "core/KroGlobals.h"
#include "video_send/KroLocalVideoExternalTrack.h"

namespace kro {
namespace {

constexpr const char* kInput = "CKroLocalVideoExternalTrack::InputMediaData, ";

nasp::RTPMediaData ToMediaData(const void* pFormat, const uint8_t* pData, uint32_t uLength) {
    KroVideoEncodedFrameInfo info{};
    std::memcpy(&info, pFormat, kFedEncodedFrameInfoSize);

    nasp::RTPMediaData data{};
    data.eKind = nasp::MediaKind::Video;
    data.uTimestamp = info.uTimestamp;
    data.uRTPTimestamp = info.uRtpTimestamp;
    data.eCodecType = info.eCodecType;
    data.bMarker = info.bMarker != 0;
    data.uLength = uLength;
    data.pData = pData;
    data.video.uWidth = info.uWidth;
    data.video.uHeight = info.uHeight;
    data.video.uFrameType = info.uPriority;
    data.video.uResolution = std::max(info.uWidth, info.uHeight) << 16 | std::min(info.uWidth, info.uHeight);
    data.video.uFrameIndex = info.uStreamValue;
    std::ranges::copy(info.uStreamBytes, data.video.layerIds);
    std::ranges::copy(info.uLayerBytes, data.video.layerFlags);
    return data;
}

KroResult SendEncoded(nasp::IRTPChannel& channel, nasp::RTPMediaData data) {
    const KroResult result = channel.SendMediaData(&data);
    const auto pHolder = RefPtr<IKroUnknown>::Adopt(data.pHolder);
    return result == KRO_S_OK ? KRO_S_OK : KRO_E_FAIL;
}

}  // namespace

KroResult CKroLocalVideoExternalTrack::InputMediaData(IKroMediaPackage* pPackage) {
    if (!m_bSendingData) {
        return KRO_S_FALSE;
    }
    if (!pPackage) {
        KRO_ERROR_THIS(kInput << "Invalid arguments, pPackage = " << pPackage);
        return KRO_E_INVALIDARG;
    }
    const PackageContents contents(*pPackage, KroMediaFormatType_VideoEncoded);
    return InputMediaData(contents.uTimestamp, contents.eFormatType, contents.pFormat, contents.pData,
                          contents.uLength);
}

KroResult CKroLocalVideoExternalTrack::InputMediaData(uint32_t, KroMediaFormatType eFormatType, const void* pFormat,
                                                      const uint8_t* pData, uint32_t uLength) {
    if (!m_bSendingData) {
        return KRO_S_FALSE;
    }
    if (const KroTrackState eState = m_eState; eState != KroTrackState_Live) {
        KRO_ERROR_THIS(kInput << "Track is not live, eState = " << eState);
        return KRO_E_FAIL;
    }
    const auto pRTPChannel = RTPChannel();
    if (!pRTPChannel) {
        KRO_ERROR_THIS(kInput << "Invalid RTP channnel");
        return KRO_E_INVALIDPOINTER;
    }
    if (!pFormat || !pData || uLength == 0) {
        KRO_ERROR_THIS(kInput << "Invalid arguments, pFormat = " << pFormat
                              << ", pData = " << static_cast<const void*>(pData) << ", uLength = " << uLength);
        return KRO_E_INVALIDARG;
    }
    switch (eFormatType) {
        case KroMediaFormatType_VideoRaw:
        case KroMediaFormatType_VideoRawEx:
            return InputPicture({eFormatType, pFormat, pData, uLength, true});
        case KroMediaFormatType_VideoEncoded:
            if (uLength > kKroMaxVideoFrameBytes) {
                KRO_ERROR_THIS(kInput << "Frame too large, uLength = " << uLength
                                      << ", kKroMaxVideoFrameBytes = " << kKroMaxVideoFrameBytes);
                return KRO_E_FAIL;
            }
            return SendEncoded(*pRTPChannel, ToMediaData(pFormat, pData, uLength));
        default:
            KRO_ERROR_THIS(kInput << "Unsupported format type, eFormatType = " << eFormatType);
            return KRO_E_INVALIDARG;
    }
}

KroResult CKroLocalVideoExternalTrack::InputPicture(const HostPicture& picture) {
    const auto pChannel = SourceChannel();
    if (!pChannel) {
        KRO_ERROR_THIS(kInput << "Invalid video source channnel");
        return KRO_E_INVALIDPOINTER;
    }
    const auto pAllocator = GetVideoSampleAllocator();
    if (!pAllocator) {
        KRO_ERROR_THIS(kInput << "Invalid video sample allocator");
        return KRO_E_FAIL;
    }
    RefPtr<tolan::IDaxVideoSample> pSample;
    CYqTextFormator fault;
    if (const KroResult result = picture.ToSample(*pAllocator, pSample, fault); result != KRO_S_OK) {
        KRO_ERROR_THIS(kInput << fault.Text());
        return result;
    }
    m_stInputFormat.Store(picture.Format().format);

    ForEachWindowRender([&](tolan::IDaxVideoRenderer& render) { render.DeliverImage(pSample.Get()); });
    if (const auto pWindowless = WindowlessRender()) {
        pWindowless->DeliverImage(pSample.Get());
    }
    if (const auto pProcessor = m_pVideoProcessor.Load()) {
        pProcessor->DeliverImage(pSample.Get());
    } else {
        pChannel->DeliverImage(pSample.Get());
    }
    return KRO_S_OK;
}

}  // namespace kro
