// The options that shape what the microphone track sends.
#include <algorithm>
#include <cstring>

#include "audio_send/KroLocalAudioOptions.h"
#include "platform/audio/ZubCodecTable.h"

namespace kro {
namespace {

constexpr uint32_t kDefaultEncodeSampleRate = 24000;
constexpr uint32_t kFullbandSampleRate = 48000;
/// Bytes per second, headers included.
constexpr uint32_t k64KbpsCodecBandwidth = 11776;
constexpr uint32_t kOtherCodecBandwidth = 5120;

// The option carries the head of the record; the tuning values behind it stay as the engine has them.
KroResult SetAdaptiveBandwidth(const AudioOptionCall& call, void* pHead, uint32_t uLength) {
    KroAdaptiveBandwidthConfig config = AdaptiveBandwidth(*call.pEngine);
    std::memcpy(static_cast<void*>(&config), pHead, uLength);
    return call.pEngine->SetAdaptiveBandwidthConfig(&config);
}

void GetAdaptiveBandwidth(const AudioOptionCall& call, void* pHead, uint32_t uLength) {
    const KroAdaptiveBandwidthConfig config = AdaptiveBandwidth(*call.pEngine);
    std::memcpy(pHead, &config, uLength);
}

template <ZubResult (IZubAudioEngine::*pSet)(int32_t, bool)>
constexpr auto SwitchesChannel() {
    return Exactly<bool>([](const AudioOptionCall& call, bool b) { return (*call.pEngine.*pSet)(call.iChannel, b); });
}

ZubResult GetVad(const AudioOptionCall& call, bool* pEnabled) {
    int32_t iMode = 0;
    return call.pEngine->GetVADStatus(call.iChannel, pEnabled, &iMode);
}

ZubResult GetDropSeconds(const AudioOptionCall& call, bool* pEnabled) {
    int32_t iIntervalMs = 0;
    return call.pEngine->GetDropSeconds(call.iChannel, &iIntervalMs, pEnabled);
}

ZubResult GetFec(const AudioOptionCall& call, bool* pEnabled) {
    return call.pEngine->GetFECStatus(call.iChannel, pEnabled);
}

template <ZubEngineOption eOption>
constexpr auto AsksEngineOption() {
    const auto ask = [](const AudioOptionCall& call, void* pOut, uint32_t uLength) {
        return call.pEngine->GetOption(eOption, pOut, uLength);
    };
    return Bytes(0, ask, SizeRule::kMinimum);
}

}  // namespace

CKroLocalAudioTrack::OptionCall::Table CKroLocalAudioTrack::OptionCall::SendingSetters() {
    using Self = OptionCall;
    static constexpr auto kSampleRate = [](Self& call, uint32_t uRate) {
        return call.HasChannel() ? call.pEngine->SetEncodeSampleRate(call.iChannel, call.EncodeSampleRate(uRate))
                                 : ZUB_OK;
    };
    static constexpr OptionRow<Self> kRows[] = {
        {KRO_OPTION(KroTrackOption_SendingData), Exactly<uint8_t>(Method<&Self::SetSendingData>), kNeedsTransport},
        {KRO_OPTION(KroTrackOption_VID), Exactly<KroVidList>(Method<&Self::SetVids>)},
        {KRO_OPTION(KroTrackOption_EnableMusicMode), Exactly<bool>(Method<&Self::SetMusicMode>)},
        {KRO_OPTION(KroTrackOption_EnableVAD), Exactly<uint8_t>(Method<&Self::SetVad>)},
        {KRO_OPTION(KroTrackOption_EnableDropSeconds), Exactly<bool>(Method<&Self::SetDropSeconds>)},
        {KRO_OPTION(KroTrackOption_EnableOpusVBR), SwitchesChannel<&IZubAudioEngine::SetOpusVBR>(), kNeedsChannel},
        {KRO_OPTION(KroTrackOption_EncodedBandwidth), AtLeast<uint32_t>(kSampleRate), kRaw},
        {KRO_OPTION(KroTrackOption_SI_QSBID), Exactly<uint32_t>(Method<&Self::SetQSBId>)},
        {KRO_OPTION(KroTrackOption_Cid), Unchecked(Method<&Self::SetCid>), kRaw},
        {KRO_OPTION(KroTrackOption_EnableFEC), SwitchesChannel<&IZubAudioEngine::SetFECStatus>(), kNeedsChannel},
        {KRO_OPTION(KroTrackOption_FullbandMusicMode), Exactly<uint8_t>(Method<&Self::SetFullbandMusic>),
         kNeedsChannel},
        {KRO_OPTION(KroTrackOption_FullbandSpeechMode), Exactly<uint8_t>(Method<&Self::SetFullbandSpeech>),
         kNeedsChannel},
        {KRO_OPTION(KroTrackOption_AdaptiveBandwidthConfig),
         Bytes(kKroAdaptiveBandwidthOptionSize, Method<SetAdaptiveBandwidth>), kRaw | kRefuseSquashed},
        {KRO_OPTION(KroTrackOption_EnablePellit),
         Exactly<bool>([](Self& call, bool b) { call.track.m_bEnablePellit = b; })},
        {KRO_OPTION(KroTrackOption_CodecDelaySwitch),
         Exactly<bool>([](Self& call, bool b) { call.track.m_bCodecDelaySwitch = b; })},
    };
    return kRows;
}

CKroLocalAudioTrack::OptionCall::Table CKroLocalAudioTrack::OptionCall::SendingGetters() {
    using Self = OptionCall;
    constexpr uint32_t kSizeFirst = kRefuseWithRequiredSize;
    static constexpr OptionRow<Self> kRows[] = {
        {KRO_OPTION(KroTrackOption_SendingData), Yields<bool>(Method<&Self::GetSendingData>), kNeedsTransport},
        {KRO_OPTION(KroTrackOption_Bandwidth), Fills<KroTrackBandwidth>(Method<&Self::GetBandwidth>), kSizeFirst},
        {KRO_OPTION(KroTrackOption_EnableMusicMode), Asks<bool, &IZubAudioEngine::GetMusicMode>()},
        {KRO_OPTION(KroTrackOption_EnableVAD), AsksWith<bool>(Method<GetVad>), kNeedsChannel},
        {KRO_OPTION(KroTrackOption_EnableDropSeconds), AsksWith<bool>(Method<GetDropSeconds>),
         kSizeFirst | kNeedsChannel},
        {KRO_OPTION(KroTrackOption_SI_QSBID), Yields<uint32_t>([](Self& call) { return call.track.m_uQSBId.load(); })},
        {KRO_OPTION(KroTrackOption_EnableFEC), AsksWith<bool>(Method<GetFec>), kNeedsChannel},
        {KRO_OPTION(KroTrackOption_FullbandMusicMode),
         Yields<bool>([](Self& call) { return call.track.m_bFullbandMusic.load(); })},
        {KRO_OPTION(KroTrackOption_FullbandSpeechMode),
         Yields<bool>([](Self& call) { return call.track.m_bFullbandSpeech.load(); })},
        {KRO_OPTION(KroTrackOption_AdaptiveBandwidthConfig),
         Bytes(kKroAdaptiveBandwidthOptionSize, Method<GetAdaptiveBandwidth>), kSizeFirst},
        {KRO_OPTION(KroTrackOption_PellitEncHPVersion), AsksEngineOption<ZubEngineOption_PellitEncoderVersion>(),
         kRaw | kRefuseSizeless},
        {KRO_OPTION(KroTrackOption_PellitDecHPVersion), AsksEngineOption<ZubEngineOption_PellitDecoderVersion>(),
         kRaw | kRefuseSizeless},
    };
    return kRows;
}

KroResult CKroLocalAudioTrack::OptionCall::SetMusicMode(bool bMusic) {
    track.m_bMusicMode = bMusic;
    const ZubResult result = pEngine->SetMusicMode(bMusic);
    if (!HasChannel()) {
        return result;
    }
    AudioCodecEntry codec;
    pEngine->GetSendCodec(iChannel, &codec);
    if (codec.iPayloadType == ZubPayloadType_None) {
        pEngine->GetCodecByIndex(kZubDefaultCodecIndex, &codec);
        pEngine->SetSendCodec(iChannel, codec, false);
    }
    if (codec.iPayloadType != ZubPayloadType_Opus) {
        return KRO_S_OK;
    }
    RetuneOpus();
    return pEngine->SetChannelMusicMode(iChannel, bMusic);
}

// Music goes without error correction, and without voice detection unless the engine wants to keep that.
void CKroLocalAudioTrack::OptionCall::RetuneOpus() {
    pEngine->SetEncodeSampleRate(iChannel, EncodeSampleRate(kDefaultEncodeSampleRate));
    bool bVadAllowed = !track.m_bMusicMode;
    if (track.m_bMusicMode) {
        pEngine->GetKeepVADInMusicMode(&bVadAllowed);
    }
    pEngine->SetVADStatus(iChannel, bVadAllowed && track.m_bEnableVAD, kZubDefaultVADMode);
    pEngine->SetFECStatus(iChannel, !track.m_bMusicMode);
}

uint32_t CKroLocalAudioTrack::OptionCall::EncodeSampleRate(uint32_t uUnlessFullband) const {
    const bool bFullband = track.m_bMusicMode ? track.m_bFullbandMusic : track.m_bFullbandSpeech;
    return bFullband ? kFullbandSampleRate : uUnlessFullband;
}

KroResult CKroLocalAudioTrack::OptionCall::SetVad(uint8_t uEnable) {
    track.m_bEnableVAD = uEnable != 0;
    const uint8_t uUsed = track.m_bMusicMode ? uint8_t{0} : uEnable;
    KRO_OPTION_INFO(*this,
                    " , enable:" << uUsed << ", m_bEnableVAD:" << uEnable << ", m_bMusicMode:" << track.m_bMusicMode);
    return HasChannel() ? pEngine->SetVADStatus(iChannel, uUsed != 0, kZubDefaultVADMode) : KRO_E_FAIL;
}

KroResult CKroLocalAudioTrack::OptionCall::SetDropSeconds(bool bEnable) {
    track.m_bEnableDropSeconds = bEnable;
    return HasChannel() ? pEngine->SetDropSeconds(iChannel, kZubDropSecondsIntervalMs, bEnable) : KRO_E_FAIL;
}

void CKroLocalAudioTrack::OptionCall::SetQSBId(uint32_t uId) {
    track.m_uQSBId = uId;
    if (pTransport) {
        KRO_OPTION_INFO(*this, ", CSI = " << uId);
        pTransport->SetQSBIdForSI(uId);
    } else {
        KRO_OPTION_TRACE(*this, KroTraceLevel_Warning, ", NO transport");
    }
}

KroResult CKroLocalAudioTrack::OptionCall::SetCid(void* pText, uint32_t uLength) {
    if (!IsValidCid(pText, uLength)) {
        return Refuse();
    }
    const KroResult result = track.SetMediaOption(KroTrackOption_Cid, pText, uLength);
    SetAudioEngineOption(ZubProcessOption_SendCallId, pText, uLength);
    return result;
}

// It takes effect with the next change of the music mode or the sample rate.
void CKroLocalAudioTrack::OptionCall::SetFullbandMusic(uint8_t enable) {
    track.m_bFullbandMusic = enable != 0;
    KRO_OPTION_INFO(*this, " for EnableFullbandAudio toggle" << KRO_PAIR(enable) << ", result = " << KRO_S_OK);
}

KroResult CKroLocalAudioTrack::OptionCall::SetFullbandSpeech(uint8_t enable) {
    track.m_bFullbandSpeech = enable != 0;
    const KroResult result = OkOrFail(pEngine->SetFullbandVoip(iChannel, enable != 0));
    KRO_OPTION_INFO(*this, " for EnableFullbandVoip toggle" << KRO_PAIR(enable) << ", result = " << result);
    return result;
}

void CKroLocalAudioTrack::OptionCall::GetBandwidth(KroTrackBandwidth& bandwidth) {
    const AudioCodecEntry codec = track.SendCodec();
    const int32_t iType = codec.iPayloadType;
    if (iType != ZubPayloadType_Opus) {
        const bool b64Kbps =
            iType == ZubPayloadType_PCMU || iType == ZubPayloadType_PCMA || iType == ZubPayloadType_G722;
        bandwidth.uMaxBandwidth = bandwidth.uMinBandwidth = b64Kbps ? k64KbpsCodecBandwidth : kOtherCodecBandwidth;
    } else if (const KroAdaptiveBandwidthConfig config = AdaptiveBandwidth(*pEngine); config.bEnable) {
        const auto uBitrate = static_cast<uint32_t>(codec.iBitrate);
        bandwidth.uMaxBandwidth = std::min(config.uMaxBW, uBitrate) / 8;
        bandwidth.uMinBandwidth = std::min(config.uMinBW, uBitrate) / 8;
    } else {
        bandwidth.uMaxBandwidth = bandwidth.uMinBandwidth = FixedOpusBandwidth(codec.iBitrate);
    }
}

}  // namespace kro
