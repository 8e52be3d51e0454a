#include "screen/KroShareSelection.h"

namespace kro {
namespace {

using Engine = IKroScreenCaptureEngine;

/// Answers the entries that the engine has refused.
template <typename T>
std::vector<T> AddEach(Engine& engine, KroResult (Engine::*pAdd)(T), const std::vector<T>& entries) {
    std::vector<T> refused;
    for (const T entry : entries) {
        if (KroFailed((engine.*pAdd)(entry))) {
            refused.push_back(entry);
        }
    }
    return refused;
}

}  // namespace

void ShareSelection::Replay(Engine& engine) const {
    AddEach(engine, &Engine::AddSharedWindow, sharedWindows);
    const auto windowsLeft = AddEach(engine, &Engine::AddUnSharedWindow, unSharedWindows);
    for (const StoredShareOption& option : pendingShareConfigs) {
        engine.SetShareOption(option.Option(), option.Value(), option.Size());
    }
    AddEach(engine, &Engine::AddSharedProcess, sharedProcesses);
    const auto processesLeft = AddEach(engine, &Engine::AddUnSharedProcess, unSharedProcesses);
    if (uSharedDisplayId != kNoDisplay) {
        engine.SelectSharedDisplay(uSharedDisplayId);
    }
    // An engine can hide nothing before it has a capturer, which a process or the display may only just have created.
    ShareSelection{.unSharedWindows = windowsLeft, .unSharedProcesses = processesLeft}.Hide(engine);
}

void ShareSelection::Hide(Engine& engine) const {
    AddEach(engine, &Engine::AddUnSharedWindow, unSharedWindows);
    AddEach(engine, &Engine::AddUnSharedProcess, unSharedProcesses);
}

}  // namespace kro
