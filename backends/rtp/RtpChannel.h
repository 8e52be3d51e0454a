#pragma once

#include <memory>
#include <optional>

#include "backends/rtp/RtpReceiver.h"
#include "platform/util/YqReference.h"

namespace nasp {

/// Gives one of the library's interfaces its reference count.
template <class Interface>
class Referenced : public Interface, private CYqReferenceControlT<CYqMutexThread> {
public:
    uint32_t AddReference() final { return CYqReferenceControlT::AddReference(); }
    uint32_t ReleaseReference() final { return CYqReferenceControlT::ReleaseReference(); }
};

/// The bytes between a package's data offset and the end of its data; nothing when it has none to give.
std::optional<Bytes> ContentOf(kro::IKroMediaPackage* pPackage);

/// Called on any thread. The session's lock guards m_state, apart from its label, which never changes.
class RtpChannel final : public Referenced<IRTPChannel> {
public:
    RtpChannel(std::shared_ptr<RtpSession> pSession, uint32_t uLabel);
    ~RtpChannel() override;

    uint32_t Ssrc() const;

    kro::KroResult ReceiveRTPPacket(const uint8_t* pData, uint32_t uLength, uint8_t uFlag) override;
    kro::KroResult ReceiveRTPPackage(kro::IKroMediaPackage* pPackage) override;
    kro::KroResult SendDTMF(uint8_t uEvent, uint16_t uDuration, uint8_t uVolume) override;
    kro::KroResult Configure(const kro::KroRTPChannelConfig* pConfig) override;
    kro::KroResult AddExternalRenderer(kro::IKroExternalRenderer* pRenderer, bool bDataTerminated,
                                       bool bAlternateKind) override;
    kro::KroResult RemoveExternalRenderer() override;
    kro::KroResult SendMediaData(RTPMediaData* pData) override;
    kro::KroResult SetMediaDataRecvSink(IMediaDataRecvSink* pSink) override;
    kro::KroResult EndSending() override;

private:
    kro::KroResult EndStream();

    const std::shared_ptr<RtpSession> m_pSession;
    const std::shared_ptr<RtpReceiver> m_pReceiver;
    ChannelState m_state;
};

}  // namespace nasp
