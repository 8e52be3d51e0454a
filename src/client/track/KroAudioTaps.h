#pragma once

#include <optional>
#include <span>

#include "track/KroAudioEngineRef.h"
#include "track/KroAudioTrackBase.h"

namespace kro {

/// A renderer kind or processing location that a track accepts, and the point of the engine that it stands for.
struct TapRoute {
    uint32_t uHostValue;
    int32_t iPoint;
};
using TapRoutes = std::span<const TapRoute>;

/// Nothing when the track does not accept the value.
std::optional<int32_t> FindTapPoint(TapRoutes routes, uint32_t uHostValue);

/// How one kind of track takes processing objects. Hosts and log readers rely on the small differences.
struct ProcessingTapRules {
    TapRoutes routes;
    const char* pNoun = "MediaExternalProcessing";  ///< What follows "Add" and "Remove" in most lines.
    const char* pRefusedWord = "type";              ///< Ends the line of a removal from an unsupported location.
    const char* pNoAdapterClass = nullptr;          ///< Replaces the track's name in the line of a failed allocation.
    bool bLogsNullOnAdd = true;
    bool bIgnoresRemoveResult = false;
};

/// Puts the adapters of a track's lists into the audio engine and takes them out again. Called on the host's control
/// thread; it has no state of its own. A refused object keeps its adapter in the list.
class CKroAudioTaps {
public:
    /// Log lines carry the name and address of `engine`'s owner.
    CKroAudioTaps(CKroAudioTrackBase& lists, const CKroAudioEngineRef& engine) : m_lists(lists), m_engine(engine) {}

    /// Registers an adapter from AddExternalAudioDataRender and answers the engine's result.
    static KroResult Attach(IZubAudioEngine& engine, CKroAudioDataExternalTransport& adapter, int32_t iPoint);
    /// Unregisters and deletes the renderer's adapter. The engine's result; nothing when the renderer has none.
    std::optional<KroResult> Detach(IZubAudioEngine& engine, IKroExternalRenderer* pRenderer, int32_t iPoint);

    /// The bodies of AddMediaExternalProcessing and RemoveMediaExternalProcessing, after their first log line.
    KroResult AddProcessing(const ProcessingTapRules& rules, IKroMediaExternalProcessing* pProcessing);
    KroResult RemoveProcessing(const ProcessingTapRules& rules, IKroMediaExternalProcessing* pProcessing);

    /// Takes every adapter out of the engine, if that lives, and deletes them all. Call it before the engine
    /// reference is dropped.
    void WithdrawAll();

private:
    CKroAudioTrackBase& m_lists;
    const CKroAudioEngineRef& m_engine;
};

}  // namespace kro
