#pragma once

#include "core/KroMediaEventNotifier.h"
#include "core/KroOutValue.h"
#include "platform/util/KroObject.h"
#include "track/KroMediaTrackBase.h"

namespace kro {

/// The level that every track is built on; T is the track's interface. It holds the reference count and the observers,
/// offers no interface id, and answers KRO_E_NOTIMPL wherever only a concrete track can know better:
///
///     class CKroFooTrack : public CKroObject<Offers<IKroFooTrack, IKroRTPPackObject>,
///                                            WithObservers<CKroVideoTrack<IKroFooTrack>, IKroVideoRenderObserver>,
///                                            ISomeEngineSink> {
///     public:
///         CKroFooTrack() : CKroObject("IKroFooTrack", KroTrackRole_Local) {}
///
/// See CKroMediaTrackBase for the state, the locks and the threads.
template <typename T>
class CKroMediaTrack : public CKroObject<Offers<>, CKroMediaEventNotifier<T>, IKroRTPPackObject>,
                       public CKroMediaTrackBase {
public:
    /// `pInterfaceName` is T's name, a literal.
    CKroMediaTrack(const char* pInterfaceName, KroTrackRole eRole)
        : CKroMediaTrackBase(this, pInterfaceName), m_eRole(eRole) {}

    KroResult GetTrackRole(KroTrackRole* pRole) override { return WriteOut(pRole, m_eRole); }
    KroResult GetTrackState(KroTrackState* pState) override { return WriteOut(pState, m_eState.load()); }
    KroResult GetTrackLabel(uint32_t* pLabel) override { return WriteOut(pLabel, Label()); }
    KroResult GetSessionType(uint8_t* pType) override { return WriteOut(pType, m_uHostSessionType.load()); }

    KroResult SetTrackLabel(uint32_t uLabel) override {
        m_uLabel = uLabel;
        return KRO_S_OK;
    }

    KroResult SetSessionType(uint8_t uType) override {
        m_uHostSessionType = uType;
        return KRO_S_OK;
    }

    KroResult SetCodec(IKroMediaCodec* pCodec) override {
        if (!pCodec) {
            return KRO_E_INVALIDARG;
        }
        m_pCodec.Store(pCodec);
        return KRO_S_OK;
    }

    KroResult GetCodec(IKroMediaCodec** ppCodec) override {
        return ppCodec ? WriteOut(ppCodec, m_pCodec.Load().Detach()) : KRO_E_INVALIDARG;
    }

    KroResult SwitchCodec(IKroMediaCodec*) override { return KRO_S_OK; }

    KroResult SetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) override {
        return SetMediaOption(eOption, pValue, uSize);
    }

    KroResult GetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) override {
        return GetMediaOption(eOption, pValue, uSize);
    }

    KroResult InitKroConfig(uint32_t uCallId, KroSessionType eSessionType, int32_t /*iDirection*/) override {
        return BindConfig(uCallId, eSessionType);
    }

    KroResult SetTrackRTPChannel(nasp::IRTPChannel* pChannel) override { return SetRTPChannel(pChannel); }

    KroResult SetRTPChannel(nasp::IRTPChannel* pChannel) override {
        ExchangeRTPChannel(pChannel);
        return KRO_S_OK;
    }

    KroResult GetRTPChannel(nasp::IRTPChannel** ppChannel) override { return WriteOut(ppChannel, RTPChannel().Get()); }

    KroResult ConfigRTPChannel(const KroRTPChannelConfig* pConfig) override {
        return CallRTPChannel(
            [&](nasp::IRTPChannel& channel) { return channel.Configure(pConfig) == KRO_S_OK ? KRO_S_OK : KRO_E_FAIL; });
    }

    KroResult ReceiveRTPPacket(const uint8_t* pData, uint32_t uLength, uint8_t uFlag) override {
        return CallReceivingChannel(
            [&](nasp::IRTPChannel& channel) { return channel.ReceiveRTPPacket(pData, uLength, uFlag); });
    }

    KroResult ReceiveRTPPackage(IKroMediaPackage* pPackage) override {
        return CallReceivingChannel([&](nasp::IRTPChannel& channel) { return channel.ReceiveRTPPackage(pPackage); });
    }

    KroResult SendEvent(KroTrackEvent, void*, uint32_t) override { return KRO_E_NOTIMPL; }
    KroResult Start(bool) override { return KRO_E_NOTIMPL; }
    KroResult StartCaptureEngine() override { return KRO_E_NOTIMPL; }
    KroResult StopCaptureEngine() override { return KRO_E_NOTIMPL; }
    KroResult StartPlaybackEngine() override { return KRO_E_NOTIMPL; }
    KroResult StopPlaybackEngine() override { return KRO_E_NOTIMPL; }
    KroResult DisposeAudioUnit4IOS() override { return KRO_E_NOTIMPL; }
    KroResult MandatoryStartOrStopAudioUnit(bool) override { return KRO_E_NOTIMPL; }
    KroResult Stop() override { return KRO_E_NOTIMPL; }
    KroResult Uninit() override { return KRO_E_NOTIMPL; }

private:
    const KroTrackRole m_eRole;
    std::atomic<uint8_t> m_uHostSessionType{1};
};

}  // namespace kro
