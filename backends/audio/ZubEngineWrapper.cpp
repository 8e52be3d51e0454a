/*
 * Keeps one wrapper for each call id in a map of the process, with a count of its shares, and
 * passes audio calls on to that call's core. CreateInstance makes the wrapper or adds a share;
 * when ReleaseInstance gives back the last one, the entry leaves the map under the lock and the
 * wrapper is ended after it. Ending shuts the core down and drops the engine, so a caller who
 * still holds the wrapper finds no engine there.
 */
#include "platform/audio/ZubEngineWrapper.h"

#include "backends/audio/ZubEngine.h"
#include "platform/util/YqNeverDestroyed.h"

namespace zub {
namespace {

/// Any thread; m_pEngine has a leaf lock.
class CWrapper final : public CCoreFace<CZubAudioEngineWrapper> {
public:
    explicit CWrapper(const std::shared_ptr<CEngineCore>& pCore)
        : CCoreFace(pCore), m_pEngine(std::make_shared<CEngine>(pCore)) {}

    // Only the call that SetSampleRateOnce accepts stores the start flag and writes 0 to piState.
    // A later valid call writes 1, stores no flag and can still answer ZUB_OK.
    ZubResult Initialize(const int32_t& iSampleRate, bool bReserved, bool bStartFlag, bool bGlobalDeviceEnum,
                         int32_t* piState) override {
        YQ_PROBE(__func__, iSampleRate, bReserved, bStartFlag, bGlobalDeviceEnum);
        if (!piState || (iSampleRate != kZubHDSampleRate && iSampleRate != kZubWidebandSampleRate)) {
            return ZUB_E_INVALID_PARAMETER;
        }
        const bool bFirst = Core().SetSampleRateOnce(static_cast<uint32_t>(iSampleRate));
        if (bFirst) {
            Settings().Put("SetStartFlag", 0, {bStartFlag});
        }
        *piState = bFirst ? 0 : 1;
        return ZUB_OK;
    }

    /// A forced answer makes the engine look gone.
    std::weak_ptr<IZubAudioEngine> GetAudioEngineInstance() override {
        return YqJournal(__func__) ? nullptr : Engine();
    }

    ZubResult StartSend(int32_t iChannel) override {
        YQ_PROBE(__func__, iChannel);
        // Checked before Run, so a start without a capture device does not reach the sender.
        // StopSend has no such check and so does not depend on the device still being there.
        if (!Core().CurrentDevice(ZubFlow_Capture)) {
            return ZUB_E_NO_CAPTURE_DEVICE;
        }
        return Core().Run([&] { return Core().sender.StartSend(iChannel); });
    }

    ZubResult StopSend(int32_t iChannel) override {
        YQ_PROBE(__func__, iChannel);
        return Core().sender.StopSend(iChannel);
    }

    ZubResult StartPlayback() override {
        YQ_PROBE(__func__);
        // A missing device is no obstacle while the player has a Platform.
        if (!Core().CurrentDevice(ZubFlow_Playback) && !Core().player.Platform()) {
            return ZUB_E_NO_PLAYBACK_DEVICE;
        }
        return Core().Run([&] {
            Core().player.Start();
            return ZUB_OK;
        });
    }

    ZubResult StopPlayback() override {
        YQ_PROBE(__func__);
        Core().player.Stop();
        return ZUB_OK;
    }

    ZubResult StartSharing() override {
        YQ_PROBE(__func__);
        return Core().Run([&] { return Core().sender.StartSharing(); });
    }

    ZubResult StopSharing() override {
        YQ_PROBE(__func__);
        Core().sender.StopSharing();
        return ZUB_OK;
    }

    // Each of these passes its own name through __func__, so renaming a method changes the name
    // that Keep is given.
    ZubResult DisposeIOSAudioUnit4Capture() override { return Keep(__func__); }
    ZubResult DisposeIOSAudioUnit4Playback() override { return Keep(__func__); }
    ZubResult SpecialInit4Capture() override { return Keep(__func__); }
    ZubResult SpecialInit4Playback() override { return Keep(__func__); }
    ZubResult ForceStartOrStopIOSAudioUnit4Capture(bool bStart) override { return Keep(__func__, bStart); }
    ZubResult ForceStartOrStopIOSAudioUnit4Playback(bool bStart) override { return Keep(__func__, bStart); }

    std::shared_ptr<CEngine> Engine() const { return m_pEngine.Load(); }

    void End() {
        Core().Shutdown();
        m_pEngine.Store(nullptr);
    }

private:
    CYqGuarded<std::shared_ptr<CEngine>> m_pEngine;
};

struct Shared {
    std::shared_ptr<CWrapper> pWrapper;
    // Calls of CreateInstance not yet given back, apart from the pointer's own use count, which
    // also covers copies that callers hold.
    uint32_t uShares = 0;
};
using Wrappers = std::map<uint32_t, Shared>;

CYqGuarded<Wrappers>& TheWrappers() {
    static CYqNeverDestroyed<CYqGuarded<Wrappers>> s_wrappers;
    return *s_wrappers;
}

// Answers a copy, so the wrapper stays alive after the lock is gone; an unknown id gives a null
// wrapper and 0 shares.
Shared Find(uint32_t uCallId) {
    const auto wrappers = TheWrappers().Lock();
    const auto it = wrappers->find(uCallId);
    return it == wrappers->end() ? Shared() : it->second;
}

/// Answers the wrapper when that was its last share.
std::shared_ptr<CWrapper> GiveBackShare(uint32_t uCallId) {
    const auto wrappers = TheWrappers().Lock();
    const auto it = wrappers->find(uCallId);
    // With two shares, the first call counts down to 1 and answers null; the second reaches 0 and
    // takes the entry out. An unknown id stops before the count.
    return it != wrappers->end() && --it->second.uShares == 0 ? wrappers->extract(it).mapped().pWrapper : nullptr;
}

}  // namespace

std::shared_ptr<CEngine> FindEngine(uint32_t uCallId) {
    const Shared shared = Find(uCallId);
    return shared.pWrapper ? shared.pWrapper->Engine() : nullptr;
}

uint32_t SharesOf(uint32_t uCallId) {
    return Find(uCallId).uShares;
}

}  // namespace zub

std::shared_ptr<CZubAudioEngineWrapper> CZubAudioEngineWrapperManager::CreateInstance(const uint32_t& uCallId) {
    // No share is counted on this path, so a caller who gets null has none to give back.
    if (YqJournal(__func__, uCallId)) {
        return nullptr;
    }
    // Held from the search to the insertion, so that two threads with the same new id cannot each
    // make a wrapper.
    const auto wrappers = zub::TheWrappers().Lock();
    if (const auto it = wrappers->find(uCallId); it != wrappers->end()) {
        ++it->second.uShares;
        return it->second.pWrapper;
    }
    // Listed only once it is made: without memory, nothing is left behind.
    auto pWrapper = std::make_shared<zub::CWrapper>(std::make_shared<zub::CEngineCore>(uCallId));
    wrappers->emplace(uCallId, zub::Shared{pWrapper, 1});
    return pWrapper;
}

void CZubAudioEngineWrapperManager::ReleaseInstance(const uint32_t& uCallId) {
    YqJournal(__func__, uCallId);
    if (const auto pWrapper = zub::GiveBackShare(uCallId)) {
        pWrapper->End();
    }
}

void CZubAudioEngineWrapperManager::DestroyInstance() {
    YqJournal(__func__);
    // Empties the map in one step and ends the old wrappers whatever their shares.
    for (const auto& [uCallId, shared] : zub::TheWrappers().Exchange({})) {
        shared.pWrapper->End();
    }
}

ZubResult CZubAudioEngineWrapperManager::EnableGatherAudioDriverInfo(bool bEnable) {
    return zub::ProcessSettings().Keep(0, __func__, bEnable);
}
