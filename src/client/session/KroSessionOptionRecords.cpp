// The session options whose value is a record.
#include "session/KroSessionOptionCall.h"

namespace kro {
namespace {

/// The number of elements; nothing for a pair of pointers that cannot be a run of them.
template <typename T>
std::optional<size_t> CountOf(const KroSequence<T>& sequence) {
    // The addresses are compared as integers, because C++ does not define subtraction of pointers
    // that do not belong to one array.
    const auto uFirst = reinterpret_cast<uintptr_t>(sequence.pFirst);
    const auto uLast = reinterpret_cast<uintptr_t>(sequence.pLast);
    // Two null pointers pass and count as 0 elements. With a four-byte T, a span of 12 bytes gives
    // 3, while a span of 10 leaves a remainder of 2 and gives nullopt.
    if (uLast < uFirst || (!sequence.pFirst && sequence.pLast) || (uLast - uFirst) % sizeof(T) != 0) {
        return std::nullopt;
    }
    return (uLast - uFirst) / sizeof(T);
}

// The SSRC run is copied into a vector straight from its two pointers, so the pair must have
// passed CountOf first, as it has in SetFec. Two null pointers give an empty vector.
nasp::FecInfo ToLibrary(const KroSessionFecHalf& half) {
    return {.uVersion = half.uVersion,
            .uPayloadType = half.uPayloadType,
            .fecType = half.fecType,
            .uMaxSourcePackets = half.uMaxSourcePackets,
            .uMaxTotalPackets = half.uMaxTotalPackets,
            .bMultiSSRC = half.bMultiSSRC,
            .uWindowMs = half.uWindowMs,
            .uClockRate = half.uClockRate,
            .ssrcs = std::vector<uint32_t>(half.ssrcs.pFirst, half.ssrcs.pLast)};
}

// Copies the fields but not what they point at: the key bytes stay in the caller's buffer and pEKT
// is stored as given, so both must stay valid during the client's call. pEKT is a separate
// parameter so that the record can refer to SetSecurity's own copy instead of
// value.pEKTConfiguration.
nasp::SecurityConfiguration ToLibrary(const KroSecurityConfiguration& value, const KroEKTConfiguration* pEKT) {
    return {.eCryptoSuiteType = value.eCryptoSuiteType,
            .reserved1 = 0,
            .pPrimaryKeySalt = value.pPrimaryKeySalt,
            .uPrimaryKeySaltLength = value.uPrimaryKeySaltLength,
            .eRTPSecurityService = value.eRTPSecurityService,
            .eRTCPSecurityService = value.eRTCPSecurityService,
            .eFECOrder = value.eFECOrder,
            .pEKTConfiguration = pEKT,
            .bOnlyCryptRTP = value.bOnlyCryptRTP,
            .reserved2 = {},
            .uKeyIndex = value.uKeyIndex};
}

}  // namespace

// Updates the stored settings under the lock, then gives the client a private copy, so that the
// lock is not held during the client's call. The copy also brings along the label and priority
// stored by SetQosLabel and SetQosPriority, which do not call the client themselves.
KroResult CKroSessionOptionCall::SetQos(const KroSessionQosSwitch& value) {
    const bool bKnownMode = value.eMode == KroQosMode_SenderBased || value.eMode == KroQosMode_ReceiverBased;
    CKroMediaSession::QosSettings qos;
    {
        const auto pQos = m_session.m_qos.Lock();
        // A mode that is neither sender-based nor receiver-based is not refused but stored as
        // KroQosMode_Both.
        pQos->params.eMode = bKnownMode ? value.eMode : KroQosMode_Both;
        pQos->params.bUseOrva = value.bUseOrva;
        pQos->params.bSecondFlag = value.bSecondFlag;
        pQos->params.bThirdFlag = value.bThirdFlag;
        qos = *pQos;
    }
    m_session.m_bQosEnabled = value.bEnable;

    // pLabel has to be set after the copy, since it must point at the characters of this local
    // string. A pointer into the shared settings could dangle as soon as another thread replaces
    // the label. The length leaves out the terminator, so a label of abc gives 3.
    qos.params.pLabel = qos.label.c_str();
    qos.params.uLabelLength = static_cast<uint32_t>(qos.label.size());
    qos.params.uCallId = m_session.GetCallId();
    return Send(
        [&](Client& client) { return value.bEnable == 1 ? client.EnableQoS(&qos.params) : client.DisableQoS(); },
        "bQosEnabled = ", value.bEnable, ", m_eSessionType = ", m_session.m_eSessionType);
}

// Calls Mapped and Log directly instead of going through Send, so the row's logging and answer
// flags have no effect in this method. Every mode other than KroQosMode_ReceiverBased passes false
// to the client.
KroResult CKroSessionOptionCall::PauseQos(const KroSessionQosPause& value) {
    const bool bReceiverBased = value.eMode == KroQosMode_ReceiverBased;
    Client& client = GetClient();
    const KroResult result =
        CKroMediaSession::Mapped(value.bPause ? client.PauseQoS(bReceiverBased) : client.ResumeQoS(bReceiverBased));
    Log(KroTraceLevel_Info, "bPauseQoS = ", value.bPause, ", m_eSessionType = ", m_session.m_eSessionType,
        ", result = ", result, " receiverBased=", bReceiverBased);
    return result;
}

// The value is uSize characters and needs no terminator. A zero byte among them is kept in the
// stored label and counted in its length, but the logged text ends there.
void CKroSessionOptionCall::SetQosLabel(void* pValue, uint32_t uSize) {
    const std::string label(static_cast<const char*>(pValue), uSize);
    m_session.m_qos.Lock()->label = label;
    Log(KroTraceLevel_Info, "uSize = ", uSize, ", label = ", label.c_str());
}

void CKroSessionOptionCall::SetQosPriority(int8_t iPriority) {
    // The temporary from Lock() is gone at the end of this statement, so logging happens outside
    // the lock.
    m_session.m_qos.Lock()->params.primaryPriority = iPriority;
    Log(KroTraceLevel_Info, "primaryPriority = ", iPriority);
}

KroResult CKroSessionOptionCall::SetFec(const KroSessionFecInfo& info) {
    // Both halves are checked before anything is built or sent, because ToLibrary would read
    // through a reversed or uneven pair of pointers.
    if (!CountOf(info.local.ssrcs) || !CountOf(info.remote.ssrcs)) {
        Log(KroTraceLevel_Error, "invalid sequence");
        return KRO_E_INVALIDARG;
    }
    const nasp::FecInfo local = ToLibrary(info.local);
    const nasp::FecInfo remote = ToLibrary(info.remote);
    const KroResult receiving = GetClient().SetFecInfo(&local, &remote, KroStreamDirection_Receive);
    // This call is made even if the receiving one was refused. Each call gets both halves, and
    // only the direction differs.
    const KroResult sending = GetClient().SetFecInfo(&local, &remote, KroStreamDirection_Send);

    // One refusal is enough: with receiving accepted and sending refused, the option answers
    // KRO_E_FAIL and m_bFecEnabled becomes false, even if an earlier call had set it. Send prints
    // that flag in its failure lines.
    const bool bEnabled = receiving == KRO_S_OK && sending == KRO_S_OK;
    const KroResult result = bEnabled ? KRO_S_OK : KRO_E_FAIL;
    m_session.m_bFecEnabled = bEnabled;
    Log(bEnabled ? KroTraceLevel_Info : KroTraceLevel_Error, "m_eSessionType = ", m_session.m_eSessionType,
        ", fecType=", local.fecType, ", localPtType=", local.uPayloadType, ", remotePtType=", remote.uPayloadType,
        ", m_bFecEnabled=", bEnabled, ", result = ", result);
    return result;
}

// Registers the extension for both directions whatever info.uDir holds; SetExtensionEx is the
// variant that uses that field.
KroResult CKroSessionOptionCall::SetExtension(const KroRTPExtensionInfo& info) {
    // Send runs the lambda before it returns, so capturing info by reference is sufficient.
    return Send(
        [&](Client& client) {
            return client.RegisterHeaderExtension(info.sExtURI, info.uExtID, KroStreamDirection_Both);
        },
        "sExtURI = ", info.sExtURI, ", uExtID = ", info.uExtID);
}

KroResult CKroSessionOptionCall::SetExtensionEx(const KroRTPExtensionInfo& info) {
    // One bit of the mask is enough, and uDir then reaches the client unchanged, with any bits
    // outside the mask. A uDir of 0 is refused without calling the client.
    if ((info.uDir & KroStreamDirection_Both) == 0) {
        Log(KroTraceLevel_Error, "invalid direction: ", info.uDir);
        return KRO_E_INVALIDARG;
    }
    return Send([&](Client& client) { return client.RegisterHeaderExtension(info.sExtURI, info.uExtID, info.uDir); },
                "sExtURI = ", info.sExtURI, ", uExtID = ", info.uExtID, ", uDir=", info.uDir);
}

KroResult CKroSessionOptionCall::SetPayloadType(const KroCodecPayloadTypeMap& map) {
    // The temporary entry lives until SetPayloadTypeEx returns, which covers the client's call and
    // the logging.
    return SetPayloadTypeEx({map, KroStreamDirection_Both});
}

KroResult CKroSessionOptionCall::SetPayloadTypeEx(const KroCodecPayloadTypeMapEx& entry) {
    // The answer here is KRO_E_FAIL, whereas SetExtensionEx answers KRO_E_INVALIDARG for a bad
    // direction. Callers that tell the two codes apart depend on this.
    if (entry.nDir < KroStreamDirection_Send || entry.nDir > KroStreamDirection_Both) {
        Log(KroTraceLevel_Error, "dir is out of range, pCodecPayloadTypeMap->dir = ", entry.nDir);
        return KRO_E_FAIL;
    }
    const KroCodecPayloadTypeMap& map = entry.map;
    return Send(
        [&](Client& client) {
            return client.SetCodecPayloadTypeMap(map.eCodecType, map.uPayloadType, map.uClockRate, entry.nDir);
        },
        "eCodecType = ", map.eCodecType, ", uPayloadType = ", map.uPayloadType, ", uClockRate = ", map.uClockRate,
        ", nDir = ", entry.nDir);
}

KroResult CKroSessionOptionCall::SetPayloadTypes(const KroSequence<KroCodecPayloadTypeMapEx>& entries) {
    const auto count = CountOf(entries);
    // This asks whether there is a count, not whether it is zero: an empty sequence still goes to
    // the client, with a count of 0.
    if (!count) {
        Log(KroTraceLevel_Error, "invalid sequence");
        return KRO_E_INVALIDARG;
    }
    return Send([&](Client& client) { return client.SetCodecPayloadTypeMapVid(entries.pFirst, *count); },
                "count = ", *count);
}

KroResult CKroSessionOptionCall::SetSecurity(const KroSecurityConfiguration& value) {
    // The copy must be declared at this level, because the record points to it until the client's
    // call is over. Without a configuration the copy is unused and the record gets a null pointer.
    const KroEKTConfiguration ekt = value.pEKTConfiguration ? *value.pEKTConfiguration : KroEKTConfiguration{};
    const nasp::SecurityConfiguration record = ToLibrary(value, value.pEKTConfiguration ? &ekt : nullptr);
    // Only KroSecurityDirection_Outbound selects the Dir0 call; any other value, known or not,
    // takes the second one.
    const KroResult result = CKroMediaSession::Mapped(value.eSecurityDirection == KroSecurityDirection_Outbound
                                                          ? GetClient().SetSecurityConfigurationDir0(&record)
                                                          : GetClient().SetSecurityConfiguration(&record));
    // The key is logged by its address alone.
    Log(KroTraceLevel_Info, "eSecurityDirection = ", value.eSecurityDirection,
        ", eCryptoSuiteType = ", value.eCryptoSuiteType,
        ", pPrimaryKeySalt = ", static_cast<const void*>(value.pPrimaryKeySalt),
        ", uPrimaryKeySaltLength = ", value.uPrimaryKeySaltLength,
        ", eRTPSecurityService = ", value.eRTPSecurityService, ", eRTCPSecurityService = ", value.eRTCPSecurityService,
        ", eFECOrder = ", value.eFECOrder, ", pEKTConfiguration = ", value.pEKTConfiguration,
        ", m_eSessionType = ", m_session.m_eSessionType, ", result = ", result, " bOnlyCryptRTP=", value.bOnlyCryptRTP);
    return result;
}

KroResult CKroSessionOptionCall::SetRtx(const KroOrvaRtxInfo& info) {
    // The values are matched by position, so their order must follow the fields of nasp::RtxInfo.
    // srtpRTXOrder shrinks to a flag: 2 is sent as true, while the log still shows 2.
    const nasp::RtxInfo record{info.version, info.payloadType, {}, info.srtpRTXOrder != 0, info.maxBufTimeInMs};
    return Send([&](Client& client) { return client.SetOrvaRtxInfo(&record, info.eStreamDirection); },
                "m_eSessionType = ", m_session.m_eSessionType, ", maxBufTimeInMs=", info.maxBufTimeInMs,
                ", payloadType=", info.payloadType, ", srtpRTXOrder=", info.srtpRTXOrder, ", version=", info.version,
                ", eStreamDirection=", info.eStreamDirection);
}

// No library record is built as in SetRtx; the client gets the address of the caller's own
// switches.
KroResult CKroSessionOptionCall::SetExtendedReports(const KroRTCPXRSwitches& switches) {
    return Send([&](Client& client) { return client.EnableRTCPXR(&switches); }, "rcvr_rtt = ", switches.rcvr_rtt,
                ", voip_metrics = ", switches.voip_metrics);
}

// Send writes every value it is given to the trace, so only the epoch number is passed to it, and
// the key stays out of the log.
KroResult CKroSessionOptionCall::UpdateEpochKey(const KroEpochKeyInfo& key) {
    return Send(
        [&](Client& client) {
            return client.UpdateEpochKey(key.epochId, key.pKey, key.uKeyLength, key.uEpochBits, key.uSenderId,
                                         key.uCipherSuite);
        },
        "epochId = ", key.epochId);
}

// epochBits goes to the client but does not appear in the log line.
KroResult CKroSessionOptionCall::InitSframe(const KroSframeInfo& info) {
    return Send([&](Client& client) { return client.InitSframe(info.cipherSuite, info.epochBits); },
                "cipherSuite = ", info.cipherSuite);
}

KroResult CKroSessionOptionCall::SetShareType(const KroRTPShareType& value) {
    return Send([&](Client& client) { return client.SetRTPShareType(value.type, value.annotation); },
                "type = ", value.type, ", annotation = ", value.annotation);
}

KroResult CKroSessionOptionCall::SetSessionBuffer(const KroSessionBufferInfo& buffer) {
    // The first argument is fixed here, so the caller's record has no say in it.
    constexpr uint32_t kHostBuffer = 0;
    // The data is passed by address without a copy, and only its length is logged.
    return Send([&](Client& client) { return client.SetSessionBuffer(kHostBuffer, buffer.pData, buffer.uLength); },
                "uLength = ", buffer.uLength);
}

// The whole record goes to the client by address, though the log shows just bEnable.
KroResult CKroSessionOptionCall::SetDREDRecommendation(const KroDREDRecommendation& value) {
    return Send([&](Client& client) { return client.EnableOrvaDREDRecommendation(&value); },
                "enable  = ", value.bEnable);
}

}  // namespace kro
