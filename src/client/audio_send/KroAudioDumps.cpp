#include "audio_send/KroAudioDumps.h"

#include <algorithm>

#include "platform/audio/ZubAudioEngine.h"
#include "platform/util/YqClock.h"
#include "track/KroAudioEngineRef.h"

namespace kro {
namespace {

constexpr uint32_t kMaxDumpAllMs = 5 * 60 * 1000;
constexpr int32_t kMaxKeyDumpMs = 2 * 60 * 60 * 1000;
constexpr uint32_t kLongTermModules = ZubDumpModule_All | ZubDumpModule_CaptureAux | ZubDumpModule_PlaybackAux;

}  // namespace

KroResult CKroAudioDumps::SetAll(IZubAudioEngine& engine, bool bEnable) {
    if (engine.EnableDumpFile(ZubDumpModule_All, bEnable) != ZUB_OK) {
        return KRO_E_FAIL;
    }
    // The clock comes first: a tick must not judge the new dump by the old one's start.
    if (bEnable) {
        m_uAudioDumpDataTimeBase = YqNowMs32();
    }
    m_bDumpAllEnabled = bEnable;
    return KRO_S_OK;
}

KroResult CKroAudioDumps::SetKey(IZubAudioEngine& engine, int32_t iDurationMs) {
    KRO_INFO("CKroLocalAudioTrack::SetOption KroTrackOption_EnableKey_Dumpfile,iDumptime:" << iDurationMs << m_tag);
    if (iDurationMs < 0) {
        return KRO_E_FAIL;
    }
    const bool bEnable = iDurationMs > 0;
    m_uKeyDumpTimeBase = YqNowMs32();
    m_uKeyDumpDuration = static_cast<uint32_t>(std::min(iDurationMs, kMaxKeyDumpMs));
    m_bKeyDumpEnabled = bEnable;
    return SwitchDumpGroup(engine, {ZubDumpModule_AEC, ZubDumpModule_Capture, ZubDumpModule_PlaybackOutput}, bEnable);
}

KroResult CKroAudioDumps::SetLongTerm(IZubAudioEngine& engine, uint32_t uModules) {
    if (m_eLongTermDumpModule.exchange(uModules) == uModules) {
        return KRO_S_OK;
    }
    KRO_INFO("CKroLocalAudioTrack::SetOption(KroTrackOption_LongTermModuleDump), eDumpModule:" << uModules << m_tag);
    KroResult result = uModules == 0 ? KRO_S_OK : KRO_E_FAIL;
    for (uint32_t uModule = 1; uModule <= kLongTermModules; uModule <<= 1) {
        if ((uModule & uModules & kLongTermModules) != 0) {
            result = engine.EnableDumpFile(uModule, true);
        }
    }
    return result;
}

void CKroAudioDumps::EndExpired() {
    if (m_bKeyDumpEnabled) {
        const uint32_t uStart = m_uKeyDumpTimeBase;
        if (YqNowMs32() - uStart >= m_uKeyDumpDuration) {
            KRO_INFO("CKroLocalAudioTrack:OnTimer, stop dumpfile, reach to Max dump duration" << m_tag);
            EndKeyDump();
        }
    }
    if (m_bDumpAllEnabled && !m_bDumpForever) {
        const uint32_t uStart = m_uAudioDumpDataTimeBase;
        if (const uint32_t uNow = YqNowMs32(); uNow - uStart >= kMaxDumpAllMs) {
            KRO_INFO("CKroLocalAudioTrack:OnTimer, stop dumpallfile, reach to Max dump duration, tempdumptime: "
                     << uNow << ", m_uAudioDumpDataTimeBase: " << uStart << ", gap:" << uNow - uStart << m_tag);
            EndAllDump();
        }
    }
}

void CKroAudioDumps::EndRunning() {
    if (m_bDumpAllEnabled) {
        EndAllDump();
    }
    if (m_bKeyDumpEnabled) {
        EndKeyDump();
    }
}

void CKroAudioDumps::EndAllDump() {
    bool bEnable = false;
    m_track.SetOption(KroTrackOption_DE_EnableAll_Dumpfile, &bEnable, sizeof(bEnable));
    m_bDumpAllEnabled = false;
}

void CKroAudioDumps::EndKeyDump() {
    int32_t iDurationMs = 0;
    m_track.SetOption(KroTrackOption_EnableKey_Dumpfile, &iDurationMs, sizeof(iDurationMs));
    m_bKeyDumpEnabled = false;
}

}  // namespace kro
