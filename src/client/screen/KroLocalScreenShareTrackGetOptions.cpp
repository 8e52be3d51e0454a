#include "core/KroSaturate.h"
#include "screen/KroLocalScreenShareTrackOptionCall.h"

namespace kro {

class CKroLocalScreenShareTrackNew::Getter : public OptionCall {
public:
    using OptionCall::OptionCall;

    std::optional<KroResult> Apply(KroTrackOption eOption, void* pValue, uint32_t uSize);

private:
    template <auto pField>
    auto Field() const {
        return (m_track.*pField).load();
    }

    /// The largest picture that would be captured.
    KroVideoEncodeConfiguration GetEncodeConfiguration() const {
        FrameSize size = kMaxCaptureSizes[m_track.m_eMaxSharingVideoQuality];
        if (const int32_t iMaxHeight = m_track.m_nCaptureDownSampleMaxHeight; iMaxHeight > 0) {
            const FrameSize source{m_track.m_nSourceWidth, m_track.m_nSourceHeight};
            const FrameSize shape = source.IsEmpty() ? size : source;
            const int64_t iWidth = int64_t{iMaxHeight} * shape.iWidth / shape.iHeight;
            size = {SaturatingCast<int32_t>(static_cast<double>(iWidth)), iMaxHeight};
        }
        return {size.iWidth, size.iHeight, 1, static_cast<float>(m_track.m_nFPSMax)};
    }

    KroResult GetSubscription(KroVideoMultiStreamSubscription& value) const {
        if (!m_track.SourceChannel()) {
            return m_track.MissingChannel(m_operation);
        }
        if (m_track.m_bEnalbeSimulcastAVC) {
            return m_track.Base::GetOption(m_eOption, &value, sizeof(value));
        }
        KroVideoCapabilityRecord capability{};
        const KroResult result = m_track.CheckedChannel(
            m_operation, "GetParams(DAX_MAX_ENCODER_CAPABILITY, uValue, &stEncCapability, sizeof(stEncCapability))",
            m_track.ReadBlock(tolan::DAX_MAX_ENCODER_CAPABILITY, capability));
        if (result == KRO_S_OK) {
            WriteOnlyStream(value, capability);
        }
        return result;
    }

    void WriteOnlyStream(KroVideoMultiStreamSubscription& value, const KroVideoCapabilityRecord& capability) const {
        value.uNumbStreams = 1;
        KRO_OPTION_LOG(Info, m_operation << " pVideoSubscribeMulStr->uNumStreams = " << value.uNumbStreams);
        if (capability.nNumVids > KRO_MAX_VIDS) {
            KRO_OPTION_LOG(Warning,
                           m_operation << ", too many vids, nNumVids = " << capability.nNumVids << kScreenShareTag);
        }
        KroVideoCapabilityRecord& stream = value.streams[0];
        CopyCapability(stream, capability, kCapabilityReferences);
        KRO_OPTION_LOG(
            Info, m_operation << ", MaxBitRate = " << stream.MaxBitRate << ", MaxFPS = " << stream.MaxFPS
                              << ", MaxFS = " << stream.MaxFS << ", MaxMBPS = " << stream.MaxMBPS
                              << ", MaxWidth = " << stream.MaxWidth << ", MaxHeight = " << stream.MaxHeight
                              << ", MaxNumRef = " << stream.MaxNumRef << ", MaxNalUnitSize = " << stream.MaxNalUnitSize
                              << ", ProfileLevelID = " << stream.ProfileLevelID << ", uNumVids = " << stream.nNumVids);
    }

    KroResult MissingEngine() const {
        KRO_OPTION_LOG(Error, Plain{m_operation} << ", invalid screen capture" << kScreenShareTag);
        return KRO_E_INVALIDPOINTER;
    }

    KroResult GetCaptureStatus(eKroExternalCapturerStatus& eStatus) const {
        const RefPtr<Engine> pEngine = m_track.m_pScreenCapturer.Load();
        if (!pEngine) {
            return MissingEngine();
        }
        eStatus = KroExternalCapturerStatus_Uninitialized;
        const KroResult result = pEngine->GetCapturerStatus(&eStatus);
        KRO_OPTION_LOG(Info,
                       Plain{m_operation} << ", eStatus = " << eStatus << ", result = " << result << kScreenShareTag);
        return result;
    }

    KroResult GetStartAsync(uint8_t& bAsync) const {
        return m_track.m_pScreenCapturer.Load() ? WriteOut(&bAsync, uint8_t{1}) : MissingEngine();
    }

    eKroScreenCaptureMode GetCaptureMode() const {
        const eKroScreenCaptureMode eMode = m_track.m_eKroScreenCaptureMode;
        LogValue("m_eKroScreenCaptureMode", eMode);
        return eMode;
    }

    uint32_t GetUpCount() const { return m_track.m_performance.UpCount(); }
    uint32_t GetDownCount() const { return m_track.m_performance.DownCount(); }
    bool CanDown() const { return m_track._GetNewShareDpcCanDown(); }
    bool CanUp() const { return m_track._GetNewShareDpcCanUp(); }
};

std::optional<KroResult> CKroLocalScreenShareTrackNew::Getter::Apply(KroTrackOption eOption, void* pValue,
                                                                     uint32_t uSize) {
    using Self = Getter;
    static constexpr OptionRow<Self> kRows[] = {
        {KRO_OPTION(KroTrackOption_VideoEncodeConfiguraion),
         Yields<KroVideoEncodeConfiguration>(Method<&Self::GetEncodeConfiguration>)},
        {KRO_OPTION(KroTrackOption_VideoMultiStreamSubscribe),
         Fills<KroVideoMultiStreamSubscription>(Method<&Self::GetSubscription>), kNullIsMissing},
        {KRO_OPTION(KroTrackOption_DisableAV1Encode), Yields<bool>(Method<&Self::Field<&Track::m_bDisableAV1Encode>>)},
        {KRO_OPTION(KroTrackOption_DisableAV1EncodeInNormalShare),
         Yields<bool>(Method<&Self::Field<&Track::m_bDisableAV1EncodeInNormalShare>>)},
        {KRO_OPTION(KroTrackOption_EnableAV1RGBEncoding),
         Yields<bool>(Method<&Self::Field<&Track::m_bEnableAV1RGBEncoding>>)},
        {KRO_OPTION(KroTrackOption_CaptureStatus), Fills<eKroExternalCapturerStatus>(Method<&Self::GetCaptureStatus>),
         kRefuseInPlainWords},
        {KRO_OPTION(KroTrackOption_CaptureStartAsync), Fills<uint8_t>(Method<&Self::GetStartAsync>),
         kRefuseInPlainWords},
        {KRO_OPTION(KroTrackOption_MaxScreenCaptureDownSampleMinHeight),
         Yields<int32_t>(Method<&Self::Field<&Track::m_nCaptureDownSampleMinHeight>>)},
        {KRO_OPTION(KroTrackOption_MaxScreenCaptureDownSampleMaxHeight),
         Yields<int32_t>(Method<&Self::Field<&Track::m_nCaptureDownSampleMaxHeight>>)},
        {KRO_OPTION(KroTrackOption_ConfigCaptureMode), Yields<eKroScreenCaptureMode>(Method<&Self::GetCaptureMode>)},
        {KRO_OPTION(KroTrackOption_GetNewShareDpcUpActionCnt), Yields<uint32_t>(Method<&Self::GetUpCount>)},
        {KRO_OPTION(KroTrackOption_GetNewShareDpcDownActionCnt), Yields<uint32_t>(Method<&Self::GetDownCount>)},
        {KRO_OPTION(KroTrackOption_GetNewShareDpcCanDown), Yields<bool>(Method<&Self::CanDown>)},
        {KRO_OPTION(KroTrackOption_GetNewShareDpcCanUp), Yields<bool>(Method<&Self::CanUp>)},
    };
    return Run<Self>(kRows, eOption, pValue, uSize);
}

KroResult CKroLocalScreenShareTrackNew::GetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) {
    const std::optional<KroResult> result = Getter(*this, "GetOption").Apply(eOption, pValue, uSize);
    return result ? *result : Base::GetOption(eOption, pValue, uSize);
}

}  // namespace kro
