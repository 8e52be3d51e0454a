#pragma once

#include <atomic>

#include "core/KroTrace.h"
#include "kro/KroMediaTrack.h"

class IZubAudioEngine;

namespace kro {

/// The dumps of the audio engine that a microphone track has to end by itself, and its long-term dump.
///
/// The host switches them and the statistics thread ends them; every field is atomic. A dump is
/// ended through the track's own SetOption, and counts as ended whatever that answers.
class CKroAudioDumps {
public:
    CKroAudioDumps(IKroMediaTrack& track, ThisTag tag) : m_track(track), m_tag(tag) {}

    /// Every module, for five minutes unless SetForever says otherwise.
    KroResult SetAll(IZubAudioEngine& engine, bool bEnable);
    void SetForever(bool bForever) { m_bDumpForever = bForever; }
    /// The key modules, for that long but at most two hours; 0 ends it.
    KroResult SetKey(IZubAudioEngine& engine, int32_t iDurationMs);
    /// Switches the modules of the mask on and none off. Repeating the last mask does nothing.
    KroResult SetLongTerm(IZubAudioEngine& engine, uint32_t uModules);

    void EndExpired();
    void EndRunning();

private:
    void EndAllDump();
    void EndKeyDump();

    IKroMediaTrack& m_track;
    const ThisTag m_tag;
    std::atomic<bool> m_bDumpAllEnabled{false};
    std::atomic<bool> m_bDumpForever{false};
    std::atomic<uint32_t> m_uAudioDumpDataTimeBase{0};
    std::atomic<bool> m_bKeyDumpEnabled{false};
    std::atomic<uint32_t> m_uKeyDumpDuration{0};
    std::atomic<uint32_t> m_uKeyDumpTimeBase{0};
    static constexpr uint32_t kNoLongTermDump = 0xFFFFFFFF;
    std::atomic<uint32_t> m_eLongTermDumpModule{kNoLongTermDump};
};

}  // namespace kro
