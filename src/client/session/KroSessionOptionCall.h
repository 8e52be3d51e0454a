#pragma once

#include "core/KroOptionTable.h"
#include "session/KroMediaSession.h"

namespace kro {

/// One call of a session's SetOption or GetOption. It knows the option's row, and so how to log it and what to make
/// of the client's answer. It lives on the calling thread's stack and takes no lock but that of the QoS settings.
class CKroSessionOptionCall {
public:
    using Table = OptionTable<CKroSessionOptionCall>;

    static Table SetRows();
    static Table GetRows();

    CKroSessionOptionCall(CKroMediaSession& session, const char* pOperation)
        : m_session(session), m_pOperation(pOperation) {}

    KroResult Run(Table rows, KroSessionOption eOption, void* pValue, uint32_t uSize);

    /// Runs call(client), logs the values and answers, all as the row's flags say.
    template <typename Call, typename... Values>
    KroResult Send(Call call, const Values&... values) {
        if (Has(kLogBefore)) {
            Log(KroTraceLevel_Info, values...);
        }
        const KroResult answer = call(GetClient());
        const KroResult result = Has(kIgnored) ? KRO_S_OK : Has(kPassed) ? answer : CKroMediaSession::Mapped(answer);
        if (Has(kLogFailure) && answer != KRO_S_OK) {
            Log(KroTraceLevel_Error, values..., ", m_bFecEnabled=", m_session.m_bFecEnabled, ", rv=", answer);
        } else if (!Has(kSilent) && !Has(kLogBefore)) {
            Log(KroTraceLevel_Info, values..., ", result = ", result);
        }
        return result;
    }

private:
    using Client = nasp::IRTPSessionClient;
    using Row = OptionRow<CKroSessionOptionCall>;

    /// The flags of a row. Without any, a refusal answers KRO_E_FAIL and the values are logged with the result.
    enum RowFlag : uint32_t {
        kPassed = 1 << 0,       ///< The client's answer is the option's.
        kIgnored = 1 << 1,      ///< The option answers 0 whatever the client says.
        kSilent = 1 << 2,       ///< The values are not logged.
        kLogBefore = 1 << 3,    ///< The values are logged before the call.
        kLogFailure = 1 << 4,   ///< A refusal is logged as an error.
        kAudioOnly = 1 << 5,    ///< Other sessions answer KRO_E_INVALIDARG.
        kLogFecState = 1 << 6,  ///< The option's own line shows whether FEC is on.
    };

    bool Has(RowFlag eFlag) const { return (m_pRow->uFlags & eFlag) != 0; }
    Client& GetClient() const { return *m_session.GetRTPSessionClient(); }

    /// Logs the operation, the option's name and the parts.
    template <typename... Parts>
    void Log(KroTraceLevel eLevel, const Parts&... parts) const {
        if (YqTraceEnabled(eLevel)) {
            CYqTextFormator line;
            line << "CKroMediaSession::" << m_pOperation << ", " << m_pRow->pName << ", ";
            (line << ... << parts);
            WriteTrace(eLevel, line << ThisTag{&m_session});
        }
    }

    // KroSessionOptionCall.cpp
    template <typename T, auto pGetter>
    KroResult Fetch(uint32_t& uValue);
    uint8_t Logged(uint8_t bValue) const;
    KroResult NotImplemented(void*, uint32_t);
    void LogWrongSize(const OptionFault& fault) const;
    void SetRTCP(uint8_t bEnable);
    KroResult SetInitialBandwidth(uint32_t uBandwidth);
    KroResult SetMaxPacketSize(uint32_t uBytes);
    KroResult SetPacketizationMode(KroPacketizationMode eMode);
    KroResult SetSendingFilterFeedback(uint8_t bEnable);
    KroResult SetVartoSCR(uint8_t bEnable);
    KroResult SetVartoSCRVersion(uint8_t uVersion);
    KroResult SetMaxSendingDelay(uint32_t uDelay);
    KroResult ReportReconnection(uint8_t bReconnected);

    // KroSessionOptionRecords.cpp
    KroResult SetQos(const KroSessionQosSwitch& value);
    KroResult PauseQos(const KroSessionQosPause& value);
    void SetQosLabel(void* pValue, uint32_t uSize);
    void SetQosPriority(int8_t iPriority);
    KroResult SetFec(const KroSessionFecInfo& info);
    KroResult SetExtension(const KroRTPExtensionInfo& info);
    KroResult SetExtensionEx(const KroRTPExtensionInfo& info);
    KroResult SetPayloadType(const KroCodecPayloadTypeMap& map);
    KroResult SetPayloadTypeEx(const KroCodecPayloadTypeMapEx& entry);
    KroResult SetPayloadTypes(const KroSequence<KroCodecPayloadTypeMapEx>& entries);
    KroResult SetSecurity(const KroSecurityConfiguration& value);
    KroResult SetRtx(const KroOrvaRtxInfo& info);
    KroResult SetExtendedReports(const KroRTCPXRSwitches& switches);
    KroResult UpdateEpochKey(const KroEpochKeyInfo& key);
    KroResult InitSframe(const KroSframeInfo& info);
    KroResult SetShareType(const KroRTPShareType& value);
    KroResult SetSessionBuffer(const KroSessionBufferInfo& buffer);
    KroResult SetDREDRecommendation(const KroDREDRecommendation& value);

    CKroMediaSession& m_session;
    const char* const m_pOperation;
    const Row* m_pRow = nullptr;
};

}  // namespace kro
