// What every host needs: references, result checks, the library's life and an engine.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "kro/KroMediaEngine.h"

using namespace kro;
using namespace std::chrono_literals;

struct Releaser {
    void operator()(IKroUnknown* pObject) const { pObject->Release(); }
};

/// Owns one reference.
template <typename T>
using Ref = std::unique_ptr<T, Releaser>;

/// Lets a factory fill a Ref: `engine->CreateRemoteVideoTrack(Out(pTrack))`.
template <typename T>
class Out {
public:
    explicit Out(Ref<T>& owner) : m_owner(owner) {}
    ~Out() { m_owner.reset(m_pObject); }
    operator T**() { return &m_pObject; }

private:
    Ref<T>& m_owner;
    T* m_pObject = nullptr;
};

/// Runs an action when its scope ends. The library keeps no reference to renderers and observers, so each is removed
/// by one of these.
class Finally {
public:
    explicit Finally(std::function<void()> action) : m_action(std::move(action)) {}
    Finally(const Finally&) = delete;
    ~Finally() { m_action(); }

private:
    std::function<void()> m_action;
};

/// Turns a failure into an exception that says "cannot <action>".
void Check(KroResult result, const std::string& action);

/// The engine of one participant. It keeps the library started, and must outlive what it creates.
class Engine {
public:
    explicit Engine(uint32_t uCallId);
    Engine(const Engine&) = delete;
    ~Engine();

    IKroMediaEngineInternal* operator->() const { return m_pEngine.get(); }

private:
    Ref<IKroMediaEngineInternal> m_pEngine;
};

using Clock = std::chrono::steady_clock;

/// From now on Ctrl-C ends every wait instead of the process, so that files are finished properly.
void CatchInterrupts();

/// Waits until the deadline, Ctrl-C or the condition. Answers false after Ctrl-C.
bool WaitUntil(Clock::time_point deadline, const std::function<bool()>& condition = nullptr);
