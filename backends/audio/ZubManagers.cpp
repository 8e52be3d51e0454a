// The objects that an engine hands out beside itself.
#include "backends/audio/ZubEngine.h"

namespace zub {
namespace {

// Passes the calls about channels on to the core's sender: there is one managed channel for
// capture and one for sharing. Most other setters just keep their value under their own name
// through __func__. The matching getter finds it by spelling out the setter's name as a string, so
// renaming a setter without changing that string leaves its getter asking for a name that is no
// longer written.
class CChannelManager final : public CCoreFace<AudioChannelManagerInterface> {
public:
    using CCoreFace::CCoreFace;

    int32_t CreateChannel(int32_t iFlags) override {
        // A forced answer of the journal creates no channel. The caller then gets kZubNoChannel
        // and not the forced value, because this method answers with a channel's number and not
        // with a ZubResult.
        return YqJournal(__func__, iFlags) ? kZubNoChannel : Sender().CreateChannel(ZubFlow_Capture);
    }
    ZubResult SetSendCodec(const kro::AudioCodecEntry& codec) override {
        // The name is spelled out with its interface, where __func__ would give the bare
        // SetSendCodec.
        return SetCodec("AudioChannelManagerInterface::SetSendCodec", Sender().ManagedChannel(), codec);
    }

    int32_t CreateSharingChannel(int32_t iFlags) override {
        return YqJournal(__func__, iFlags) ? kZubNoChannel : Sender().CreateChannel(ZubFlow_Sharing);
    }
    ZubResult SetSharingSendCodec(const kro::AudioCodecEntry& codec) override {
        return SetCodec(__func__, Sender().SharingChannel(), codec);
    }
    ZubResult GetSharingSendStatistics(ZubSendStatistics* pStatistics) override {
        // Without a sharing channel the answer is ZUB_E_CHANNEL_NOT_FOUND and pStatistics stays
        // untouched, since the channel supplies both the id and the statistics to report.
        const CSendChannel* pChannel = Sender().SharingChannel();
        return pChannel ? Settings().ReportValue(__func__, pChannel->Id(), pStatistics, pChannel->Statistics())
                        : ZUB_E_CHANNEL_NOT_FOUND;
    }
    uint32_t GetSharingStatisticValue() override { return Sender().SharingDelay(); }
    ZubResult SetAudioSyncInterface(AudioSyncInterface* pSync) override {
        // The journal is told whether an interface was given, not its address.
        YqJournal(__func__, pSync != nullptr);
        Sender().sharingSync.Set(pSync);
        return ZUB_OK;
    }
    // Muting acts on the sender's sharingGain and not on a channel, so it needs no sharing channel
    // to exist. IsSharingMuted asks the same gain.
    ZubResult MuteSharing(bool bMute) override { return SetMute(__func__, Sender().sharingGain, bMute); }
    ZubResult IsSharingMuted(bool* pbMuted) override { return GetMute(__func__, Sender().sharingGain, pbMuted); }

    ZubResult SetSharingScenario(int32_t iScenario) override { return Keep(__func__, iScenario); }
    ZubResult SetAudioSharingMode(uint32_t uMode) override { return Keep(__func__, uMode); }
    ZubResult SetAudioSharingTransportMode(uint32_t uMode) override { return Keep(__func__, uMode); }
    ZubResult SetSharingECStatus(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult SetECType(int32_t eType, bool bApplyNow) override { return Keep(__func__, eType, bApplyNow); }
    // The key is the name of the method that kept the value, not of this one.
    ZubResult GetECType(int32_t* peType) override { return Recall(__func__, {"SetECType"}, peType); }
    ZubResult SetVesnaAECOpt(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult GetVesnaAECOpt(bool* pbEnabled) override { return Recall(__func__, {"SetVesnaAECOpt"}, pbEnabled); }
    ZubResult SetDesktopVesnaAECOpt(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult GetDesktopVesnaAECOpt(bool* pbEnabled) override {
        return Recall(__func__, {"SetDesktopVesnaAECOpt"}, pbEnabled);
    }
    ZubResult SetStereoAEC(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult GetStereoAEC(bool* pbEnabled) override { return Recall(__func__, {"SetStereoAEC"}, pbEnabled); }
    ZubResult UpdateMobileSTVersion(bool bUpdate) override { return Keep(__func__, bUpdate); }
    ZubResult GetMobileSTVersion(bool* pbUpdated) override {
        return Recall(__func__, {"UpdateMobileSTVersion"}, pbUpdated);
    }
    ZubResult SetPlaybackNREnable(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult GetPlaybackNREnable(bool* pbEnabled) override {
        return Recall(__func__, {"SetPlaybackNREnable"}, pbEnabled);
    }
    ZubResult SetVORNEnable(uint8_t uEnable) override { return Keep(__func__, uEnable); }
    ZubResult GetVORNEnable(uint8_t* puEnabled) override { return Recall(__func__, {"SetVORNEnable"}, puEnabled); }
    // The answer is a plain bool, so there is no result code to return and no pointer to check:
    // the kept number is read directly, and anything but zero counts as on.
    bool GetSharingECStatus() override { return Settings().Value({"SetSharingECStatus"}) != 0; }
    ZubResult UpdateBNRVersion(uint8_t uVersion, bool bCapture) override {
        // The direction is passed twice: first to tell the two directions apart, then among the
        // values of the call. GetBNRVersion puts the same bCapture into its key, so a version set
        // with bCapture true is asked for with bCapture true.
        return Settings().Keep(bCapture, __func__, uVersion, bCapture);
    }
    ZubResult GetBNRVersion(uint8_t* puVersion, bool bCapture) override {
        return Recall(__func__, {"UpdateBNRVersion", 0, bCapture}, puVersion);
    }
    ZubResult SetAGCOptimalParamData(const KroAgcParamData* pData) override {
        // A length equal to the size of the array is refused too, so what is read stays inside
        // data with at least one byte to spare: were data 8 bytes long, 7 would pass and 8 would
        // not. The null check has to come first, as the length is read through the pointer.
        if (!pData || pData->length >= sizeof(pData->data)) {
            return ZUB_E_INVALID_PARAMETER;
        }
        YQ_PROBE(__func__, pData->length);
        // The bytes are handed over with their length, so they may contain zeros and need no
        // terminator.
        return Settings().PutBytes(__func__, 0, pData->data, pData->length);
    }

private:
    CSender& Sender() const { return Core().sender; }

    // Shared by both codec setters. The caller passes its own name, because __func__ in here would
    // be SetCodec for both. The probe comes before the check of the channel, so a call made too
    // early, while pChannel is still null, passes it as well before it fails with
    // ZUB_E_CHANNEL_NOT_FOUND.
    static ZubResult SetCodec(const char* pCall, CSendChannel* pChannel, const kro::AudioCodecEntry& codec) {
        YQ_PROBE(pCall, codec.iPayloadType, codec.iBitrate);
        return pChannel ? pChannel->SetCodec(codec) : ZUB_E_CHANNEL_NOT_FOUND;
    }
};

// Opens and closes devices through the core's openDevices, whose streams the engine serves. The
// formats and options set here are only kept as settings: InitDevice and SetDeviceFormat open
// nothing and do not check the format, which OpenDevice does with the format that it is given
// itself.
class CDeviceManager final : public CCoreFace<DeviceManagerInterface> {
public:
    using CCoreFace::CCoreFace;

    ZubResult InitDevice(const AudioDeviceDescriptor& device, const EngineAudioFormat& format) override {
        return KeepFormat(__func__, device, format);
    }
    ZubResult SetDeviceFormat(const AudioDeviceDescriptor& device, const EngineAudioFormat& format) override {
        return KeepFormat(__func__, device, format);
    }
    ZubResult OpenDevice(const AudioDeviceDescriptor& device, const EngineAudioFormat& format,
                         DeviceHandler* pHandler) override {
        YQ_PROBE(__func__, CoreIdOf(device), pHandler != nullptr);
        // The lambda holds the arguments by reference, so it must have run by the time this method
        // returns.
        return Core().Run([&] { return Core().openDevices.Open(device, format, pHandler); });
    }
    ZubResult CloseDevice(const AudioDeviceDescriptor& device, DeviceHandler* pHandler) override {
        // A forced answer changes only what the caller is told. The streams are removed in either
        // case, so that no handler stays in use after the client has closed it.
        const auto forced = YqJournal(__func__, CoreIdOf(device), pHandler != nullptr);
        Core().openDevices.Close(device, pHandler);
        return forced.value_or(ZUB_OK);
    }
    // The caller gets a plain pointer to a member of this manager and no share in its ownership,
    // so the pointer is good only as long as the manager lives.
    ZubResult GetVolumeControl(IZUBVolumeControl** ppControl) override {
        YQ_PROBE(__func__);
        if (!ppControl) {
            return ZUB_E_INVALID_PARAMETER;
        }
        *ppControl = &m_noDevice;
        return ZUB_OK;
    }

    // The descriptor is ignored: the mode is kept once for all devices, not for each.
    ZubResult SetExclusiveMode(const AudioDeviceDescriptor&, bool bExclusive) override {
        return Keep(__func__, bExclusive);
    }
    ZubResult SetPlayOption(bool bOption) override { return Keep(__func__, bOption); }
    ZubResult SetCaptureOption(bool bOption) override { return Keep(__func__, bOption); }
    ZubResult SetIOSVPIOEnable(bool bEnable) override {
        return Keep("DeviceManagerInterface::SetIOSVPIOEnable", bEnable);
    }
    ZubResult SetCaptureRawDataEnable(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult SetPlaybackRawDataEnable(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult SetTrainSolutionFlag(bool bEnable) override { return Keep(__func__, bEnable); }
    ZubResult DeviceManagerMethod13(int32_t iValue) override { return Keep(__func__, iValue); }

private:
    // Both callers pass their own names, so that their formats are kept under different ones. Of
    // the descriptor only the flow goes along, so two devices of the same flow are not told apart.
    // A stereo format of 48000 Hz and 16 bits is kept as the flow, 2, 48000 and 16.
    ZubResult KeepFormat(const char* pCall, const AudioDeviceDescriptor& device, const EngineAudioFormat& format) {
        return Keep(pCall, device.flow, format.nChannels, format.nSamplesPerSec, format.wBitsPerSample);
    }

    // Belongs to this manager alone. The streams of openDevices take their devices from CHardware,
    // so they do not play or capture through this one.
    CVirtualDevice m_noDevice;
};

class CMetricsSink final : public CCoreFace<IZubAudioMetricsDataSink> {
public:
    using CCoreFace::CCoreFace;

    ZubResult ReportMetrics(int32_t eId, const ZubMetricsRecord* pRecord, const uint32_t* puLength) override {
        // The length must match the record exactly; a shorter or a longer one is refused, as its
        // fields could lie elsewhere. Both pointers are tested before the length is read.
        if (!pRecord || !puLength || *puLength != sizeof(*pRecord)) {
            return ZUB_E_INVALID_PARAMETER;
        }
        YQ_PROBE(__func__, eId, pRecord->eEvent, pRecord->uSendBitRate, pRecord->uReceiveBitRate);
        // Filed under the name of the call and eId, so records with different ids stay apart.
        Settings().Put(__func__, eId,
                       {pRecord->eEvent, pRecord->reserved, pRecord->uSendBitRate, pRecord->uReceiveBitRate});
        return ZUB_OK;
    }
};

/// A forced answer leaves the caller without the object.
template <typename Interface>
std::shared_ptr<Interface> HandOut(const char* pCall, const std::shared_ptr<IZubAudioEngine>& pEngine,
                                   std::shared_ptr<Interface> Managers::*pMember) {
    // The journal comes first, so a call without an engine is journaled too. The cast is not
    // checked at run time: it relies on every IZubAudioEngine given here being a CEngine. The
    // caller gets a copy of the shared pointer and so shares in owning the manager.
    return YqJournal(pCall) || !pEngine ? nullptr : static_cast<CEngine&>(*pEngine).managers.*pMember;
}

}  // namespace

// The three managers are made once and work on the same core. HandOut copies these pointers, so
// asking one engine again gives the same object.
Managers::Managers(const std::shared_ptr<CEngineCore>& pCore)
    : pChannels(std::make_shared<CChannelManager>(pCore)),
      pDevices(std::make_shared<CDeviceManager>(pCore)),
      pMetrics(std::make_shared<CMetricsSink>(pCore)) {}

}  // namespace zub

std::shared_ptr<AudioChannelManagerInterface> AudioChannelManagerInterface::GetChannelManagerInterfaceV11(
    const std::shared_ptr<IZubAudioEngine>& pEngine) {
    // __func__ is taken here and not in HandOut, so that the journal gets the name of the public
    // call.
    return zub::HandOut(__func__, pEngine, &zub::Managers::pChannels);
}

std::shared_ptr<DeviceManagerInterface> DeviceManagerInterface::GetInterfaceV11(
    const std::shared_ptr<IZubAudioEngine>& pEngine) {
    return zub::HandOut(__func__, pEngine, &zub::Managers::pDevices);
}

std::shared_ptr<IZubAudioMetricsDataSink> CZubAudioMetricsDataSinkInterface::GetAudioMetricsDataSinkInterfaceV11(
    const std::shared_ptr<IZubAudioEngine>& pEngine) {
    return zub::HandOut(__func__, pEngine, &zub::Managers::pMetrics);
}
