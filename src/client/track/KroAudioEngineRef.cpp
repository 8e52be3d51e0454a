#include "track/KroAudioEngineRef.h"

#include <string>

#include "platform/audio/ZubAudioEngine.h"
#include "platform/audio/ZubChannelManager.h"

namespace kro {

AudioEnginePtr CKroAudioEngineRef::LockOrLog(const char* pOperation, const char* pEnding, KroTraceLevel eLevel) const {
    AudioEnginePtr pEngine = Lock();
    if (!pEngine) {
        KRO_TRACE(eLevel, m_pClass << "::" << pOperation << pEnding << m_owner);
    }
    return pEngine;
}

void ReportAudioMetrics(const AudioEnginePtr& pEngine, ZubMetricsId eId, const ZubMetricsRecord& record) {
    if (const auto pSink = CZubAudioMetricsDataSinkInterface::GetAudioMetricsDataSinkInterfaceV11(pEngine)) {
        const uint32_t uLength = sizeof(record);
        pSink->ReportMetrics(eId, &record, &uLength);
    }
}

void AnnounceCallId(int32_t eScope, uint32_t uCallId) {
    const std::string text = std::to_string(uCallId);
    SetAudioEngineOption(eScope, text.data(), static_cast<uint32_t>(text.size()));
}

KroResult SwitchDumpGroup(IZubAudioEngine& engine, std::initializer_list<uint32_t> modules, bool bEnable) {
    if (bEnable) {
        SwitchDumpGroup(engine, modules, false);
    }
    ZubResult result = ZUB_OK;
    for (const uint32_t uModule : modules) {
        result = engine.EnableDumpFile(uModule, bEnable);
    }
    return OkOrFail(result);
}

}  // namespace kro
