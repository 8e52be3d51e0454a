/*
 * Looks up the fixed properties of a session type in a constant table, so callers get a reference
 * that stays valid for the whole run.
 */
#include "session/KroSessionTraits.h"

#include <algorithm>
#include <iterator>

namespace kro {
namespace {

// Application must remain the first row, because Of answers kTraits[0] for a type it does not
// find.
constexpr SessionTraits kTraits[] = {
    {KroSessionType_Application, nasp::SessionType::Application, std::nullopt, 0},
    {KroSessionType_Audio, nasp::SessionType::Audio, KroTrackType_Audio, 0},
    {KroSessionType_AudioSlide, nasp::SessionType::AudioSlide, KroTrackType_Audio, 0},
    {KroSessionType_Video, nasp::SessionType::Video, KroTrackType_Video, 20},
    {KroSessionType_ScreenShare, nasp::SessionType::ScreenShare, KroTrackType_Video, 10},
    {KroSessionType_Gamestate, nasp::SessionType::Gamestate, std::nullopt, 15},
};

}  // namespace

const SessionTraits& SessionTraits::Of(KroSessionType eType) {
    const auto* pRow = std::ranges::find(kTraits, eType, &SessionTraits::eType);
    return pRow != std::end(kTraits) ? *pRow : kTraits[0];
}

}  // namespace kro
