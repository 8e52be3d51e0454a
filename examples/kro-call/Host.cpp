/*
 * Starts and ends the library around one engine, turns failed results into exceptions, and
 * provides waits that an interrupt can end. The signal handler only sets a flag, which WaitUntil
 * polls.
 */
#include "Host.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <sstream>
#include <thread>

#include "kro/KroLibrary.h"

namespace {

// Never cleared, so after one interrupt all later waits return at once.
std::atomic<bool> g_bInterrupted{false};

}  // namespace

void Check(KroResult result, const std::string& action) {
    if (KroFailed(result)) {
        std::ostringstream text;
        text << "cannot " << action << " (0x" << std::hex << result << ")";
        throw std::runtime_error(text.str());
    }
}

Engine::Engine(uint32_t uCallId) {
    Check(KroInit(0), "start the library");
    Ref<IKroMediaEngine> pRoot;
    Check(KroCreateMediaEngineEx(Out(pRoot), false, uCallId, false), "create an engine");
    void* pInternal = nullptr;
    Check(pRoot->QueryInterface(KROIID_IKroMediaEngineInternal, &pInternal), "reach the engine's factories");
    m_pEngine.reset(static_cast<IKroMediaEngineInternal*>(pInternal));
}

Engine::~Engine() {
    m_pEngine->Uninit();
    // Must come before KroUninit: left to the member's own destructor, the last Release would
    // follow the library's shutdown.
    m_pEngine.reset();
    KroUninit();
}

void CatchInterrupts() {
    for (const int iSignal : {SIGINT, SIGTERM}) {
        std::signal(iSignal, [](int) { g_bInterrupted = true; });
    }
}

bool WaitUntil(Clock::time_point deadline, const std::function<bool()>& condition) {
    // A signal handler may set a flag but not wake a thread, hence the short naps.
    while (!g_bInterrupted && Clock::now() < deadline && !(condition && condition())) {
        std::this_thread::sleep_until(std::min(deadline, Clock::now() + 10ms));
    }
    // True also when the deadline passed with the condition unmet, so callers that care must test
    // it again.
    return !g_bInterrupted;
}
