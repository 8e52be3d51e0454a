/*
 * Takes key tones and ring tone clips from the host and passes them to the tone player. Keys wait
 * in a queue with two possible consumers: for the local type a timer takes one per tick, and for
 * the in-band type ProcessMediaData takes one whenever no tone is being inserted into the captured
 * audio. Ring tones skip the queue and go to the player once their parameters are checked.
 */
#include "audio_device/KroDtmfInband.h"

#include "audio_device/KroAudioEvents.h"

namespace kro {
namespace {

constexpr CYqTimeValue kKeyInterval = CYqTimeValue::FromMs(150);
constexpr uint32_t kEmptyTicksToStop = 5;
constexpr uint32_t kMaxClipBytes = 23040000;

// The player reads samples as 16-bit integers or 32-bit floats, so other widths are refused. Zero
// rates and channel counts pass and are handled there; negative ones would turn huge in its
// unsigned arithmetic.
bool IsClipFormat(const KroAudioRawFormat& format) {
    return (format.iBitsPerSample == 16 || format.iBitsPerSample == 32) && format.iSampleRate >= 0 &&
           format.iChannels >= 0;
}

}  // namespace

CKroDtmfInband::CKroDtmfInband(uint32_t uCallId, KroRingToneType eType)
    : m_eType(eType), m_player(uCallId, eType, ThisTag{this}) {
    KRO_INFO_THIS("CKroDtmfInband::CKroDtmfInband, Call Id = " << uCallId << ", type:" << eType);
    SetProcessLocation(KroProcessLocation_CaptureBeforeEncode);
}

CKroDtmfInband::~CKroDtmfInband() {
    // The timer ends first, so that no tick can hand a key to the player while it closes.
    m_timer.Cancel();
    m_player.Close();
    KRO_INFO_THIS("CKroDtmfInband::~CKroDtmfInband");
}

KroResult CKroDtmfInband::Init() {
    m_player.Init();
    return KRO_S_OK;
}

void CKroDtmfInband::SetAudioDataMgrSink(CKroAudioDataPlaybackEngMgr* pMixing) {
    if (!pMixing) {
        m_timer.Cancel();  // Waits for a tick, which needs the mutex.
        const std::lock_guard lock(m_queueMutex);
        m_bTimerRunning = false;
    }
    m_player.SetAudioDataMgrSink(pMixing);
}

KroResult CKroDtmfInband::StartDTMF(int32_t iKey, int16_t iVolume, uint16_t uDurationMs) {
    KRO_INFO_THIS("CKroDtmfInband::StartDTMF(), begin. key: " << iKey << ", volume:" << iVolume
                                                              << ", time_ms:" << uDurationMs);
    {
        const std::lock_guard lock(m_queueMutex);
        m_keys.push_back({static_cast<int16_t>(iKey), iVolume, uDurationMs});
        // The flag is touched only for the local type, and only the key that finds it false goes
        // on to start the timer. In band, queueing the key is all there is to do.
        if (m_eType != KroRingToneType_Local || std::exchange(m_bTimerRunning, true)) {
            return KRO_S_OK;
        }
    }
    if (m_timer.ScheduleInThread(EventThread(), this, kKeyInterval) != KRO_S_OK) {
        // Lowering the flag lets the next key try to start the timer again; this key stays queued.
        const std::lock_guard lock(m_queueMutex);
        m_bTimerRunning = false;
    }
    return KRO_S_OK;
}

std::optional<DtmfKey> CKroDtmfInband::TakeKey() {
    const std::lock_guard lock(m_queueMutex);
    if (m_keys.empty()) {
        return std::nullopt;
    }
    const DtmfKey key = m_keys.front();
    m_keys.pop_front();
    return key;
}

void CKroDtmfInband::OnTimer() {
    // TakeKey locks the recursive mutex a second time. Holding it from the look into the queue
    // until the flag is lowered keeps StartDTMF from adding a key in between, which would then
    // wait without a timer.
    std::unique_lock lock(m_queueMutex);
    if (const auto key = TakeKey()) {
        lock.unlock();
        m_player.PlayDTMF(*key);
    } else if (++m_uEmptyTicks == kEmptyTicksToStop) {
        KRO_INFO_THIS("CKroDtmfInband:: OnTimer(), No DTMF in cache, stop timer!");
        m_timer.Cancel();
        m_uEmptyTicks = 0;
        m_bTimerRunning = false;
    }
}

KroResult CKroDtmfInband::ProcessMediaData(uint32_t, const KroAudioRawFormat* pFormat, uint8_t* pData, uint32_t uLength,
                                           uint64_t, uint32_t) {
    if (!pFormat || !pData || uLength == 0 || !CKroToneInserter::Accepts(*pFormat)) {
        return KRO_S_FALSE;
    }
    if (m_eType != KroRingToneType_InBand) {
        return KRO_S_OK;
    }
    const std::lock_guard lock(m_inserterMutex);
    // The next key is taken only after the current tone has ended, so keys sent in quick
    // succession follow one another instead of overlapping.
    if (!m_inserter.IsInserting()) {
        const auto key = TakeKey();
        if (!key) {
            return KRO_S_OK;
        }
        const KroResult ret = m_player.PlayDTMF(*key);
        KRO_INFO_THIS("CKroDtmfInband:: OnMediaProcessing(), PlayDTMF and" << KRO_PAIR(ret));
        m_inserter.Begin(*pFormat);
    }
    m_inserter.Overwrite({pData, uLength}, *pFormat, m_player);
    return KRO_S_OK;
}

KroResult CKroDtmfInband::StartRingTone(const uint8_t* pData, const KroAudioRawFormat* pFormat, uint32_t uBytes,
                                        int32_t iSeconds) {
    KRO_INFO_THIS("CKroDtmfInband::StartRingTone()");
    if (!pData || !pFormat || uBytes == 0 || uBytes > kMaxClipBytes || !IsClipFormat(*pFormat)) {
        KRO_WARNING_THIS("CKroDtmfInband::StartRingTone() wrong param!");
        return KRO_E_INVALIDARG;
    }
    return m_player.StartRingTone({pData, uBytes}, *pFormat, iSeconds);
}

KroResult CKroDtmfInband::StopRingTone() {
    m_player.StopRingTone();
    return KRO_S_OK;
}

KroResult CKroDtmfInband::SetPlayStatusSink(IKroPlayStatusSink* pSink) {
    m_player.SetPlayStatusSink(pSink);
    return KRO_S_OK;
}

}  // namespace kro
