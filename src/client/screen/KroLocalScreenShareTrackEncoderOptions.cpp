// The options that concern the encoder, the encode control and the content type.
#include <algorithm>
#include <memory>

#include "core/KroSaturate.h"
#include "platform/util/YqSystem.h"
#include "screen/KroLocalScreenShareTrackOptionCall.h"

namespace kro {
namespace {

constexpr uint32_t kMostSubscribedStreams = 4;
constexpr std::string_view kModelWithoutWindowEncoding = "ThinkPad X1 Carbon";

}  // namespace

class CKroLocalScreenShareTrackNew::EncoderSetter : public OptionCall {
public:
    using OptionCall::OptionCall;

    std::optional<KroResult> Apply(KroTrackOption eOption, void* pValue, uint32_t uSize);

private:
    KroResult PassToBase(void* pValue, uint32_t uSize) const {
        return m_track.Base::SetOption(m_eOption, pValue, uSize);
    }

    // A failure is logged as `pCall`, unless that is null. Only Require misses the channel.
    KroResult Require(const char* pCall, const ChannelSetting& setting) const {
        return m_track.RequireParam(m_operation, pCall, setting);
    }
    KroResult Offer(const char* pCall, const ChannelSetting& setting) const {
        return m_track.CheckedChannel(m_operation, pCall, m_track.SetChannelParam(setting));
    }

    KroResult SetEncodeConfiguration(const KroVideoEncodeConfiguration& config) const {
        KRO_OPTION_LOG(Info, m_operation << ", video encode configuration changed to: maxWidth=" << config.iMaxWidth
                                         << ",maxHeight=" << config.iMaxHeight << ",maxFPS=" << config.iMaxFrameRate
                                         << ",spacialLayer=" << config.iMaxSpacialLayer << kScreenShareTag);
        if (!m_track.SourceChannel()) {
            return m_track.MissingChannel(m_operation);
        }
        if (m_track.m_nCaptureDownSampleMaxHeight.exchange(config.iMaxHeight) != config.iMaxHeight) {
            m_track.SendBlock(tolan::DAX_CAPTURE_DOWNSAMPLE_MAX_HEIGHT, config.iMaxHeight);
        }
        m_track._UpdateEncodeControlSourceInfo(kUnchanged, kUnchanged, SaturatingCast<int32_t>(config.iMaxFrameRate));
        return KRO_S_OK;
    }

    KroResult SetMaxCapability(void* pValue, uint32_t uSize) const {
        const KroResult result = PassToBase(pValue, uSize);
        if (result == KRO_S_OK) {
            m_track._UpdateMaxFrameSizeFpsToCapture();
        }
        return result;
    }

    KroResult _UpdateVideoSubscribeStream(KroVideoMultiStreamSubscription& wanted) const {
        if (!m_track.SourceChannel()) {
            return m_track.MissingChannel(m_operation);
        }
        if (wanted.uNumbStreams == 0 || wanted.uNumbStreams > kMostSubscribedStreams) {
            return KRO_E_INVALIDARG;
        }
        // Without simulcast the encoder is told the count of all streams, and the first one only.
        const uint32_t uCopied = m_track.m_bEnalbeSimulcastAVC ? wanted.uNumbStreams : 1;
        const KroResult result =
            m_track.SubscribeStreams(Own("_UpdateVideoSubscribeStream"), wanted, uCopied, kCapabilityAll);
        m_track._UpdateMaxFrameSizeFpsToCapture();
        return result;
    }

    /// A request that is turned down reads 0 in the host's own value afterwards.
    KroResult SetHardwareEncoding(void* pValue, uint32_t uSize) const {
        if (pValue && uSize == sizeof(uint8_t)) {
            auto& uWanted = *static_cast<uint8_t*>(pValue);
            if (uWanted != 0 && VetoesHardware()) {
                uWanted = 0;
            }
            LogCheckpoint("hardware encode", uWanted);
        }
        return PassToBase(pValue, uSize);
    }

    bool VetoesHardware() const {
        const auto veto = [this](bool bApplies, const char* pReason) {
            if (bApplies) {
                KRO_OPTION_LOG(Info, m_operation << " disableHardWareEncoder : " << pReason << kScreenShareTag);
            }
            return bApplies;
        };
        const bool bModel = veto(GetCapturerShareType() == KroShareTypeWindow &&
                                     kro_get_devicemodel().find(kModelWithoutWindowEncoding) != std::string::npos,
                                 "device model in black list");
        const bool bText =
            veto(!m_track.m_bEnableAutoContentTypeDetect && m_track.m_content.Type() == KroContentType_Text,
                 "for text sharing");
        return bModel || bText;
    }

    eKroShareType GetCapturerShareType() const {
        eKroShareType eType = KroShareTypeNull;
        return m_track.CallEngine(KRO_E_FAIL, &Engine::GetShareType, &eType) == KRO_S_OK ? eType : KroShareTypeNull;
    }

    KroResult EnableAV1(bool bOn) const {
        m_track.m_bEnableAV1 = bOn;
        LogValue("EnableAV1", bOn);
        return Offer(nullptr, {tolan::DAX_VIDEO_ENABLE_AV1, bOn});
    }

    KroResult DisableAV1Encode(bool bOn) const {
        m_track.m_bDisableAV1Encode = bOn;
        LogValue("m_bDisableAV1Encode", bOn);
        return Offer("SetParams(DAX_VIDEO_DISABLE_AV1_ENCODE, ulValue, NULL, 0)",
                     {tolan::DAX_VIDEO_DISABLE_AV1_ENCODE, bOn});
    }

    KroResult DisableAV1InNormalShare(bool bOn) const {
        m_track.m_bDisableAV1EncodeInNormalShare = bOn;
        LogValue("m_bDisableAV1EncodeInNormalShare", bOn);
        return Offer("SetParams(DAX_VIDEO_DISABLE_AV1_ENCODE_IN_NORMAL_SHARE, ulValue, NULL, 0)",
                     {tolan::DAX_VIDEO_DISABLE_AV1_ENCODE_IN_NORMAL_SHARE, bOn});
    }

    KroResult EnableAV1RGBEncoding(bool bOn) const {
        m_track.m_bEnableAV1RGBEncoding = bOn;
        LogValue("EnableAV1RGBEncoding", bOn);
        return Offer(nullptr, {tolan::DAX_VIDEO_ENABLE_AV1_RGB_ENCODING, bOn});
    }

    /// The stored flag is sent even when the value is refused.
    KroResult SetLandscapeForce(void* pValue, uint32_t uSize) const {
        const KroResult result = PassToBase(pValue, uSize);
        m_track.SendBlock(tolan::DAX_LANDSCAPE_FORCE, m_track.m_bLandscapeForce.load());
        return result;
    }

    KroResult EnableCVO(void* pValue, uint32_t uSize) const {
        const KroResult result = PassToBase(pValue, uSize);
        const auto pCamera = m_track.m_pVideoCapEngine.Load();
        if (result != KRO_S_OK || !pCamera) {
            return result;
        }
        const bool bOn = m_track.m_bEnableCVO;
        return m_track.Checked(
            Own("SetOption(KroTrackOption_EnableCVO"),
            "m_pVideoCapEngine->SetOption(DAX_CAPENGINE_OPTION_ENABLE_CVO, (void *)&m_bEnableCVO, sizeof(m_bEnableCVO))",
            pCamera->SetOption(tolan::DAX_CAPENGINE_OPTION_ENABLE_CVO, &bOn, sizeof(bOn)));
    }

    KroResult SetMaxPayloadSize(uint32_t uSize) const {
        KRO_OPTION_LOG(Info, m_operation << " uMaxPayloadSize = " << uSize << kScreenShareTag);
        return Require("SetParams(DAX_MAX_PAYLOAD_SIZE, uMaxPayloadSize, NULL, 0)",
                       {tolan::DAX_MAX_PAYLOAD_SIZE, uSize});
    }

    void SetDownSampleBound(const char* pName, std::atomic<int32_t>& field, tolan::ChannelParam eParam,
                            int32_t iHeight) const {
        LogValue(pName, iHeight);
        field = iHeight;
        m_track.SendLimit(eParam, iHeight);
        m_track._UpdateMaxFrameSizeFpsToCapture();
    }

    void SetMinHeight(int32_t iHeight) const {
        SetDownSampleBound("nSourceDownSampleMinHeight", m_track.m_nCaptureDownSampleMinHeight,
                           tolan::DAX_CAPTURE_DOWNSAMPLE_MIN_HEIGHT, iHeight);
    }

    void SetMaxHeight(int32_t iHeight) const {
        SetDownSampleBound("nSourceDownSampleMaxHeight", m_track.m_nCaptureDownSampleMaxHeight,
                           tolan::DAX_CAPTURE_DOWNSAMPLE_MAX_HEIGHT, iHeight);
    }

    void SetCodecMode(uint32_t eMode) const {
        if (m_track.m_bEnableAutoContentTypeDetect || !m_track.SourceChannel()) {
            return;
        }
        if (const uint32_t eOld = m_track.m_eScreenCodecMode.exchange(eMode); eOld != eMode) {
            KRO_OPTION_LOG(Info, Checkpoint{m_operation} << ",old=" << eOld << ",new=" << eMode);
            m_track.SetChannelParam({tolan::DAX_SCREEN_CODEC_MODE, eMode});
        }
    }

    void SetShareMode(uint32_t nValue) const {
        LogValue("nValue", nValue);
        m_track._UpdateShareOverVideoPipeline(nValue != 0);
    }

    KroResult SetSourceInfo(const KroShareSourceInfo& info) const {
        if (info.iWidth <= 0 || info.iHeight <= 0) {
            return KRO_E_INVALIDARG;
        }
        m_track._UpdateEncodeControlSourceInfo(info.iWidth, info.iHeight, SaturatingCast<int32_t>(info.fFrameRate));
        return KRO_S_OK;
    }

    KroResult SendPerformanceSetting(const ChannelSetting& setting) const {
        const bool bHasChannel = static_cast<bool>(m_track.SourceChannel());
        const KroResult result = m_track.SetChannelParam(setting, KRO_E_NOTREADY);
        if (result != KRO_S_OK) {
            KRO_OPTION_LOG(Error, Plain{m_operation} << (bHasChannel ? ", set channel params failed"
                                                                     : ", m_pVideoSourceChannel is null")
                                                     << kScreenShareTag);
        }
        return result;
    }

    KroResult SetSpcFpsInfo(const KroShareSpcFpsInfo& given) const {
        std::unique_ptr<KroShareSpcFpsEntry[]> pEntries;
        if (given.uCount != 0 && given.pEntries) {
            pEntries.reset(new (std::nothrow) KroShareSpcFpsEntry[given.uCount]);
            if (!pEntries) {
                return KRO_E_OUTOFMEMORY;
            }
            std::copy_n(given.pEntries, given.uCount, pEntries.get());
        }
        KroShareSpcFpsInfo info{given.uCount, pEntries.get()};
        return SendPerformanceSetting(BlockSetting(tolan::DAX_SHARE_SPC_FPS_INFO, info));
    }

    KroResult SetDpcStatus(uint32_t uStatus) const {
        return SendPerformanceSetting(BlockSetting(tolan::DAX_NEW_SHARE_DPC_STATUS, uStatus));
    }

    KroResult EnableAutoDetection(bool bOn) const {
        m_track.m_bEnableAutoContentTypeDetect = bOn;
        LogCheckpoint("m_bEnableAutoContentTypeDetect", bOn);
        if (m_track.SourceChannel()) {
            m_track.m_content.RestartDetection();
        }
        return Require("SetParams(DAX_VIDEO_CONTENT_DETECT, lEnableAutoContentTypeDetect, NULL, 0)",
                       {tolan::DAX_VIDEO_CONTENT_DETECT, bOn});
    }

    KroResult UseAIContentDetect(bool bOn) const {
        LogCheckpoint("m_bUsingAIContentDetect", bOn);
        return Require("SetParams(DAX_VIDEO_CONTENT_DETECT_BY_AI, lUsingAIContentDetect, NULL, 0)",
                       {tolan::DAX_VIDEO_CONTENT_DETECT_BY_AI, bOn});
    }

    KroResult UseAIOCR(bool bOn) const {
        LogCheckpoint("m_bUsingAIOCR", bOn);
        return Require("SetParams(DAX_VIDEO_OCR_BY_AI, lUsingAIOCR, NULL, 0)", {tolan::DAX_VIDEO_OCR_BY_AI, bOn});
    }

    void SetContentType(eKroContentType eType) const {
        LogValue("eKroContentType", eType);
        m_track._UpdateKroContentType(eType, true);
    }

    void SetTemporalLayers(uint32_t nValue) const {
        LogValue("nValue", nValue);
        if (nValue != 0 && m_track.SourceChannel() && m_track.m_nTemporalLayerNum.exchange(nValue) != nValue) {
            m_track.SendBlock(tolan::DAX_TEMPORAL_LAYER_NUM, nValue);
        }
    }

    void SetAV1Speed(int32_t nValue) const {
        LogValue("nValue", nValue);
        if (m_track.m_nAV1EncoderSpeed.exchange(nValue) != nValue) {
            m_track.SendBlock(tolan::DAX_AV1_ENCODER_SPEED, nValue);
        }
    }

    KroResult EnableHighFidelity(uint8_t uByte) const {
        LogCheckpoint("m_bEnableHighFidelityHfpsShare", uByte);
        return Offer("SetParams(DAX_HIGH_FIDELITY_HFPS, lEnableHighFidelityHfps, NULL, 0)",
                     {tolan::DAX_HIGH_FIDELITY_HFPS, uByte != 0});
    }
};

std::optional<KroResult> CKroLocalScreenShareTrackNew::EncoderSetter::Apply(KroTrackOption eOption, void* pValue,
                                                                            uint32_t uSize) {
    using Self = EncoderSetter;
    static constexpr OptionRow<Self> kRows[] = {
        {KRO_OPTION(KroTrackOption_VideoEncodeConfiguraion),
         Exactly<KroVideoEncodeConfiguration>(Method<&Self::SetEncodeConfiguration>)},
        {KRO_OPTION(KroTrackOption_VideoEncodeMaxCapability),
         Bytes(sizeof(KroVideoCapabilityRecord), Method<&Self::SetMaxCapability>)},
        {KRO_OPTION(KroTrackOption_VideoMultiStreamSubscribe),
         Fills<KroVideoMultiStreamSubscription>(Method<&Self::_UpdateVideoSubscribeStream>)},
        {KRO_OPTION(KroTrackOption_EnableHardwareVideoCapencoder), Unchecked(Method<&Self::SetHardwareEncoding>)},
        {KRO_OPTION(KroTrackOption_EnableAV1), Exactly<bool>(Method<&Self::EnableAV1>)},
        {KRO_OPTION(KroTrackOption_DisableAV1Encode), Exactly<bool>(Method<&Self::DisableAV1Encode>)},
        {KRO_OPTION(KroTrackOption_DisableAV1EncodeInNormalShare),
         Exactly<bool>(Method<&Self::DisableAV1InNormalShare>)},
        {KRO_OPTION(KroTrackOption_EnableAV1RGBEncoding), Exactly<bool>(Method<&Self::EnableAV1RGBEncoding>)},
        {KRO_OPTION(KroTrackOption_LandscapeForce), Unchecked(Method<&Self::SetLandscapeForce>)},
        {KRO_OPTION(KroTrackOption_EnableCVO), Unchecked(Method<&Self::EnableCVO>)},
        {KRO_OPTION(KroTrackOption_MaxPayloadSize), Exactly<uint32_t>(Method<&Self::SetMaxPayloadSize>)},
        {KRO_OPTION(KroTrackOption_MaxScreenCaptureDownSampleMinHeight), Exactly<int32_t>(Method<&Self::SetMinHeight>)},
        {KRO_OPTION(KroTrackOption_MaxScreenCaptureDownSampleMaxHeight), Exactly<int32_t>(Method<&Self::SetMaxHeight>)},
        {KRO_OPTION(KroTrackOption_ConfigSceenCodeCMode), Exactly<uint32_t>(Method<&Self::SetCodecMode>)},
        {KRO_OPTION(KroTrackOption_ConfigSceenShareMode), Exactly<uint32_t>(Method<&Self::SetShareMode>)},
        {KRO_OPTION(KroTrackOption_ConfigSourceInfo), Exactly<KroShareSourceInfo>(Method<&Self::SetSourceInfo>),
         kNullIsSilent},
        {KRO_OPTION(KroTrackOption_ConfigShareSpcFpsInfo), Exactly<KroShareSpcFpsInfo>(Method<&Self::SetSpcFpsInfo>)},
        {KRO_OPTION(KroTrackOption_SetNewShareDpcStatus), Exactly<uint32_t>(Method<&Self::SetDpcStatus>)},
        {KRO_OPTION(KroTrackOption_EnableAutoContentTypeDetect), Exactly<bool>(Method<&Self::EnableAutoDetection>)},
        {KRO_OPTION(KroTrackOption_UsingAIContentDetect), Exactly<bool>(Method<&Self::UseAIContentDetect>)},
        {KRO_OPTION(KroTrackOption_UsingAIOCR), Exactly<bool>(Method<&Self::UseAIOCR>)},
        {KroTrackOption_SetShareContentType, "SetShareContentType",
         Exactly<eKroContentType>(Method<&Self::SetContentType>)},
        {KRO_OPTION(KroTrackOption_TemporalLayerNum), Exactly<uint32_t>(Method<&Self::SetTemporalLayers>)},
        {KRO_OPTION(KroTrackOption_AV1_ENCODER_SPEED), Exactly<int32_t>(Method<&Self::SetAV1Speed>)},
        {KRO_OPTION(KroTrackOption_EnableHighFidelityHfpsShare), Exactly<uint8_t>(Method<&Self::EnableHighFidelity>)},
    };
    return Run<Self>(kRows, eOption, pValue, uSize);
}

KroResult CKroLocalScreenShareTrackNew::SetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) {
    std::optional<KroResult> result = EncoderSetter(*this, "SetOption").Apply(eOption, pValue, uSize);
    if (!result) {
        result = SetCaptureOption(eOption, pValue, uSize);
    }
    return result ? *result : Base::SetOption(eOption, pValue, uSize);
}

}  // namespace kro
