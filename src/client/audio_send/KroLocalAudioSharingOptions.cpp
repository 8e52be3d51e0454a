// The codec and the options of the sharing track. An id without a row is refused; none reaches the template levels.
#include "audio_send/KroAudioOptionCall.h"
#include "audio_send/KroLocalAudioSharingTrack.h"
#include "platform/audio/ZubCodecTable.h"

namespace kro {
namespace {

using Manager = AudioChannelManagerInterface;

/// Shared audio goes at this rate whatever the host's codec says.
constexpr int32_t kOpusBitrate = 60000;
/// Bytes per second, headers included.
constexpr uint32_t kOtherCodecBandwidth = 9216;

KroResult SetSampleRate(const AudioOptionCall& call, uint32_t uRate) {
    if (!call.HasChannel()) {
        return KRO_S_OK;
    }
    const ZubResult result = call.pEngine->SetEncodeSampleRate(call.iChannel, uRate);
    KRO_OPTION_INFO(call, ", m_CodecChannelId = " << call.iChannel << " , encode fs = " << uRate);
    return result;
}

// The getter's line names the setter too.
KroResult LogFec(const AudioOptionCall& call, uint8_t enable, ZubResult result) {
    KRO_OPTION_INFO(
        call, ", SetFECStatus(), m_CodecChannelId = " << call.iChannel << KRO_PAIR(enable) << ", result = " << result);
    return result;
}

KroResult SetFec(const AudioOptionCall& call, uint8_t uEnable) {
    return LogFec(call, uEnable, call.pEngine->SetFECStatus(call.iChannel, uEnable != 0));
}

KroResult GetFec(const AudioOptionCall& call, uint8_t& uOut) {
    if (!call.pEngine) {
        KRO_OPTION_TRACE(call, KroTraceLevel_Error, ", pEngine == nullptr");
        return KRO_E_FAIL;
    }
    bool bEnabled = false;
    const ZubResult result = call.pEngine->GetFECStatus(call.iChannel, &bEnabled);
    uOut = bEnabled;
    return LogFec(call, bEnabled, result);
}

KroResult SetSubscribeStereo(const AudioOptionCall& call, uint8_t enable) {
    const ZubResult result = call.pEngine->SetContentAudioSubscribeStereo(enable != 0);
    KRO_OPTION_INFO(call, ", SetContentAudioSubscribeStereo()" << KRO_PAIR(enable) << ", result = " << result);
    return result;
}

}  // namespace

/// The owner of the sharing track's option tables. A getter may find the engine gone.
struct CKroLocalAudioSharingTrack::OptionCall : AudioOptionCall {
    using Mode = std::atomic<uint32_t> CKroLocalAudioSharingTrack::*;

    /// A mode that the channel manager refuses is not kept.
    template <ZubResult (Manager::*pSet)(uint32_t), Mode pMode>
    KroResult SetMode(uint32_t uMode) {
        const ZubResult result = (*pManager.*pSet)(uMode);
        if (result == ZUB_OK) {
            track.*pMode = uMode;
        }
        KRO_OPTION_INFO(*this, ", mode = " << track.*pMode);
        return result;
    }

    template <Mode pMode>
    uint32_t GetMode() {
        KRO_OPTION_INFO(*this, ", mode = " << track.*pMode);
        return track.*pMode;
    }

    void GetBandwidth(KroTrackBandwidth& bandwidth) {
        const AudioCodecEntry codec = track.SendCodec();
        bandwidth.uMaxBandwidth = bandwidth.uMinBandwidth =
            codec.iPayloadType == ZubPayloadType_Opus ? FixedOpusBandwidth(codec.iBitrate) : kOtherCodecBandwidth;
    }

    static constexpr Mode kSharingMode = &CKroLocalAudioSharingTrack::m_eAudioSharingMode;
    static constexpr Mode kTransportMode = &CKroLocalAudioSharingTrack::m_eAudioSharingTransportMode;

    CKroLocalAudioSharingTrack& track;
};

KroResult CKroLocalAudioSharingTrack::SetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) {
    using Call = OptionCall;
    constexpr uint32_t kSilent = kRefuseSilently;
    static constexpr OptionRow<Call> kRows[] = {
        {KRO_OPTION(KroTrackOption_SendingData), Exactly<uint8_t>(Method<&Call::SetSendingData>), kNeedsTransport},
        {KRO_OPTION(KroTrackOption_VID), Exactly<KroVidList>(Method<&Call::SetVids>)},
        {KRO_OPTION(KroTrackOption_EnableEC),
         Exactly<bool>([](Call& call, bool b) { call.pManager->SetSharingECStatus(b); }), kNeedsManager},
        {KRO_OPTION(KroTrackOption_EncodedBandwidth), Exactly<uint32_t>(Method<SetSampleRate>), kRaw | kSilent},
        {KRO_OPTION(KroTrackOption_EnableFEC), Exactly<uint8_t>(Method<SetFec>), kNamesChannel},
        {KRO_OPTION(KroTrackOption_AudioSharingMode),
         Exactly<uint32_t>(Method<&Call::SetMode<&Manager::SetAudioSharingMode, Call::kSharingMode>>),
         kRaw | kNeedsManager},
        {KRO_OPTION(KroTrackOption_AudioSharingTransportMode),
         Exactly<uint32_t>(Method<&Call::SetMode<&Manager::SetAudioSharingTransportMode, Call::kTransportMode>>),
         kRaw | kNeedsManager},
        {KRO_OPTION(KroTrackOption_AudioSharingSubscribeStereo), Exactly<uint8_t>(Method<SetSubscribeStereo>), kRaw},
        {KRO_OPTION(KroTrackOption_EnablePellit),
         Exactly<bool>([](Call& call, bool b) { call.track.m_bEnablePellit = b; })},
    };
    Call call{BeginOption("CKroLocalAudioSharingTrack::SetOption", m_pEngine.LockOrExpired("SetOption"), pValue, uSize),
              *this};
    return call.pEngine ? ApplyAudioOption<Call>(kRows, call, eOption).value_or(KRO_E_INVALIDARG) : KRO_E_FAIL;
}

KroResult CKroLocalAudioSharingTrack::GetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) {
    using Call = OptionCall;
    static constexpr OptionRow<Call> kRows[] = {
        {KRO_OPTION(KroTrackOption_SendingData), Yields<bool>(Method<&Call::GetSendingData>), kNeedsTransport},
        {KRO_OPTION(KroTrackOption_Bandwidth), Fills<KroTrackBandwidth>(Method<&Call::GetBandwidth>),
         kRefuseWithRequiredSize},
        {KRO_OPTION(KroTrackOption_EnableEC),
         Yields<bool>([](Call& call) { return call.pManager->GetSharingECStatus(); }), kNeedsManager},
        {KRO_OPTION(KroTrackOption_EnableFEC), Fills<uint8_t>(Method<GetFec>), kNamesChannel},
        {KRO_OPTION(KroTrackOption_AudioSharingMode), Yields<uint32_t>(Method<&Call::GetMode<Call::kSharingMode>>)},
        {KRO_OPTION(KroTrackOption_AudioSharingTransportMode),
         Yields<uint32_t>(Method<&Call::GetMode<Call::kTransportMode>>)},
    };
    Call call{BeginOption("CKroLocalAudioSharingTrack::GetOption", m_pEngine.Lock(), pValue, uSize), *this};
    return ApplyAudioOption<Call>(kRows, call, eOption).value_or(KRO_E_INVALIDARG);
}

KroResult CKroLocalAudioSharingTrack::SetCodec(IKroMediaCodec* pCodec) {
    AudioEnginePtr pEngine;
    const auto payloadType = ChoosePayloadType(pCodec, pEngine);
    if (!payloadType) {
        return KRO_E_FAIL;
    }
    if (*payloadType == SendCodec().iPayloadType) {
        return KRO_S_OK;
    }
    const auto pManager = m_pAudioChannelManager.Load();
    if (!pManager) {
        return KRO_E_INVALIDPOINTER;
    }
    AudioCodecEntry codec = LookUpCodec(*pEngine, *payloadType);
    if (codec.iPayloadType == ZubPayloadType_Opus) {
        codec.iBitrate = kOpusBitrate;
        KRO_INFO_THIS("CKroLocalAudioSharingTrack::SetCodec, OPUS Codec Bandwidth = " << codec.iBitrate);
    }
    StoreSendCodec(codec);
    pManager->SetSharingSendCodec(codec);
    return KRO_S_OK;
}

}  // namespace kro
