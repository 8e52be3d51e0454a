/*
 * Applies a session client's settings to the state that the session guards with its lock. Simple
 * values go through Store and Load, changes that can move the payload limit go through
 * ChangeLayout, and values with nothing to act on are recorded with KeepAt. A request for
 * protection or repair that is lacking gets KRO_E_NOTIMPL, and for protection the request is also
 * noted in the state. Callbacks and extension handlers are set and called without the session's
 * lock held, so methods that touch both them and the state depend on the order of their steps.
 */
#include "backends/rtp/RtpClientSettings.h"

#include <cstring>

using namespace kro;

namespace nasp {
namespace {

/// The crypto suite and the security services that ask for no protection.
constexpr uint32_t kNoProtection = 0;

// Directions are bit flags: a value with both bits set passes Sends and Receives alike, and zero
// passes neither.
bool Sends(uint32_t uDirections) {
    return (uDirections & KroStreamDirection_Send) != 0;
}

bool Receives(uint32_t uDirections) {
    return (uDirections & KroStreamDirection_Receive) != 0;
}

bool IsAudio(SessionType eType) {
    return eType == SessionType::Audio || eType == SessionType::AudioSlide;
}

// Null and empty both fail. Callers test this before they hand the URI to the extension registry.
bool IsUri(const char* sExtURI) {
    return sExtURI != nullptr && *sExtURI != '\0';
}

}  // namespace

// T is deduced from the member pointer and from the value, so the two types must match exactly or
// the call does not compile. The guard that Lock returns is a temporary, which holds the lock for
// that one statement.
template <class T>
KroResult RtpClientSettings::Store(const char* pName, T SessionState::*pField, T value) {
    YQ_PROBE(pName, value);
    (*m_pSession->Lock()).*pField = value;
    return KRO_S_OK;
}

// Copies the field out while the temporary guard lives. pValue is written without a check, so it
// must not be null.
template <class T>
KroResult RtpClientSettings::Load(const char* pName, T SessionState::*pField, T* pValue) {
    YQ_PROBE(pName);
    *pValue = (*m_pSession->Lock()).*pField;
    return KRO_S_OK;
}

// Runs the change under the lock and reads the payload limit before and after it. The change
// returns whether it was accepted, and false becomes KRO_E_INVALIDARG. The comparison, not that
// result, decides whether the observer is called: a limit of 1200 that is still 1200 afterwards is
// not reported, even if the change succeeded.
template <class Change>
KroResult RtpClientSettings::ChangeLayout(Change change) {
    uint32_t uBefore = 0;
    uint32_t uAfter = 0;
    bool bDone = false;
    {
        // The inner scope ends the lock before the observer is called, so that an observer which
        // calls back into the client does not meet a lock held by its own thread.
        const auto state = m_pSession->Lock();
        uBefore = state->MaxPayloadSize();
        bDone = change(*state);
        uAfter = state->MaxPayloadSize();
    }
    if (uAfter != uBefore) {
        m_pSession->Callbacks().configObserver.Call(
            [&](auto& observer) { observer.OnMaxRTPPayloadSizeUpdated(uAfter); });
    }
    return bDone ? KRO_S_OK : KRO_E_INVALIDARG;
}

// Modes are compared by their order, so KroPacketizationMode_Fragmented has to stay the highest
// accepted value. A higher one is refused before Store is reached.
KroResult RtpClientSettings::SetPacketizationMode(KroPacketizationMode eMode) {
    return eMode > KroPacketizationMode_Fragmented ? KRO_E_INVALIDARG
                                                   : Store(__func__, &SessionState::ePacketizationMode, eMode);
}

KroResult RtpClientSettings::SetMaxPacketSize(uint16_t uBytes) {
    YQ_PROBE(__func__, uBytes);
    return ChangeLayout([&](SessionState& state) {
        // The lower bound depends on the sCName in the state, so the check has to sit under the
        // same lock as the write. Both bounds are themselves allowed, and a refused size leaves
        // the field as it was.
        if (uBytes < MinPacketSize(state.sCName) || uBytes > kMaxDatagramSize) {
            return false;
        }
        state.uMaxPacketSize = uBytes;
        return true;
    });
}

KroResult RtpClientSettings::GetMaxPacketSize(uint16_t* pBytes) {
    return Load(__func__, &SessionState::uMaxPacketSize, pBytes);
}

KroResult RtpClientSettings::SetCodecPayloadTypeMap(KroCodecType eCodecType, uint8_t uPayloadType, uint32_t uClockRate,
                                                    KroStreamDirection eDirection) {
    YQ_PROBE(__func__, eCodecType, uPayloadType, uClockRate, eDirection);
    // One entry on the stack, passed as a span of length one, so that a single mapping meets the
    // same checks as a list.
    const KroCodecPayloadTypeMapEx entry{{eCodecType, uPayloadType, {}, uClockRate}, eDirection};
    return MapPayloadTypes({&entry, 1});
}

KroResult RtpClientSettings::SetCodecPayloadTypeMapVid(const KroCodecPayloadTypeMapEx* pEntries, size_t uCount) {
    YQ_PROBE(__func__, uCount);
    return MapPayloadTypes({pEntries, uCount});
}

/// All of them or none.
KroResult RtpClientSettings::MapPayloadTypes(std::span<const KroCodecPayloadTypeMapEx> entries) {
    // The first pass only checks, before a table is touched. If the second of two entries has a
    // clock rate of 0, the first is not set either. A direction with neither bit is refused, since
    // it would otherwise succeed without effect. An empty list succeeds and changes nothing.
    for (const auto& [map, eDirection] : entries) {
        if (map.uPayloadType > kMaxPayloadType || map.uClockRate == 0 || !(Sends(eDirection) || Receives(eDirection))) {
            return KRO_E_INVALIDARG;
        }
    }
    const auto state = m_pSession->Lock();
    for (const auto& [map, eDirection] : entries) {
        const PayloadFormat format{map.eCodecType, map.uPayloadType, map.uClockRate};
        // Two separate tests and no else: an entry with both bits goes into the sending and the
        // receiving table.
        if (Sends(eDirection)) {
            state->sending.payloadTypes.Set(format);
        }
        if (Receives(eDirection)) {
            state->receiving.payloadTypes.Set(format);
        }
    }
    return KRO_S_OK;
}

KroResult RtpClientSettings::SetInitialBandwidth(uint32_t uBandwidth) {
    return Store(__func__, &SessionState::uInitialBandwidth, uBandwidth);
}

KroResult RtpClientSettings::GetInitialBandwidth(uint32_t* pBandwidth) {
    return Load(__func__, &SessionState::uInitialBandwidth, pBandwidth);
}

KroResult RtpClientSettings::SetDynamicFecLevelScheme(uint32_t uScheme) {
    return Store(__func__, &SessionState::uFecLevelScheme, uScheme);
}

KroResult RtpClientSettings::GetDynamicFecLevelScheme(uint32_t* pScheme) {
    return Load(__func__, &SessionState::uFecLevelScheme, pScheme);
}

KroResult RtpClientSettings::SetFeatureToggles(const KroSessionFeatureToggles* pToggles) {
    return Store(__func__, &SessionState::uFeatureToggles, pToggles->uFlags);
}

KroResult RtpClientSettings::GetFeatureToggles(KroSessionFeatureToggles* pToggles) {
    return Load(__func__, &SessionState::uFeatureToggles, &pToggles->uFlags);
}

KroResult RtpClientSettings::EnableRecordLossData(uint8_t bEnable) {
    return Store(__func__, &SessionState::bRecordLoss, bEnable);
}

// Returns the byte just as EnableRecordLossData stored it, so a 2 comes back as 2.
uint8_t RtpClientSettings::IsRecordingLossData() {
    return m_pSession->Lock()->bRecordLoss;
}

KroResult RtpClientSettings::SetStreamOption(uint32_t uLabel, StreamOption eOption, const void* pValue,
                                             uint32_t uSize) {
    // Starts at zero because the copy may fill only part of it. With a uSize of 1, one byte is
    // copied and the other three stay 0; with a uSize of 8, the copy stops after four bytes.
    // pValue must be readable for as many bytes as are copied.
    uint32_t uValue = 0;
    std::memcpy(&uValue, pValue, std::min<size_t>(uSize, sizeof(uValue)));
    YQ_PROBE(__func__, uLabel, eOption, uValue, uSize);
    return KeepAt(__func__, static_cast<uint32_t>(eOption), uLabel, uValue);
}

KroResult RtpClientSettings::SetStreamBandwidth(const KroSessionStreamBandwidth* pBandwidth) {
    YQ_PROBE(__func__, pBandwidth->uCount);
    return KeepAt(__func__, 0, *pBandwidth);
}

KroResult RtpClientSettings::EnableOrvaDREDRecommendation(const KroDREDRecommendation* pRecommendation) {
    YQ_PROBE(__func__, pRecommendation->bEnable);
    return KeepAt(__func__, 0, *pRecommendation);
}

KroResult RtpClientSettings::SetSessionBuffer(uint32_t uKind, const uint8_t* pData, uint32_t uLength) {
    YQ_PROBE(__func__, uKind, uLength);
    // A null pointer is accepted only together with length 0, which stands for an empty buffer.
    return pData == nullptr && uLength != 0 ? KRO_E_INVALIDARG : KeepAt(__func__, uKind, Bytes(pData, uLength));
}

KroResult RtpClientSettings::RegisterPolicyId(uint8_t uPolicyId, SimulcastPolicy ePolicy, uint32_t uParameter,
                                              KroStreamDirection eDir) {
    YQ_PROBE(__func__, uPolicyId, ePolicy, uParameter, eDir);
    return KeepAt(__func__, uPolicyId, ePolicy, uParameter, eDir);
}

KroResult RtpClientSettings::SetMaxSubsessionChannels(uint8_t uCount, KroStreamDirection eDir) {
    YQ_PROBE(__func__, uCount, eDir);
    return KeepAt(__func__, eDir, uCount);
}

KroResult RtpClientSettings::EnableQoS(const QosParams* pParams) {
    YQ_PROBE(__func__, pParams->eMode, pParams->primaryPriority, pParams->eSessionType, pParams->uCallId,
             pParams->uLabelLength);
    // The callbacks are in place before bQosEnabled is set, so code that sees the flag set by this
    // call finds them there. DisableQoS goes the other way round.
    m_pSession->Callbacks().networkStatus.Set(m_pNetworkStatusObserver);
    m_pSession->Callbacks().filter.Set(pParams->pFilter);
    const auto state = m_pSession->Lock();
    state->bQosEnabled = true;
    // A pause from earlier, even one made while QoS was off, does not outlast this call.
    state->bQosPaused = false;
    state->stored.Set(__func__, 0, pParams->eMode, pParams->primaryPriority, pParams->bUseOrva, pParams->bSecondFlag,
                      pParams->bThirdFlag, AsBytes({pParams->pLabel, pParams->uLabelLength}));
    return KRO_S_OK;
}

KroResult RtpClientSettings::DisableQoS() {
    YQ_PROBE(__func__);
    // Clears the flag first and the callbacks after it, once the temporary guard has let go of the
    // lock. bQosPaused keeps its value, as EnableQoS resets it anyway.
    m_pSession->Lock()->bQosEnabled = false;
    m_pSession->Callbacks().networkStatus.Set(nullptr);
    m_pSession->Callbacks().filter.Set(nullptr);
    return KRO_S_OK;
}

// bReceiverBased only reaches the probe; either value sets the same flag. Pauses are not counted,
// so one ResumeQoS undoes several of them.
KroResult RtpClientSettings::PauseQoS(bool bReceiverBased) {
    YQ_PROBE(__func__, bReceiverBased);
    m_pSession->Lock()->bQosPaused = true;
    return KRO_S_OK;
}

KroResult RtpClientSettings::ResumeQoS(bool bReceiverBased) {
    YQ_PROBE(__func__, bReceiverBased);
    m_pSession->Lock()->bQosPaused = false;
    return KRO_S_OK;
}

KroResult RtpClientSettings::RegisterHeaderExtension(const char* sExtURI, uint8_t uExtID, uint32_t uDirections) {
    YQ_PROBE(__func__, sExtURI, uExtID, uDirections);
    return ChangeLayout([&](SessionState& state) {
        return IsUri(sExtURI) && state.extensions.Register(sExtURI, uExtID, Sends(uDirections), Receives(uDirections));
    });
}

KroResult RtpClientSettings::HeaderExtensionControl(const char* sExtURI, bool bEnable) {
    YQ_PROBE(__func__, sExtURI, bEnable);
    return ChangeLayout(
        [&](SessionState& state) { return IsUri(sExtURI) && state.extensions.Enable(sExtURI, bEnable); });
}

KroResult RtpClientSettings::TurnOnRTPHeaderExtensions(SessionType eType, const KroRTPExtensionType* pExtTypes,
                                                       uint8_t uExtCount) {
    YQ_PROBE(__func__, eType, uExtCount);
    // An empty list succeeds before the other checks, so a null pointer or a session type without
    // audio does not matter then.
    if (uExtCount == 0) {
        return KRO_S_OK;
    }
    // Each entry has to be the audio level. With two entries of which one is something else, the
    // count is 1 and not 2, and nothing is turned on.
    if (pExtTypes == nullptr || !IsAudio(eType) ||
        std::count(pExtTypes, pExtTypes + uExtCount, KroRTPExtension_AudioLevel) != uExtCount) {
        return KRO_E_INVALIDARG;
    }
    return ChangeLayout([](SessionState& state) { return state.extensions.TurnOnAudioLevel(); });
}

KroResult RtpClientSettings::EnumBuiltinRTPHeaderExtensions(SessionType eType, IKroRTPExtensionVisitor* pVisitor) {
    YQ_PROBE(__func__, eType);
    if (pVisitor == nullptr) {
        return KRO_E_INVALIDARG;
    }
    // Other session types succeed too, without a call to the visitor.
    if (IsAudio(eType)) {
        pVisitor->OnExtension(KroRTPExtension_AudioLevel, kAudioLevelUri);
    }
    return KRO_S_OK;
}

KroResult RtpClientSettings::RegisterRTPExtensionProcessFunc(const char* sExtURI, IKroRTPExtensionBuilder* pBuilder,
                                                             IKroRTPExtensionParser* pParser) {
    YQ_PROBE(__func__, sExtURI, pBuilder != nullptr, pParser != nullptr);
    // Shared ownership carries the handlers out of the lock and keeps them alive while they are
    // set below.
    std::shared_ptr<ExtensionHandlers> pHandlers;
    const KroResult result = ChangeLayout([&](SessionState& state) {
        pHandlers = IsUri(sExtURI) ? state.extensions.PrepareHandlers(sExtURI, pBuilder != nullptr) : nullptr;
        return pHandlers != nullptr;
    });
    // Runs after the lock is released and after the observer has heard of a new limit. A null
    // builder or parser is passed on as it is. If no handlers were prepared, the result is already
    // KRO_E_INVALIDARG.
    if (pHandlers) {
        pHandlers->builder.Set(pBuilder);
        pHandlers->parser.Set(pParser);
    }
    return result;
}

KroResult RtpClientSettings::SetSecurityConfigurationDir0(const SecurityConfiguration* pConfiguration) {
    return SetPacketProtection(__func__, &SessionState::sending, *pConfiguration);
}

KroResult RtpClientSettings::SetSecurityConfiguration(const SecurityConfiguration* pConfiguration) {
    return SetPacketProtection(__func__, &SessionState::receiving, *pConfiguration);
}

KroResult RtpClientSettings::SetPacketProtection(const char* pName, Direction SessionState::*pDirection,
                                                 const SecurityConfiguration& configuration) {
    const bool bHasEkt = configuration.pEKTConfiguration != nullptr;
    YQ_PROBE(pName, configuration.eCryptoSuiteType, configuration.eRTPSecurityService,
             configuration.eRTCPSecurityService, bHasEkt);
    // One value other than kNoProtection, or an EKT configuration, is enough to count as asking.
    const bool bAsked = configuration.eCryptoSuiteType != kNoProtection ||
                        configuration.eRTPSecurityService != kNoProtection ||
                        configuration.eRTCPSecurityService != kNoProtection || bHasEkt;
    const auto state = m_pSession->Lock();
    Direction& direction = (*state).*pDirection;
    direction.bPacketProtectionAsked = bAsked;
    // Asking for no packet protection also withdraws the frame protection asked for in this
    // direction, while asking for some leaves that flag as it was.
    direction.bFrameProtectionAsked = direction.bFrameProtectionAsked && bAsked;
    return bAsked ? KRO_E_NOTIMPL : KRO_S_OK;
}

KroResult RtpClientSettings::InitSframe(uint16_t uCipherSuite, uint16_t uEpochBits) {
    YQ_PROBE(__func__, uCipherSuite, uEpochBits);
    // Cipher suite 0 withdraws the request in both directions; another value makes it.
    return SetFrameProtection(uCipherSuite != 0);
}

// A key counts as asking for frame protection, even with cipher suite 0. The key itself is neither
// read nor stored, and just its length goes to the probe.
KroResult RtpClientSettings::UpdateEpochKey(uint64_t uEpochId, const uint8_t* /*pKey*/, uint32_t uKeyLength,
                                            uint8_t uEpochBits, uint32_t uSenderId, uint16_t uCipherSuite) {
    YQ_PROBE(__func__, uEpochId, uKeyLength, uEpochBits, uSenderId, uCipherSuite);
    return SetFrameProtection(true);
}

KroResult RtpClientSettings::SetUseEpoch(uint64_t uEpochId) {
    YQ_PROBE(__func__, uEpochId);
    return SetFrameProtection(true);
}

// Sets both directions under one lock and leaves bPacketProtectionAsked alone. The request is
// recorded although the answer is KRO_E_NOTIMPL.
KroResult RtpClientSettings::SetFrameProtection(bool bAsked) {
    const auto state = m_pSession->Lock();
    state->sending.bFrameProtectionAsked = state->receiving.bFrameProtectionAsked = bAsked;
    return bAsked ? KRO_E_NOTIMPL : KRO_S_OK;
}

KroResult RtpClientSettings::SetFecInfo(const FecInfo* pLocal, const FecInfo* pRemote, KroStreamDirection eDirection) {
    YQ_PROBE(__func__, pLocal->fecType, pLocal->ssrcs.size(), pRemote->fecType, pRemote->ssrcs.size(), eDirection);
    // Type 0 on both sides is the one combination that succeeds, and nothing is stored for it.
    return pLocal->fecType != 0 || pRemote->fecType != 0 ? KRO_E_NOTIMPL : KRO_S_OK;
}

KroResult RtpClientSettings::SetOrvaRtxInfo(const RtxInfo* pInfo, KroStreamDirection eDirection) {
    return Refuse(__func__, pInfo->version, pInfo->payloadType, pInfo->srtpRTXOrder, pInfo->maxBufTimeInMs, eDirection);
}

KroResult RtpClientSettings::EnableRTCPXR(const KroRTCPXRSwitches* pSwitches) {
    YQ_PROBE(__func__, pSwitches->rcvr_rtt, pSwitches->voip_metrics);
    // Switches are stored only when both are 0. Either one alone is enough for a refusal, and the
    // stored record then stays untouched.
    return pSwitches->rcvr_rtt != 0 || pSwitches->voip_metrics != 0 ? KRO_E_NOTIMPL : KeepAt(__func__, 0, *pSwitches);
}

}  // namespace nasp
