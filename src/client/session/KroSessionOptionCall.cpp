// The session's option tables, and the options whose value is a number.
#include "session/KroSessionOptionCall.h"

namespace kro {
namespace {

using Self = CKroSessionOptionCall;
using nasp::StreamOption;

// The handlers of the options that are one call of the client.

template <auto pSetter>
constexpr auto SendValue = [](Self& self, auto value) {
    // The setter is a template argument and not a capture, so each setter has its own stateless
    // handler that can stand in the constexpr table below. The text and the value after the
    // callback are for the log.
    return self.Send([&](auto& client) { return (client.*pSetter)(value); }, "value = ", value);
};

// For setters that take a pointer to a record. The logged size is that of the record type, so for
// an AtLeast row it can be smaller than the uSize which the host passed.
template <auto pSetter>
constexpr auto SendRecord = [](Self& self, const auto& record) {
    return self.Send([&](auto& client) { return (client.*pSetter)(&record); }, "size = ", sizeof(record));
};

// Sets one stream option on all streams in a single call. The size follows from the type in the
// row: SharingOverVideoPipeline is sent as 1 byte, TransportUpdated as 4. Changing a row's type
// therefore also changes what the client receives.
template <StreamOption eOption>
constexpr auto SendToAllStreams = [](Self& self, auto value) {
    return self.Send(
        [&](auto& client) { return client.SetStreamOption(nasp::kAllStreams, eOption, &value, sizeof(value)); },
        "value = ", value);
};

}  // namespace

// A call object is made for each request and gone afterwards, so the row that Run stores in it is
// not shared between threads or calls. The name passed here is the one that appears in the
// messages.
KroResult CKroMediaSession::SetOption(KroSessionOption eOption, void* pValue, uint32_t uSize) {
    return Self(*this, "SetOption").Run(Self::SetRows(), eOption, pValue, uSize);
}

KroResult CKroMediaSession::GetOption(KroSessionOption eOption, void* pValue, uint32_t uSize) {
    return Self(*this, "GetOption").Run(Self::GetRows(), eOption, pValue, uSize);
}

// Each row joins an option to a handler, the size rule for its value and optional flags. A setting
// that is one plain client call uses SendValue, SendRecord or SendToAllStreams directly; one that
// touches session state, converts its value or needs its own message goes through a method. The
// tables for setting and getting are separate: PauseQOS can only be set and MaxRTPPayloadSize only
// be read.
Self::Table CKroSessionOptionCall::SetRows() {
    // Static, because the returned Table is used by Run after this function has ended.
    static constexpr Row kRows[] = {
        {KRO_OPTION(KroSessionOption_EnableRTCP), Exactly<uint8_t>(Method<&Self::SetRTCP>)},
        {KRO_OPTION(KroSessionOption_EnableQOS), Exactly<KroSessionQosSwitch>(Method<&Self::SetQos>)},
        {KRO_OPTION(KroSessionOption_PauseQOS), Exactly<KroSessionQosPause>(Method<&Self::PauseQos>)},
        {KRO_OPTION(KroSessionOption_RTPFecInfo), Exactly<KroSessionFecInfo>(Method<&Self::SetFec>)},
        {KRO_OPTION(KroSessionOption_RTPExtension), Exactly<KroRTPExtensionInfo>(Method<&Self::SetExtension>)},
        {KRO_OPTION(KroSessionOption_CodecPayloadTypeMap),
         Exactly<KroCodecPayloadTypeMap>(Method<&Self::SetPayloadType>)},
        {KRO_OPTION(KroSessionOption_SecurityConfiguration),
         Exactly<KroSecurityConfiguration>(Method<&Self::SetSecurity>)},
        {KRO_OPTION(KroSessionOption_InitialBandwidth), Exactly<uint32_t>(Method<&Self::SetInitialBandwidth>)},
        {KRO_OPTION(KroSessionOption_MaxPacketSize), Exactly<uint32_t>(Method<&Self::SetMaxPacketSize>)},
        {KRO_OPTION(KroSessionOption_PacketizationMode),
         Exactly<KroPacketizationMode>(Method<&Self::SetPacketizationMode>)},
        {KRO_OPTION(KroSessionOption_MaxBandwidth), Exactly<uint32_t>(SendValue<&Client::SetMaxBandwidth>)},
        {KRO_OPTION(KroSessionOption_EnableSendingFilterFeedback),
         Exactly<uint8_t>(Method<&Self::SetSendingFilterFeedback>), kIgnored | kLogBefore},
        {KRO_OPTION(KroSessionOption_RTPExtensionEx), Exactly<KroRTPExtensionInfo>(Method<&Self::SetExtensionEx>)},
        {KRO_OPTION(KroSessionOption_EnableVartoSCR), Exactly<uint8_t>(Method<&Self::SetVartoSCR>), kIgnored},
        {KRO_OPTION(KroSessionOption_SetQosLabel), Unchecked(Method<&Self::SetQosLabel>)},
        {KRO_OPTION(KroSessionOption_MaxFecOverhead), Exactly<uint32_t>(SendValue<&Client::SetMaxFecOverhead>),
         kLogFailure},
        {KRO_OPTION(KroSessionOption_FecProbing), Exactly<uint8_t>(SendValue<&Client::EnableFecProbing>), kLogFailure},
        {KRO_OPTION(KroSessionOption_DynamicFecLevelScheme),
         Exactly<uint32_t>(SendValue<&Client::SetDynamicFecLevelScheme>), kLogFailure},
        {KRO_OPTION(KroSessionOption_SetQosPriority), Exactly<int8_t>(Method<&Self::SetQosPriority>)},
        {KRO_OPTION(KroSessionOption_StreamBandwidth),
         Exactly<KroSessionStreamBandwidth>(SendRecord<&Client::SetStreamBandwidth>), kPassed | kSilent},
        {KRO_OPTION(KroSessionOption_MaxSendingDelay), Exactly<uint32_t>(Method<&Self::SetMaxSendingDelay>)},
        {KRO_OPTION(KroSessionOption_FeatureToggles),
         AtLeast<KroSessionFeatureToggles>(SendRecord<&Client::SetFeatureToggles>), kIgnored | kSilent},
        {KRO_OPTION(KroSessionOption_RecordLossData), Exactly<uint8_t>(SendValue<&Client::EnableRecordLossData>),
         kIgnored | kSilent},
        {KRO_OPTION(KroSessionOption_SessionFlag), AtLeast<uint8_t>(SendValue<&Client::SetSessionFlag>),
         kIgnored | kSilent},
        {KRO_OPTION(KroSessionOption_MutedStatus), Exactly<uint8_t>(SendValue<&Client::SetMutedStatus>),
         kPassed | kLogBefore},
        {KRO_OPTION(KroSessionOption_VartoSCRVersion), Exactly<uint8_t>(Method<&Self::SetVartoSCRVersion>), kIgnored},
        {KRO_OPTION(KroSessionOption_SharingOverVideoPipeline),
         Exactly<uint8_t>(SendToAllStreams<StreamOption::SharingOverVideoPipeline>), kIgnored | kLogBefore},
        {KRO_OPTION(KroSessionOption_TransportUpdated),
         Exactly<uint32_t>(SendToAllStreams<StreamOption::TransportUpdated>), kIgnored | kLogBefore},
        {KRO_OPTION(KroSessionOption_EnableMSync), AtLeast<uint8_t>(SendValue<&Client::EnableMSync>)},
        {KRO_OPTION(KroSessionOption_DisableResponseMSync), AtLeast<uint8_t>(SendValue<&Client::DisableResponseMSync>)},
        {KRO_OPTION(KroSessionOption_EnableFIR), AtLeast<uint8_t>(SendValue<&Client::EnableFIR>)},
        {KRO_OPTION(KroSessionOption_EnablePLI), AtLeast<uint8_t>(SendValue<&Client::EnablePLI>)},
        {KRO_OPTION(KroSessionOption_CodecPayloadTypeMap_Ext),
         Exactly<KroCodecPayloadTypeMapEx>(Method<&Self::SetPayloadTypeEx>)},
        {KRO_OPTION(KroSessionOption_CodecPayloadTypeMap_Vid),
         Exactly<KroSequence<KroCodecPayloadTypeMapEx>>(Method<&Self::SetPayloadTypes>)},
        {KRO_OPTION(KroSessionOption_OrvaRtxInfo), Exactly<KroOrvaRtxInfo>(Method<&Self::SetRtx>)},
        {KRO_OPTION(KroSessionOption_EnableRTCPXR), Exactly<KroRTCPXRSwitches>(Method<&Self::SetExtendedReports>)},
        {KRO_OPTION(KroSessionOption_Enable_TMMBR), Exactly<uint8_t>(SendValue<&Client::EnableTMMBR>), kIgnored},
        {KRO_OPTION(KroSessionOption_Enable_Sending_CSRC), Exactly<uint8_t>(SendValue<&Client::EnableSendingCSRC>)},
        {KRO_OPTION(KroSessionOption_Enable_FEC), AtLeast<uint8_t>(SendValue<&Client::EnableFEC>), kIgnored},
        {KRO_OPTION(KroSessionOption_EnableRTXLongDelayTolerantOptmization),
         Exactly<uint8_t>(SendToAllStreams<StreamOption::RTXLongDelayTolerant>), kIgnored | kLogBefore},
        {KRO_OPTION(KroSessionOption_UseOneSendingSSRC), AtLeast<uint8_t>(SendValue<&Client::UseOneSendingSSRC>),
         kPassed | kLogBefore},
        {KRO_OPTION(KroSessionOption_EnableBandwidthRollback),
         AtLeast<uint8_t>(SendValue<&Client::EnableBandwidthRollback>)},
        {KRO_OPTION(KroSessionOption_SetUseEpoch), AtLeast<uint64_t>(SendValue<&Client::SetUseEpoch>)},
        {KRO_OPTION(KroSessionOption_UpdateEpochKey), AtLeast<KroEpochKeyInfo>(Method<&Self::UpdateEpochKey>)},
        {KRO_OPTION(KroSessionOption_InitSframe), AtLeast<KroSframeInfo>(Method<&Self::InitSframe>)},
        {KRO_OPTION(KroSessionOption_PurgeKeyBefore), AtLeast<uint64_t>(SendValue<&Client::PurgeKeyBefore>)},
        {KRO_OPTION(KroSessionOption_Enable_FECForRTX), AtLeast<uint8_t>(SendValue<&Client::EnableFECForRTX>)},
        {KRO_OPTION(KroSessionOption_Enable_RTXForFEC), AtLeast<uint8_t>(SendValue<&Client::EnableRTXForFEC>),
         kIgnored},
        {KRO_OPTION(KroSessionOption_Transport_Reconnected), Exactly<uint8_t>(Method<&Self::ReportReconnection>)},
        {KRO_OPTION(KroSessionOption_Enable_HybridResilience),
         AtLeast<uint8_t>(SendValue<&Client::EnableHybridResilience>)},
        {KRO_OPTION(KroSessionOption_EnableMultiSSRCforSRTP),
         AtLeast<uint8_t>(SendValue<&Client::EnableMultiSSRCforSRTP>)},
        {KRO_OPTION(KroSessionOption_EnableAsmRsm), Exactly<uint8_t>(SendValue<&Client::EnableAsmRsm>), kIgnored},
        {KRO_OPTION(KroSessionOption_EnableRtpPaddingToProbe),
         AtLeast<uint8_t>(SendValue<&Client::EnableRtpPaddingToProbe>)},
        {KRO_OPTION(KroSessionOption_RTP_ShareType), AtLeast<KroRTPShareType>(Method<&Self::SetShareType>), kIgnored},
        {KRO_OPTION(KroSessionOption_EnableAudioDynamicFec),
         Exactly<uint8_t>(SendValue<&Client::EnableAudioDynamicFec>), kIgnored | kAudioOnly},
        {KRO_OPTION(KroSessionOption_EnableOrvaFreshAPI), Exactly<uint8_t>(SendValue<&Client::EnableOrvaFreshAPI>),
         kIgnored},
        {KRO_OPTION(KroSessionOption_SessionBuffer), AtLeast<KroSessionBufferInfo>(Method<&Self::SetSessionBuffer>),
         kIgnored | kSilent},
        {KRO_OPTION(KroSessionOption_CleanOverlappedStreams),
         AtLeast<uint8_t>(SendValue<&Client::CleanOverlappedStreams>), kIgnored},
        {KRO_OPTION(KroSessionOption_UsingPellit), AtLeast<uint8_t>(SendValue<&Client::SetUsingPellit>),
         kPassed | kLogBefore},
        {KRO_OPTION(KroSessionOption_EnableOrvaDREDRecommendation),
         Exactly<KroDREDRecommendation>(Method<&Self::SetDREDRecommendation>), kIgnored | kAudioOnly},
    };
    return kRows;
}

// T is the type that the client's getter writes, while the host receives 32 bits.
// GetMaxPacketSize, for example, fills a uint16_t, and a size of 1200 is widened to a uint32_t
// here. Passing the host's variable straight to such a getter would not match its type.
template <typename T, auto pGetter>
KroResult CKroSessionOptionCall::Fetch(uint32_t& uValue) {
    T value = 0;
    const KroResult result = Send([&](Client& client) { return (client.*pGetter)(&value); }, "value = ", value);
    // On failure uValue is left alone, so a value that was not fetched is not passed off as an
    // answer.
    if (result == KRO_S_OK) {
        uValue = value;
    }
    return result;
}

// Returns its argument, so a value can be logged in the middle of an expression. SetRTCP and the
// getters of the RTCP and QOS switches use it this way.
uint8_t CKroSessionOptionCall::Logged(uint8_t bValue) const {
    Log(KroTraceLevel_Info, "value = ", bValue, ", m_eSessionType = ", m_session.m_eSessionType);
    return bValue;
}

// Some options are listed here only to answer KRO_E_NOTIMPL. An option without a row gets
// KRO_E_INVALIDARG instead, so removing such a row changes what the host sees.
Self::Table CKroSessionOptionCall::GetRows() {
    // Unchecked, so the host learns that the option is not implemented whatever size it passes,
    // except for a size of 0, which Run refuses earlier.
    constexpr auto kNotImplemented = Unchecked(Method<&Self::NotImplemented>);
    // Values that the session keeps are read from its fields, the others are asked of the client.
    // DynamicFecLevelScheme has a minimum size here but an exact one in SetRows: a buffer of 8
    // bytes is accepted for reading and refused for setting.
    static constexpr Row kRows[] = {
        {KRO_OPTION(KroSessionOption_EnableRTCP),
         Yields<uint8_t>([](Self& self) { return self.Logged(self.m_session.m_bRTCPEnabled); })},
        {KRO_OPTION(KroSessionOption_EnableQOS),
         Yields<uint8_t>([](Self& self) { return self.Logged(self.m_session.m_bQosEnabled); })},
        {KRO_OPTION(KroSessionOption_RTPFecInfo), kNotImplemented, kLogFecState},
        {KRO_OPTION(KroSessionOption_RTPExtension), kNotImplemented},
        {KRO_OPTION(KroSessionOption_CodecPayloadTypeMap), kNotImplemented},
        {KRO_OPTION(KroSessionOption_SecurityConfiguration), kNotImplemented},
        {KRO_OPTION(KroSessionOption_InitialBandwidth),
         Fills<uint32_t>(Method<&Self::Fetch<uint32_t, &Client::GetInitialBandwidth>>)},
        {KRO_OPTION(KroSessionOption_MaxPacketSize),
         Fills<uint32_t>(Method<&Self::Fetch<uint16_t, &Client::GetMaxPacketSize>>)},
        {KRO_OPTION(KroSessionOption_PacketizationMode),
         Yields<uint32_t>([](Self& self) { return self.m_session.m_ePacketizationMode.load(); })},
        {KRO_OPTION(KroSessionOption_RTPExtensionEx), kNotImplemented},
        {KRO_OPTION(KroSessionOption_EnableVartoSCR),
         Yields<uint8_t>([](Self& self) { return self.m_session.m_bVartoSCREnabled.load(); })},
        {KRO_OPTION(KroSessionOption_MaxRTPPayloadSize),
         Yields<uint32_t>([](Self& self) { return self.m_session.m_uMaxRTPPayloadSize.load(); })},
        {KRO_OPTION(KroSessionOption_MaxFecOverhead), kNotImplemented, kLogFecState},
        {KRO_OPTION(KroSessionOption_FecProbing), kNotImplemented, kLogFecState},
        {KRO_OPTION(KroSessionOption_DynamicFecLevelScheme),
         Fills<uint32_t>(Method<&Self::Fetch<uint32_t, &Client::GetDynamicFecLevelScheme>>, SizeRule::kMinimum)},
        {KRO_OPTION(KroSessionOption_FeatureToggles),
         Fills<KroSessionFeatureToggles>(
             [](Self& self, auto& toggles) { self.GetClient().GetFeatureToggles(&toggles); }, SizeRule::kMinimum)},
        {KRO_OPTION(KroSessionOption_RecordLossData),
         Yields<uint8_t>([](Self& self) { return self.GetClient().IsRecordingLossData(); })},
    };
    return kRows;
}

// The checks run in a fixed order: arguments, option, session type, client, and last the size,
// which belongs to the row. The first that fails decides the answer, so a wrong size without a
// client yields KRO_E_INVALIDPOINTER. Handlers can rely on a client being there.
KroResult CKroSessionOptionCall::Run(Table rows, KroSessionOption eOption, void* pValue, uint32_t uSize) {
    // Holds for both tables and for Unchecked rows too, so no handler has to deal with a null
    // value or a size of 0.
    if (!pValue || uSize == 0) {
        KRO_ERROR("CKroMediaSession::" << m_pOperation << ", Invalid arguments, eOption = " << eOption
                                       << ", pValue = " << pValue << ", uSize = " << uSize
                                       << ", m_eSessionType = " << m_session.m_eSessionType << ThisTag{&m_session});
        return KRO_E_INVALIDARG;
    }
    // Stored in the object because later steps read the row again: Has() for its flags and
    // NotImplemented for its name. Until then a message can give only the number of the option.
    m_pRow = FindOption(rows, eOption);
    if (!m_pRow) {
        KRO_ERROR("CKroMediaSession::" << m_pOperation << ", can't supported option, eOption = " << eOption
                                       << ", m_eSessionType = " << m_session.m_eSessionType << ThisTag{&m_session});
        return KRO_E_INVALIDARG;
    }
    // Tested before the client, so an option for audio gets the same answer on a session of
    // another type whether or not that session has a client. This refusal writes no message.
    if (Has(kAudioOnly) && !m_session.m_traits.IsAudio()) {
        return KRO_E_INVALIDARG;
    }
    // Asked even for options that are answered from the session's own fields, such as
    // PacketizationMode, so those cannot be read without a client either.
    if (!m_session.m_pRTPSessionClient) {
        Log(KroTraceLevel_Error, "can't find RTP session");
        return KRO_E_INVALIDPOINTER;
    }
    // Apply gets the callback for a size that breaks the row's rule; the callback only writes the
    // message.
    return m_pRow->Apply(*this, pValue, uSize, [this](const OptionFault& fault) { LogWrongSize(fault); });
}

void CKroSessionOptionCall::LogWrongSize(const OptionFault& fault) const {
    // This option alone reports the size it expects. The branch serves both tables, where the
    // required size is exact for setting and a minimum for getting.
    if (fault.uId == KroSessionOption_DynamicFecLevelScheme) {
        Log(KroTraceLevel_Error, "error size, uSize = ", fault.uSize, ", expect uSize = ", fault.uRequiredSize);
    } else {
        Log(KroTraceLevel_Error, "error size, uSize = ", fault.uSize, ", m_eSessionType = ", m_session.m_eSessionType);
    }
}

// Takes the raw value and size because its rows are Unchecked, and leaves both untouched. It is
// used by the getter table only, which is why the message can name GetOption outright.
KroResult CKroSessionOptionCall::NotImplemented(void*, uint32_t) {
    // Stays empty unless the row has kLogFecState, so one message serves both kinds of row and the
    // FEC state appears only for options that concern it.
    CYqTextFormator fecState;
    if (Has(kLogFecState)) {
        fecState << ", m_bFecEnabled = " << m_session.m_bFecEnabled;
    }
    KRO_ERROR("CKroMediaSession::GetOption, " << m_pRow->pName << " is not implemented" << fecState.Text()
                                              << ", m_eSessionType = " << m_session.m_eSessionType
                                              << ThisTag{&m_session});
    return KRO_E_NOTIMPL;
}

// Does not call the client and so has no result to return. The stored value is the one that
// GetOption hands back for the same option.
void CKroSessionOptionCall::SetRTCP(uint8_t bEnable) {
    // Kept for compatibility: the client was made before the host could set this, so RTCP stays on.
    m_session.m_bRTCPEnabled = Logged(bEnable);
}

// Does the same as SendValue but has a message of its own, which names the unit: bytes per second.
KroResult CKroSessionOptionCall::SetInitialBandwidth(uint32_t uBandwidth) {
    return Send([&](Client& client) { return client.SetInitialBandwidth(uBandwidth); }, "bandwidth = ", uBandwidth,
                " bytes/s");
}

// The option is 32 bits wide while the packet size is handled as 16 bits, as in the getter. Values
// up to 65535 fit, so 1400 goes through unchanged.
KroResult CKroSessionOptionCall::SetMaxPacketSize(uint32_t uBytes) {
    return SendValue<&Client::SetMaxPacketSize>(*this, static_cast<uint16_t>(uBytes));
}

// Changes three places in turn: the session's mode, the client and the payload limit of the local
// tracks. The tracks come last, so they keep their limit when the client refuses the mode.
KroResult CKroSessionOptionCall::SetPacketizationMode(KroPacketizationMode eMode) {
    // Any other value is turned away before the session, the client or a track has been touched.
    if (eMode != KroPacketizationMode_SingleUnit && eMode != KroPacketizationMode_Fragmented) {
        Log(KroTraceLevel_Error, "can't support packetization mode, ePacketizationMode = ", eMode);
        return KRO_E_INVALIDPOINTER;
    }
    // Has to be stored before TrackPayloadLimit() is called below, which reads this field.
    // Otherwise the tracks would get the limit of the previous mode.
    m_session.m_ePacketizationMode = eMode;
    if (const KroResult answer = GetClient().SetPacketizationMode(eMode); answer != KRO_S_OK) {
        Log(KroTraceLevel_Error, "RTP session call SetPacketizationMode fail, result = ", answer,
            ", ePacketizationMode = ", eMode);
        return answer;
    }
    // With a maximum payload size of 1200, a change to SingleUnit tells the local tracks 1200 and
    // a change to Fragmented tells them 0. The result comes from the last local track, or is
    // KRO_S_OK if there is none.
    const KroResult result = m_session.ApplyMaxPayloadSize(m_session.TrackPayloadLimit());
    Log(KroTraceLevel_Info, "ePacketizationMode = ", eMode, ", result = ", result);
    return result;
}

KroResult CKroSessionOptionCall::SetSendingFilterFeedback(uint8_t bEnable) {
    // Exactly 1 makes the session the receiver of the feedback. Other values, 2 as well as 0, pass
    // a null pointer and so remove it.
    return Send([&](Client& client) { return client.SetSendingFilterSink(bEnable == 1 ? &m_session : nullptr); },
                "value = ", bEnable);
}

KroResult CKroSessionOptionCall::SetVartoSCR(uint8_t bEnable) {
    // Stored before the client is asked, so GetOption returns the value last requested and not
    // what the client made of it.
    m_session.m_bVartoSCREnabled = bEnable;
    return SendValue<&Client::EnableVartoSCR>(*this, bEnable);
}

// The version is also kept in the session, and the message prints it from that field, so the log
// shows what was stored.
KroResult CKroSessionOptionCall::SetVartoSCRVersion(uint8_t uVersion) {
    m_session.m_uVartoSCRVersion = uVersion;
    return Send([&](Client& client) { return client.SetVartoSCRVersion(uVersion); },
                "m_uVartoSCRVersion = ", m_session.m_uVartoSCRVersion);
}

// Like SendValue, but the log calls the value maxDelay.
KroResult CKroSessionOptionCall::SetMaxSendingDelay(uint32_t uDelay) {
    return Send([&](Client& client) { return client.SetMaxSendingDelay(uDelay); }, "maxDelay = ", uDelay);
}

// The option reports an event: the client call takes no value, and bReconnected goes only into the
// log.
KroResult CKroSessionOptionCall::ReportReconnection(uint8_t bReconnected) {
    return Send([](Client& client) { return client.OnTransportReconnected(); }, "bReconnected = ", bReconnected);
}

}  // namespace kro
