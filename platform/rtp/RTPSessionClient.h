#pragma once

#include <cstdint>

#include "kro/KroRTPTypes.h"
#include "platform/PlatformExport.h"
#include "platform/rtp/RTPReferenced.h"
#include "platform/rtp/RTPSessionOptions.h"
#include "platform/rtp/RTPSessionSinks.h"
#include "platform/rtp/RTPSimulcast.h"
#include "platform/rtp/RTPStatistics.h"

namespace kro {
class IKroMediaPackage;
class IKroMediaPackageAllocator;
class IKroMediaTransport;
}  // namespace kro

namespace nasp {

class IRTPChannel;

/// RTP header extensions (RFC 8285).
class IRTPHeaderExtensions {
public:
    /// Binds a URI to the id that was negotiated for it; `uDirections` holds kro::KroStreamDirection bits.
    virtual kro::KroResult RegisterHeaderExtension(const char* sExtURI, uint8_t uExtID, uint32_t uDirections) = 0;
    /// Suspends or resumes a registered extension.
    virtual kro::KroResult HeaderExtensionControl(const char* sExtURI, bool bEnable) = 0;
    virtual kro::KroResult TurnOnRTPHeaderExtensions(SessionType eType, const kro::KroRTPExtensionType* pExtTypes,
                                                     uint8_t uExtCount) = 0;
    virtual kro::KroResult EnumBuiltinRTPHeaderExtensions(SessionType eType,
                                                          kro::IKroRTPExtensionVisitor* pVisitor) = 0;
    virtual kro::KroResult EnableWebRTCAbsCapTimeExtToggle(bool bEnable) = 0;
    virtual kro::KroResult EnableTWCCSeqExtToggle(bool bEnable) = 0;
    /// Either of the two may be null.
    virtual kro::KroResult RegisterRTPExtensionProcessFunc(const char* sExtURI, kro::IKroRTPExtensionBuilder* pBuilder,
                                                           kro::IKroRTPExtensionParser* pParser) = 0;

protected:
    virtual ~IRTPHeaderExtensions() = default;
};

/// One RTP session. Created with no reference; callable on any thread. Replacing the transport, a sink, a callback
/// or an observer returns only when no call into the old one is in flight on another thread. A call that has a
/// namesake in kro::IKroMediaSession means the same.
class IRTPSessionClient : public IRTPReferenced,
                          public IRTPSessionOptions,
                          public IRTPSessionQos,
                          public IRTPSessionSecurity,
                          public IRTPHeaderExtensions,
                          public IRTPSessionStatistics,
                          public IRTPSimulcastRequester {
public:
    /// Takes a reference.
    virtual kro::KroResult SetPackageAllocator(kro::IKroMediaPackageAllocator* pAllocator) = 0;
    virtual kro::KroResult SetTransport(kro::IKroMediaTransport* pTransport) = 0;
    virtual kro::KroResult ReceiveRTCPPacket(kro::IKroMediaPackage* pPackage) = 0;
    virtual kro::KroResult SetSendingFilterSink(ISendingFilterSink* pSink) = 0;

    /// A new channel with no reference, or null; `*pSSRC` gets the SSRC it sends with. Labels need not be unique.
    /// Calls no sink and waits for none.
    virtual IRTPChannel* CreateRTPChannel(uint32_t uLabel, uint32_t* pSSRC) = 0;

    virtual kro::KroResult RegisterSessionConfigObserver(IRTPSessionConfigObserver* pObserver) = 0;
    virtual kro::KroResult UnregisterSessionConfigObserver(IRTPSessionConfigObserver* pObserver) = 0;

    virtual kro::KroResult SetSink(IRTPPayloadSpecificIndicationSink* pSink) = 0;
    virtual kro::KroResult IndicatePictureLoss(uint32_t uSourceId, uint32_t uSSRC, uint32_t uTimestamp, bool bFir,
                                               bool* pMsync) = 0;
    virtual kro::KroResult IndicatePictureLossTimeout(uint32_t uSourceId) = 0;

    /// The two getters write into kro::kKroCNameSize bytes.
    virtual kro::KroResult QueryRemoteCName(uint32_t uSSRC, char* sCName) = 0;
    virtual kro::KroResult GetLocalCName(char* sCName) = 0;
    virtual kro::KroResult SetLocalCName(const char* sCName) = 0;

    virtual kro::KroResult Failover() = 0;
    virtual kro::KroResult OnSend() = 0;
    virtual kro::KroResult ResetCodecInfo() = 0;
    virtual kro::KroResult SendLumeqEyePosition(uint32_t uVid, const kro::KroEyePosition& position) = 0;

    virtual uint32_t PassThroughQuery(uint32_t uId) = 0;
    virtual kro::KroResult PassThroughCommand(uint32_t uId, const void* pValue, uint32_t uSize) = 0;
    virtual kro::KroResult PassThroughRequest(uint32_t uId, void* pValue, uint32_t uSize) = 0;
    virtual kro::KroResult PassThroughCall(uint32_t uId, void* pValue, uint32_t uSize) = 0;

protected:
    ~IRTPSessionClient() override = default;
};

struct NASPSessionParams {
    SessionType eSessionType;
    uint8_t bRTCPEnabled;
    uint8_t reserved[3];
    INetworkStatusObserver* pNetworkStatusObserver;
};
static_assert(sizeof(NASPSessionParams) == 16);

/// Null on failure. `bFeatureToggle` comes from the call's configuration.
KRO_PLATFORM_API IRTPSessionClient* NASPCreateRTPSessionClient(const NASPSessionParams& params, bool bFeatureToggle);

}  // namespace nasp
