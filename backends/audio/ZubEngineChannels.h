#pragma once

#include "backends/audio/ZubEngineSettings.h"

namespace zub {

/// The methods of the engine that address a record, sharing or playback channel.
class CEngineChannels : public CEngineSettings {
public:
    using CEngineSettings::CEngineSettings;

    int32_t CreateRecordChannel(int32_t iFlags) override {
        return YqJournal(__func__, iFlags) ? kZubNoChannel : Core().sender.CreateChannel(ZubFlow_Capture);
    }
    ZubResult RegisterSendTransport(int32_t iChannel, IZubAeTransport* pTransport) override {
        YQ_PROBE(__func__, iChannel);
        return With(SendChannel(iChannel), [&](CSendChannel& channel) { channel.transport.Set(pTransport); });
    }
    ZubResult UnregisterSendTransport(int32_t iChannel, IZubAeTransport* pTransport) override {
        YqJournal(__func__, iChannel);
        return With(SendChannel(iChannel), [&](CSendChannel& channel) { channel.transport.Remove(pTransport); });
    }
    ZubResult SetSendCodec(int32_t iChannel, const kro::AudioCodecEntry& codec, bool bDelaySwitch) override {
        YQ_PROBE(__func__, iChannel, codec.iPayloadType, bDelaySwitch);
        return With(SendChannel(iChannel), [&](CSendChannel& channel) { return channel.SetCodec(codec); });
    }
    ZubResult GetSendCodec(int32_t iChannel, kro::AudioCodecEntry* pCodec) override {
        return Ask(__func__, iChannel, SendChannel(iChannel), pCodec, &CSendChannel::Codec);
    }
    ZubResult GetSendStatistics(int32_t iChannel, ZubSendStatistics* pStatistics) override {
        return Ask(__func__, iChannel, SendChannel(iChannel), pStatistics, &CSendChannel::Statistics);
    }

    ZubResult AfterSendCodecChanged(int32_t iChannel, int32_t iFlags) override {
        return KeepFor(__func__, iChannel, iFlags);
    }
    ZubResult SetTrackIdentity(int32_t iChannel, uint64_t uIdentity) override {
        return KeepFor(__func__, iChannel, uIdentity);
    }
    ZubResult SetChannelSetting(int32_t iChannel, uint8_t uValue, int32_t iFlags) override {
        return KeepFor(__func__, iChannel, uValue, iFlags);
    }
    ZubResult SetEncodeSampleRate(int32_t iChannel, uint32_t uSampleRate) override {
        return KeepFor(__func__, iChannel, uSampleRate);
    }
    ZubResult SetVADStatus(int32_t iChannel, bool bEnable, int32_t iMode) override {
        return KeepFor(__func__, iChannel, bEnable, iMode);
    }
    ZubResult GetVADStatus(int32_t iChannel, bool* pbEnabled, int32_t* piMode) override {
        return RecallFor(__func__, "SetVADStatus", iChannel, pbEnabled, piMode);
    }
    ZubResult SetFECStatus(int32_t iChannel, bool bEnable) override { return KeepFor(__func__, iChannel, bEnable); }
    ZubResult GetFECStatus(int32_t iChannel, bool* pbEnabled) override {
        return RecallFor(__func__, "SetFECStatus", iChannel, pbEnabled);
    }
    ZubResult SetDropSeconds(int32_t iChannel, int32_t iIntervalMs, bool bEnable) override {
        return KeepFor(__func__, iChannel, iIntervalMs, bEnable);
    }
    ZubResult GetDropSeconds(int32_t iChannel, int32_t* piIntervalMs, bool* pbEnabled) override {
        return RecallFor(__func__, "SetDropSeconds", iChannel, piIntervalMs, pbEnabled);
    }
    ZubResult SetChannelMusicMode(int32_t iChannel, bool bMusic) override {
        return KeepFor(__func__, iChannel, bMusic);
    }
    ZubResult SetOpusVBR(int32_t iChannel, bool bEnable) override { return KeepFor(__func__, iChannel, bEnable); }
    ZubResult SetFullbandVoip(int32_t iChannel, bool bEnable) override { return KeepFor(__func__, iChannel, bEnable); }

    int32_t CreatePlayChannel() override { return YqJournal(__func__) ? kZubNoChannel : Core().player.CreateChannel(); }
    ZubResult DeletePlayChannel(int32_t iChannel) override {
        YQ_PROBE(__func__, iChannel);
        return Core().player.DeleteChannel(iChannel);
    }
    ZubResult InsertPlayChannelPacket(int32_t iChannel, const ZubAudioPacket* pPacket, uint8_t,
                                      const ZubRecvExtraInfo*) override {
        if (!pPacket) {
            return ZUB_E_INVALID_PARAMETER;
        }
        YQ_PROBE(__func__, iChannel, pPacket->uPayloadType, pPacket->uSequence, pPacket->uLength);
        return With(PlayChannel(iChannel), [&](CPlayChannel& channel) { return channel.Insert(*pPacket); });
    }
    ZubResult SetPlayChannelVolume(uint32_t uVolume, uint32_t nType, int32_t iChannel) override {
        YQ_PROBE(__func__, uVolume, nType, iChannel);
        return With(PlayChannel(iChannel), [&](CPlayChannel& channel) { return channel.gain.SetVolume(uVolume); });
    }
    ZubResult GetPlayChannelVolume(uint32_t* puVolume, uint32_t, int32_t iChannel) override {
        return AskPlay(__func__, iChannel, puVolume, [](CPlayChannel& channel) { return channel.gain.uVolume.load(); });
    }
    ZubResult GetPlayChannelPlayoutTimestamp(int32_t iChannel, uint32_t* puTimestamp) override {
        return AskPlay(__func__, iChannel, puTimestamp, &CPlayChannel::PlayoutTimestamp);
    }
    ZubResult UpdatePlayChannelRTPInfo(int32_t iChannel, uint32_t uRoundTripMs, int32_t* piMinSequence,
                                       uint32_t* puSSRC) override {
        YQ_PROBE(__func__, iChannel, uRoundTripMs);
        if (!piMinSequence || !puSSRC) {
            return ZUB_E_INVALID_PARAMETER;
        }
        return With(PlayChannel(iChannel), [&](CPlayChannel& channel) { channel.GetRtpInfo(*piMinSequence, *puSSRC); });
    }
    ZubResult GetPlayChannelInfo(int32_t iChannel, ZubPlayChannelInfo* pInfo) override {
        return AskPlay(__func__, iChannel, pInfo, &CPlayChannel::Info);
    }
    ZubResult GetPlayChannelJitter(int32_t iChannel, ZubJitterStatistics* pStatistics) override {
        return AskPlay(__func__, iChannel, pStatistics, &CPlayChannel::JitterStatistics);
    }
    ZubReceiveState GetPlayChannelReceiveState(int32_t iChannel) override {
        ZubReceiveState state;
        AskPlay(__func__, iChannel, &state, [](CPlayChannel&) { return ZubReceiveState{}; });
        return state;
    }
    ZubConcealmentState GetPlayChannelConcealmentState(int32_t iChannel) override {
        ZubConcealmentState state;
        AskPlay(__func__, iChannel, &state, &CPlayChannel::ConcealmentState);
        return state;
    }
    ZubResult GetPlayChannelConcealmentMetrics(int32_t iChannel, ZubConcealmentMetrics* pMetrics) override {
        return AskPlay(__func__, iChannel, pMetrics, &CPlayChannel::TakeConcealmentMetrics);
    }
    ZubResult GetPlayChannelFrameSNR(int32_t iChannel, double* pdSnrDb) override {
        return AskPlay(__func__, iChannel, pdSnrDb, [&](CPlayChannel&) { return *pdSnrDb; });
    }
    ZubResult GetPlayChannelEnergy(int32_t iChannel, uint32_t* puEnergy) override {
        return AskPlay(__func__, iChannel, puEnergy, [](CPlayChannel& channel) { return channel.level.MeanSquare(); });
    }
    ZubResult GetPlayChannelVoiceLevel(float* pfLevelDb, int32_t iChannel) override {
        if (iChannel == kZubMixedChannel) {
            return Settings().ReportValue(__func__, iChannel, pfLevelDb, Core().player.level.Decibels());
        }
        return AskPlay(__func__, iChannel, pfLevelDb, [](CPlayChannel& channel) { return channel.level.Decibels(); });
    }

    // Playback channels come and go, so these keep one value for all of them.
    ZubResult TickPlayChannel(int32_t iChannel) override { return IfPlayChannel(iChannel, Keep(__func__, iChannel)); }
    ZubResult SetPlayChannelIdentity(int32_t iChannel, uint64_t uIdentity) override {
        return IfPlayChannel(iChannel, Keep(__func__, iChannel, uIdentity));
    }
    ZubResult SetPlayChannelBufferTime(int32_t iChannel, uint32_t uMinMs, uint32_t uMaxMs) override {
        return IfPlayChannel(iChannel, Keep(__func__, iChannel, uMinMs, uMaxMs));
    }
    ZubResult GetPlayChannelE2EDelay(int32_t iChannel, uint32_t* puFirst, uint32_t* puSecond, uint32_t* puThird,
                                     uint32_t* puFourth) override {
        return IfPlayChannel(iChannel, Recall(__func__, {__func__}, puFirst, puSecond, puThird, puFourth));
    }
    ZubResult GetRxSpeechEnhancementsStats(int32_t iChannel, uint8_t* puFirstFlag, uint8_t* puSecondFlag,
                                           uint32_t* puFirst, uint32_t* puSecond, uint32_t* puThird,
                                           uint32_t* puFourth) override {
        return IfPlayChannel(
            iChannel, Recall(__func__, {__func__}, puFirstFlag, puSecondFlag, puFirst, puSecond, puThird, puFourth));
    }

private:
    CSendChannel* SendChannel(int32_t iChannel) const { return Core().sender.Find(iChannel); }
    std::shared_ptr<CPlayChannel> PlayChannel(int32_t iChannel) const { return Core().player.Find(iChannel); }
    ZubResult IfPlayChannel(int32_t iChannel, ZubResult result) const {
        return PlayChannel(iChannel) ? result : ZUB_E_CHANNEL_NOT_FOUND;
    }

    /// Runs use(channel), which answers a result or nothing.
    template <typename ChannelPtr, typename F>
    static ZubResult With(const ChannelPtr& pChannel, F use) {
        if (!pChannel) {
            return ZUB_E_CHANNEL_NOT_FOUND;
        }
        if constexpr (std::is_void_v<decltype(use(*pChannel))>) {
            use(*pChannel);
            return ZUB_OK;
        } else {
            return use(*pChannel);
        }
    }

    template <typename ChannelPtr, typename Answer, typename Getter>
    ZubResult Ask(const char* pCall, int32_t iChannel, const ChannelPtr& pChannel, Answer* pAnswer, Getter get) {
        return Settings().Report(pCall, iChannel, pAnswer, [&](Answer& answer) {
            return With(pChannel, [&](auto& channel) { answer = std::invoke(get, channel); });
        });
    }

    template <typename Answer, typename Getter>
    ZubResult AskPlay(const char* pCall, int32_t iChannel, Answer* pAnswer, Getter get) {
        return Ask(pCall, iChannel, PlayChannel(iChannel), pAnswer, get);
    }

    template <typename... Args>
    ZubResult KeepFor(const char* pSetter, int32_t iChannel, Args... args) {
        return SendChannel(iChannel) ? Settings().Keep(iChannel, pSetter, iChannel, args...) : ZUB_E_CHANNEL_NOT_FOUND;
    }

    template <typename... Outputs>
    ZubResult RecallFor(const char* pGetter, const char* pSetter, int32_t iChannel, Outputs*... pOutputs) {
        return SendChannel(iChannel) ? Recall(pGetter, {pSetter, 0, iChannel, 1}, pOutputs...)
                                     : ZUB_E_CHANNEL_NOT_FOUND;
    }
};

}  // namespace zub
