#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Dice.h"
#include "Guests.h"
#include "backends/util/YqSinks.h"
#include "platform/util/RefPtr.h"

namespace kro::test {

/// A reference in the form in which a subject keeps its guests.
template <typename T>
std::shared_ptr<void> Shared(RefPtr<T> pObject) {
    return std::make_shared<RefPtr<T>>(std::move(pObject));
}

/// One object of the library and the things that a host may do to it. It is described on one thread; after that any
/// thread may call Step. `control` stands for "one thread at a time", and guards the object's life and its guests.
class Subject {
public:
    using Action = std::function<void()>;

    explicit Subject(const char* pName) : m_pName(pName) {}
    virtual ~Subject() = default;

    /// Makes the object and puts it to work.
    void Open();
    /// Releases it after any part of an orderly shutdown.
    void Close();
    /// One random action, which may be either of the above.
    void Step();

    /// Runs under `control`, while the object exists.
    void Does(const char* pName, uint32_t uWeight, const Action& action) { Offer({pName, action, true}, uWeight); }
    /// The same, and also in Open.
    void BeginsWith(const char* pName, uint32_t uWeight, const Action& action);
    /// The same, and also in most runs of Close, in any order.
    void EndsWith(const char* pName, uint32_t uWeight, const Action& action);
    /// Runs in every Close, after those.
    void MustEndWith(const Action& action) { m_duties.push_back(action); }

    /// Keeps a guest that has been added, until `remove` has succeeded.
    void Host(std::shared_ptr<void> pGuest, std::function<KroResult()> remove);
    void RemoveAllGuests();

    std::mutex control;

protected:
    struct Entry {
        const char* pName;
        Action action;
        bool bControls;
    };

    void Offer(const Entry& entry, uint32_t uWeight) { m_actions.insert(m_actions.end(), uWeight, entry); }

private:
    struct Stay {
        std::shared_ptr<void> pGuest;
        std::function<KroResult()> remove;
    };

    virtual bool Create() = 0;
    virtual void Release() = 0;
    void RemoveGuest();
    void Run(const Entry& entry) const;

    const char* const m_pName;
    bool m_bOpen = false;
    std::vector<Entry> m_actions;
    std::vector<Entry> m_beginning;
    std::vector<Entry> m_ending;
    std::vector<Action> m_duties;
    std::vector<Stay> m_guests;
    std::vector<std::shared_ptr<void>> m_leftBehind;  ///< Never removed, so the library may still call them.
};

template <typename T>
class SubjectOf final : public Subject {
public:
    SubjectOf(const char* pName, std::function<void(T**)> create) : Subject(pName), m_create(std::move(create)) {}

    /// For the actions that run under `control`.
    T* operator->() const { return m_pObject.Get(); }
    T* Get() const { return m_pObject.Get(); }

    /// For any thread, callbacks too. The object, if there is one, is not released meanwhile.
    void Borrow(const std::function<void(T&)>& use) { m_lent.Call(use); }

    /// An action that any thread may take at any time.
    void DoesFreely(const char* pName, uint32_t uWeight, std::function<void(T&)> use) {
        Offer({pName, [this, use] { Borrow(use); }, false}, uWeight);
    }

    /// Adds observers of that kind, which now and then leave, return or add another from inside their callbacks.
    template <typename IObserver>
    void IsObserved(std::function<void(Listener&)> prepare = [](Listener&) {}) {
        BeginsWith("AddObserver", 2, [this, prepare] {
            const auto pListener = std::make_shared<Listener>();
            IObserver* pObserver = pListener.get();
            prepare(*pListener);
            pListener->onCall = [this, pObserver, pOwner = Get(), work = pListener->onCall] {
                work();
                Borrow([&](T& object) {
                    if (&object == pOwner && OneIn(4)) {
                        Fidget(object, pObserver);
                    }
                });
            };
            Get()->AddObserver(pObserver);
            Host(pListener, [this, pObserver] { return Get()->RemoveObserver(pObserver); });
        });
    }

private:
    template <typename IObserver>
    static void Fidget(T& object, IObserver* pObserver) {
        Listener other;
        object.RemoveObserver(pObserver);
        object.AddObserver(static_cast<IObserver*>(&other));
        object.AddObserver(pObserver);
        object.RemoveObserver(static_cast<IObserver*>(&other));
    }

    bool Create() override {
        m_create(m_pObject.Receive());
        m_lent.Set(Get());
        return Get() != nullptr;
    }

    void Release() override {
        m_lent.Set(nullptr);
        m_pObject.Reset();
    }

    const std::function<void(T**)> m_create;
    RefPtr<T> m_pObject;
    CYqSinkSlot<T*> m_lent;
};

}  // namespace kro::test
