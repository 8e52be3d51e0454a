// What the source channel reports, on its own thread. An observer may release the track for good, so the lines that
// follow its call use a tail that was made before.
#include "video_encode/KroVideoEncoder.h"

namespace kro {
namespace {

using Observer = IKroLocalVideoTrackObserver;

// Shared by the three reports that come in through OnSourceParameterChanged; the second argument
// of Operation tells them apart in the log.
constexpr const char* kParameterChanged = "OnSourceParameterChanged";

}  // namespace

// What uValue holds depends on eParamType: two packed numbers, one number, or an address. A type
// that is not handled is answered with KRO_S_OK, so the channel sees no failure.
KroResult CKroVideoEncoder::OnSourceParameterChanged(uint32_t, uint32_t eParamType, uintptr_t uValue) {
    switch (eParamType) {
        case tolan::DAX_SOURCE_CHANNEL_ENCODED_PIC_SIZE:
            // The width is in the low 16 bits and the height in the next 16, the reverse of
            // uResolutionIndex in a key frame request: 0x02D00500 gives 1280 by 720.
            OnEncodedSize(static_cast<uint16_t>(uValue), static_cast<uint16_t>(uValue >> 16));
            return KRO_S_OK;
        case tolan::DAX_SOURCE_CHANNEL_ENCODED_FPS:
            OnEncodedFrameRate(static_cast<uint32_t>(uValue));
            return KRO_S_OK;
        case tolan::DAX_SOURCE_CHANNEL_ENCODED_PARAMETER:
            // Here uValue is the address of the channel's struct. It is read only during this
            // call, and null is tested in OnEncodedParameters.
            return OnEncodedParameters(reinterpret_cast<const tolan::EncodedParameters*>(uValue));
        default:
            return KRO_S_OK;
    }
}

void CKroVideoEncoder::OnEncodedSize(uint32_t uWidth, uint32_t uHeight) {
    const TrackOperation operation = Operation(kParameterChanged, "DAX_SOURCE_CHANNEL_ENCODED_PIC_SIZE");
    const bool bExternal = Is(kExternalEncoder);
    // Stored before the observers run, so a callback that reads the figures back finds the new
    // size.
    m_uiMaxEncWidth_STAT = uWidth;
    m_uiMaxEncHeight_STAT = uHeight;
    KRO_ENCODER_LOG(Info, operation << (bExternal ? ", w=" : ", m_uiMaxEncWidth_STAT=") << uWidth
                                    << (bExternal ? ",h=" : ",m_uiMaxEncHeight_STAT=") << uHeight);
    // The capture list makes the tail once, before NotifyObservers starts, and operation and
    // bExternal are locals. Keep it so: a call to Tail() or Is() after the observer's call would
    // touch an encoder that may be gone.
    m_links.observers.NotifyObservers<Observer>([&, tail = Tail()](Observer& observer) {
        observer.OnEncodedResolutionUpdate(uWidth, uHeight);
        if (bExternal) {
            KRO_INFO(operation << ", OnEncodedResolutionUpdate called" << tail);
        } else {
            KRO_INFO(operation << ", OnEncodedResolutionUpdate called, pLocalObs = " << &observer << tail);
        }
    });
}

void CKroVideoEncoder::OnEncodedFrameRate(uint32_t uFrameRate) {
    const TrackOperation operation = Operation(kParameterChanged, "DAX_SOURCE_CHANNEL_ENCODED_FPS");
    // Taken into a local because it is needed again after the observer's call, when members must
    // not be read.
    const bool bLogged = Is(kExternalEncoder);
    m_uiMaxEncFramerate_STAT = uFrameRate;
    if (bLogged) {
        KRO_ENCODER_LOG(Info, operation << ", fps=" << uFrameRate);
    }
    m_links.observers.NotifyObservers<Observer>([&, tail = Tail()](Observer& observer) {
        observer.OnEncodedFrameRateUpdate(uFrameRate);
        if (bLogged) {
            KRO_INFO(operation << ", OnEncodedFrameRateUpdate called" << tail);
        }
    });
}

// Unlike the size and the frame rate, this report does not go to the observers: it is stored and
// logged, and hosts can read it with GetOption.
KroResult CKroVideoEncoder::OnEncodedParameters(const tolan::EncodedParameters* pReport) {
    const TrackOperation operation = Operation(kParameterChanged, "DAX_SOURCE_CHANNEL_ENCODED_PARAMETER");
    if (!pReport) {
        return Missing(operation, "p");
    }
    const KroVideoEncodeConfiguration config = LargestLayerOf(*pReport);
    // This is the member that SetEncodeConfiguration compares with. If the host set 1280x720 and
    // the channel then reports 640x360, setting 1280x720 again counts as a change and goes to the
    // encoder once more.
    m_stEncodeConfig.Store(config);
    KRO_ENCODER_LOG(Info, operation << (Is(kExternalEncoder) ? ", \t\t\t\t\t\t\t\t\t\t\t\t " : ", ")
                                    << "iMaxHeight=" << config.iMaxHeight << ",iMaxWidth=" << config.iMaxWidth
                                    << ",iMaxFrameRate=" << config.iMaxFrameRate
                                    << ",iMaxSpacialLayer=" << config.iMaxSpacialLayer);
    return KRO_S_OK;
}

KroResult CKroVideoEncoder::OnNotifySourceBitrateInfo(uint32_t dwMinBw, uint32_t dwMaxBw, uint32_t dwMaxSubscribeBw) {
    // The record takes the maximum first, while the parameters start with the minimum.
    // OnUpLinkStat reads the maximum from here, and KroTrackOption_Bandwidth returns the whole
    // record.
    m_stSourceBandwidth.Store({dwMaxBw, dwMinBw, dwMaxSubscribeBw});
    if (!Is(kExternalEncoder)) {
        KRO_ENCODER_LOG(Detail, Operation("OnNotifySourceBitrateInfo")
                                    << ", dwMinBw=" << dwMinBw << ",dwMaxBw=" << dwMaxBw << ",dwMaxSubscribeBw"
                                    << dwMaxSubscribeBw);
    }
    return KRO_S_OK;
}

KroResult CKroVideoEncoder::OnNotifyStreamBandwidthChanged(uint32_t uNumStreams,
                                                           const tolan::EncodedStreamInfo* pStreams) {
    const TrackOperation operation = Operation("OnNotifyStreamBandwidthChanged");
    KRO_ENCODER_LOG(Info, operation << ", uNumStreams = " << uNumStreams);
    // One record is built for all observers and lives on this stack, so the pointer they get is
    // good only until their callback returns.
    const KroEncodedStreamBandwidth record = ToStreamBandwidth(m_links.base.Label(), uNumStreams, pStreams);
    m_links.observers.NotifyObservers<Observer>([&, tail = Tail()](Observer& observer) {
        observer.OnStreamBandwidthUpdate(&record);
        KRO_INFO(operation << ", OnStreamBandwidthUpdate called, pLocalObs = " << &observer << tail);
    });
    return KRO_S_OK;
}

// The next three are only logged: hosts get these figures from the statistics entity.

KroResult CKroVideoEncoder::OnNotifyVideoEncoderBitrateInfo(uint32_t dwInstantBitrate, uint32_t dwAverageBitrate) {
    // The external encoder's line uses other labels for the same two numbers; neither number is
    // stored here.
    const bool bExternal = Is(kExternalEncoder);
    KRO_ENCODER_LOG(Detail,
                    Operation("OnNotifyVideoEncoderBitrateInfo")
                        << (bExternal ? ", m_uiInstantEncBitrate_STAT=" : ", dwInstantBitrate=") << dwInstantBitrate
                        << (bExternal ? ", m_uiAverageEncBitrate_STAT=" : ",dwAverageBitrate=") << dwAverageBitrate);
    return KRO_S_OK;
}

// The external encoder takes the report without a line, and the third number is not used for any
// encoder.
KroResult CKroVideoEncoder::OnNotifyIDRInfo(uint32_t dwIDRReqNum, uint32_t dwIDRSentNum, uint32_t) {
    if (!Is(kExternalEncoder)) {
        KRO_ENCODER_LOG(Detail, Operation("OnNotifyIDRInfo")
                                    << ", dwIDRReqNum=" << dwIDRReqNum << ",dwIDRSentNum=" << dwIDRSentNum);
    }
    return KRO_S_OK;
}

KroResult CKroVideoEncoder::OnNotifyResDownChangeInfo(uint32_t uScrMaxFS, uint32_t uActualMaxFS, int32_t eDownType) {
    // The screen-share track takes this report under its own name.
    const TrackOperation operation = Is(kShareEncoder)
                                         ? TrackOperation{"CKroLocalScreenShareTrackNew", "OnNotifyResDownChangeInfo"}
                                         : Operation("OnNotifyResDownChangeInfo");
    // Besides the line nothing follows from a lowered resolution here: no member changes and no
    // observer is called.
    KRO_ENCODER_LOG(Detail, operation << ", uScrMaxFS=" << uScrMaxFS << ",uActualMaxFS=" << uActualMaxFS
                                      << ",eDownType=" << eDownType);
    return KRO_S_OK;
}

}  // namespace kro
