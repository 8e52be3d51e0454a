/*
 * Gives a session client its settings interface, sorted by what the backend can do with each call.
 * Settings with an effect are implemented out of line and change the shared session. The rest are
 * one-line overrides that pass their own __func__ to a helper: Keep records the values, OnlyOff
 * records a zero and refuses anything else, and Accept merely acknowledges. The helpers consult
 * the journal or the probe first, and the journal's answer, if it has one, replaces the default
 * result of Accept and Refuse.
 */
#pragma once

#include <memory>

#include "backends/rtp/RtpChannel.h"
#include "backends/util/YqProbe.h"
#include "platform/rtp/RTPSessionClient.h"

namespace nasp {

/// The part of a session client that takes options, QoS, security and header extensions. Called on any thread; all
/// that changes is in the session, under its lock.
class RtpClientSettings : public Referenced<IRTPSessionClient> {
public:
    using KroResult = kro::KroResult;

    KroResult SetPacketizationMode(kro::KroPacketizationMode eMode) final;
    // Fails with KRO_E_INVALIDARG outside the allowed range. A new payload limit is reported to
    // the observer before the call returns.
    KroResult SetMaxPacketSize(uint16_t uBytes) final;
    // Like the other getters that fill a pointer, this writes to it unchecked, so it must not be
    // null.
    KroResult GetMaxPacketSize(uint16_t* pBytes) final;
    KroResult SetCodecPayloadTypeMap(kro::KroCodecType eCodecType, uint8_t uPayloadType, uint32_t uClockRate,
                                     kro::KroStreamDirection eDirection) final;
    // The entries are read during the call and applied together, so one bad entry rejects the
    // whole list.
    KroResult SetCodecPayloadTypeMapVid(const kro::KroCodecPayloadTypeMapEx* pEntries, size_t uCount) final;
    KroResult SetInitialBandwidth(uint32_t uBandwidth) final;
    KroResult GetInitialBandwidth(uint32_t* pBandwidth) final;
    KroResult SetDynamicFecLevelScheme(uint32_t uScheme) final;
    KroResult GetDynamicFecLevelScheme(uint32_t* pScheme) final;
    KroResult SetFeatureToggles(const kro::KroSessionFeatureToggles* pToggles) final;
    KroResult GetFeatureToggles(kro::KroSessionFeatureToggles* pToggles) final;
    KroResult EnableRecordLossData(uint8_t bEnable) final;
    uint8_t IsRecordingLossData() final;

    // Reads pParams without a null check. Calling it again while QoS is on replaces the callbacks
    // and ends a pause.
    KroResult EnableQoS(const QosParams* pParams) final;
    KroResult DisableQoS() final;
    // Has no lasting effect before EnableQoS, which clears the pause.
    KroResult PauseQoS(bool bReceiverBased) final;
    KroResult ResumeQoS(bool bReceiverBased) final;

    KroResult RegisterHeaderExtension(const char* sExtURI, uint8_t uExtID, uint32_t uDirections) final;
    // An extension that is switched on or off can move the payload limit, so this may call the
    // observer.
    KroResult HeaderExtensionControl(const char* sExtURI, bool bEnable) final;
    KroResult TurnOnRTPHeaderExtensions(SessionType eType, const kro::KroRTPExtensionType* pExtTypes,
                                        uint8_t uExtCount) final;
    KroResult EnumBuiltinRTPHeaderExtensions(SessionType eType, kro::IKroRTPExtensionVisitor* pVisitor) final;
    // Either handler may be null, but the URI must be neither null nor empty.
    KroResult RegisterRTPExtensionProcessFunc(const char* sExtURI, kro::IKroRTPExtensionBuilder* pBuilder,
                                              kro::IKroRTPExtensionParser* pParser) final;

    // There is no encryption here. Asking for it fails, and stops the traffic that it was to protect.
    KroResult SetSecurityConfigurationDir0(const SecurityConfiguration* pConfiguration) final;
    // Covers the receiving direction, while the Dir0 variant covers the sending one. The pointer
    // must not be null.
    KroResult SetSecurityConfiguration(const SecurityConfiguration* pConfiguration) final;
    KroResult InitSframe(uint16_t uCipherSuite, uint16_t uEpochBits) final;
    KroResult UpdateEpochKey(uint64_t uEpochId, const uint8_t* pKey, uint32_t uKeyLength, uint8_t uEpochBits,
                             uint32_t uSenderId, uint16_t uCipherSuite) final;
    // Counts as asking for frame protection in both directions, whatever the epoch.
    KroResult SetUseEpoch(uint64_t uEpochId) final;

    // What a host would rely on and we lack: it can be switched off, but not on.
    KroResult SetFecInfo(const FecInfo* pLocal, const FecInfo* pRemote, kro::KroStreamDirection eDirection) final;
    // Refused for any contents, as no field is examined for a value that means off.
    KroResult SetOrvaRtxInfo(const RtxInfo* pInfo, kro::KroStreamDirection eDirection) final;
    KroResult EnableRTCPXR(const kro::KroRTCPXRSwitches* pSwitches) final;
    // EnableFEC(0) is recorded and succeeds. EnableFEC(1) ends in Refuse, with KRO_E_NOTIMPL
    // unless the journal answers otherwise.
    KroResult EnableFEC(uint8_t bFlag) final { return OnlyOff(__func__, bFlag); }
    KroResult EnableFECForRTX(uint8_t bFlag) final { return OnlyOff(__func__, bFlag); }
    KroResult EnableRTXForFEC(uint8_t bFlag) final { return OnlyOff(__func__, bFlag); }
    KroResult EnableAudioDynamicFec(uint8_t bFlag) final { return OnlyOff(__func__, bFlag); }

    // Tuning that has nothing to act on here, and is only stored.
    KroResult SetStreamOption(uint32_t uLabel, StreamOption eOption, const void* pValue, uint32_t uSize) final;
    // Dereferences the pointer at once, so it must not be null; EnableOrvaDREDRecommendation does
    // the same.
    KroResult SetStreamBandwidth(const kro::KroSessionStreamBandwidth* pBandwidth) final;
    KroResult EnableOrvaDREDRecommendation(const kro::KroDREDRecommendation* pRecommendation) final;
    KroResult SetSessionBuffer(uint32_t uKind, const uint8_t* pData, uint32_t uLength) final;
    KroResult RegisterPolicyId(uint8_t uPolicyId, SimulcastPolicy ePolicy, uint32_t uParameter,
                               kro::KroStreamDirection eDir) final;
    KroResult SetMaxSubsessionChannels(uint8_t uCount, kro::KroStreamDirection eDir) final;
    // Both arguments are stored as one record under this method's name.
    KroResult SetRTPShareType(uint8_t uType, uint8_t uAnnotation) final { return Keep(__func__, uType, uAnnotation); }
    KroResult SetMaxBandwidth(uint32_t uBandwidth) final { return Keep(__func__, uBandwidth); }
    KroResult SetMaxSendingDelay(uint32_t uDelay) final { return Keep(__func__, uDelay); }
    KroResult SetMaxFecOverhead(uint32_t uPercent) final { return Keep(__func__, uPercent); }
    KroResult SetVartoSCRVersion(uint8_t uVersion) final { return Keep(__func__, uVersion); }
    // UpdateEpochKey holds on to no keys, so there is nothing to purge and the epoch is merely
    // recorded.
    KroResult PurgeKeyBefore(uint64_t uEpochId) final { return Keep(__func__, uEpochId); }
    // Stores nothing, unlike its neighbours, because there is no value to keep.
    KroResult OnTransportReconnected() final { return Accept(__func__); }
    KroResult EnableWebRTCAbsCapTimeExtToggle(bool bEnable) final { return Keep(__func__, bEnable); }
    KroResult EnableTWCCSeqExtToggle(bool bEnable) final { return Keep(__func__, bEnable); }
    KroResult EnableVartoSCR(uint8_t bFlag) final { return Keep(__func__, bFlag); }
    KroResult EnableFecProbing(uint8_t bFlag) final { return Keep(__func__, bFlag); }
    KroResult SetSessionFlag(uint8_t bFlag) final { return Keep(__func__, bFlag); }
    // Recorded like the other flags here; the call does not itself stop any sending.
    KroResult SetMutedStatus(uint8_t bFlag) final { return Keep(__func__, bFlag); }
    KroResult EnableMSync(uint8_t bFlag) final { return Keep(__func__, bFlag); }
    KroResult DisableResponseMSync(uint8_t bFlag) final { return Keep(__func__, bFlag); }
    KroResult EnableFIR(uint8_t bFlag) final { return Keep(__func__, bFlag); }
    KroResult EnablePLI(uint8_t bFlag) final { return Keep(__func__, bFlag); }
    KroResult EnableTMMBR(uint8_t bFlag) final { return Keep(__func__, bFlag); }
    KroResult EnableSendingCSRC(uint8_t bFlag) final { return Keep(__func__, bFlag); }
    KroResult UseOneSendingSSRC(uint8_t bFlag) final { return Keep(__func__, bFlag); }
    KroResult EnableBandwidthRollback(uint8_t bFlag) final { return Keep(__func__, bFlag); }
    KroResult EnableHybridResilience(uint8_t bFlag) final { return Keep(__func__, bFlag); }
    KroResult EnableAsmRsm(uint8_t bFlag) final { return Keep(__func__, bFlag); }
    KroResult EnableRtpPaddingToProbe(uint8_t bFlag) final { return Keep(__func__, bFlag); }
    KroResult EnableOrvaFreshAPI(uint8_t bFlag) final { return Keep(__func__, bFlag); }
    KroResult CleanOverlappedStreams(uint8_t bFlag) final { return Keep(__func__, bFlag); }
    KroResult SetUsingPellit(uint8_t bFlag) final { return Keep(__func__, bFlag); }
    KroResult EnableMultiSSRCforSRTP(uint8_t bFlag) final { return Keep(__func__, bFlag); }

protected:
    // Takes a share in the session, which must not be null because the methods use it unchecked.
    // The observer is not registered until EnableQoS.
    RtpClientSettings(std::shared_ptr<RtpSession> pSession, INetworkStatusObserver* pNetworkStatusObserver)
        : m_pSession(std::move(pSession)), m_pNetworkStatusObserver(pNetworkStatusObserver) {}

    /// For news that changes nothing here.
    static KroResult Accept(const char* pName) { return YqJournal(pName).value_or(kro::KRO_S_OK); }

    // Stores nothing, so an earlier record under the same name stays as it is.
    template <class... Args>
    static KroResult Refuse(const char* pName, const Args&... args) {
        return YqJournal(pName, args...).value_or(kro::KRO_E_NOTIMPL);
    }

    // Never reseated, so it can be read without a lock of its own. The session lives at least as
    // long as this client.
    const std::shared_ptr<RtpSession> m_pSession;

private:
    // Takes the lock itself, so it must not be called by code that already holds it. It does not
    // probe; callers outside Keep do that first.
    template <class... Fields>
    KroResult KeepAt(const char* pName, uint32_t uIndex, const Fields&... fields) {
        m_pSession->Lock()->stored.Set(pName, uIndex, fields...);
        return kro::KRO_S_OK;
    }

    // For settings with a single record, which goes to index 0. It is defined in the class because
    // the inline overrides above instantiate it.
    template <class... Args>
    KroResult Keep(const char* pName, const Args&... args) {
        YQ_PROBE(pName, args...);
        return KeepAt(pName, 0, args...);
    }

    // Zero goes on to Keep, and any other byte counts as on, not just 1.
    KroResult OnlyOff(const char* pName, uint8_t bFlag) {
        return bFlag != 0 ? Refuse(pName, bFlag) : Keep(pName, bFlag);
    }

    // Store, Load and ChangeLayout have their bodies in the source file, so they can be used only
    // there. A call from another source file would compile but not link.
    template <class T>
    KroResult Store(const char* pName, T SessionState::*pField, T value);
    template <class T>
    KroResult Load(const char* pName, T SessionState::*pField, T* pValue);
    /// Makes a change that may alter the payload limit, and then tells the observer.
    template <class Change>
    KroResult ChangeLayout(Change change);
    KroResult MapPayloadTypes(std::span<const kro::KroCodecPayloadTypeMapEx> entries);
    // The member pointer picks the sending or receiving half of the state, so both security
    // setters share one body.
    KroResult SetPacketProtection(const char* pName, Direction SessionState::*pDirection,
                                  const SecurityConfiguration& configuration);
    KroResult SetFrameProtection(bool bAsked);

    // A bare pointer that this class neither retains nor releases. EnableQoS hands it to the
    // session's callbacks, and DisableQoS puts null in its place.
    INetworkStatusObserver* const m_pNetworkStatusObserver;
};

}  // namespace nasp
