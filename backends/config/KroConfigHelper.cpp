/*
 * Keeps configuration values in one process-wide store, addressed by call, group and key, and
 * tells subscribers of changes through tasks posted to a worker thread. A set stores the value and
 * posts an event; the posted task then picks the subscriptions that match it. Setting takes the
 * lock on the values first and the one on the thread second, so code that holds the thread lock
 * must not ask for the values. Feature toggles live beside the values, belong to no call and are
 * changed without an event.
 */
#include "platform/config/KroConfigHelper.h"

#include <charconv>
#include <set>
#include <tuple>

#include "backends/config/ConfigControl.h"
#include "backends/util/YqProbe.h"
#include "backends/util/YqSinks.h"
#include "platform/util/YqGuarded.h"
#include "platform/util/YqNeverDestroyed.h"
#include "platform/util/YqThread.h"

using namespace kro;

namespace kroStore {
namespace {

struct Subscription {
    KroSubscriptionId id;
    // Not owned: Deliver reads the helper's call ID through it, so the subscription must be gone
    // before the helper is.
    const KroConfigHelper* pHelper;
    std::string key;
    uint32_t uGroup;
    KroConfigCallback callback;
};
using SubscriptionPtr = std::shared_ptr<const Subscription>;

/// The process-wide store. Its thread exists only from the first change that has a subscriber until the last
/// subscription ends.
struct Store {
    using Address = std::tuple<uint32_t, uint32_t, std::string>;  ///< Call, group, key.

    CYqGuarded<std::map<Address, KroConfigData>> values;
    CYqGuarded<std::set<uint32_t>> togglesOn;
    CYqSinkList<SubscriptionPtr> subscriptions;
    CYqGuarded<YqTaskThread> thread;
    std::atomic<KroSubscriptionId> lastId{0};
    std::atomic<uint32_t> uUnsubscribing{0};
};

Store& TheStore() {
    static CYqNeverDestroyed<Store> s_store;
    return *s_store;
}

// The call is compared with the helper's ID at delivery, so a helper given another call by
// InitKroConfig follows that one from then on. The ID limit keeps out later subscribers: a change
// posted when lastId was 4 passes over subscription 5, even if that was added before the task ran.
void Deliver(uint32_t uCallId, KroSubscriptionId lastId, const KroConfigEvent& event) {
    TheStore().subscriptions.ForEach([&](const SubscriptionPtr& p) {
        if (p->id <= lastId && p->key == event.key && (p->uGroup == kAnyGroup || p->uGroup == event.uGroup) &&
            p->pHelper->GetCallId() == uCallId) {
            p->callback(event);
        }
    });
}

void Announce(uint32_t uCallId, KroConfigEvent event) {
    Store& store = TheStore();
    // Held until the task is posted, so that Unsubscribe cannot take the thread away in between.
    const auto thread = store.thread.Lock();
    if (store.subscriptions.IsEmpty()) {
        return;
    }
    if (!*thread) {
        *thread = MakeTaskThread("config-store");
    }
    PostInvokeEvent(thread->get(), [uCallId, lastId = store.lastId.load(), event = std::move(event)] {
        Deliver(uCallId, lastId, event);
    });
}

// The last caller to finish ends the thread: an earlier one would wait for the callback of another helper.
template <typename Predicate>
void Unsubscribe(Predicate matches) {
    Store& store = TheStore();
    // Counted before the removal: when two callers overlap, the first to get the lock brings 2
    // down to 1 and leaves the thread, and the second reaches 0 and takes it.
    ++store.uUnsubscribing;
    store.subscriptions.RemoveIf(matches);
    YqTaskThread pIdle;  // Joined after the lock is released.
    const auto thread = store.thread.Lock();
    if (--store.uUnsubscribing == 0 && store.subscriptions.IsEmpty()) {
        pIdle = std::move(*thread);
    }
}

}  // namespace

// Text is read as leading decimal digits: "12ab" gives 12, while "abc", a number too large for 64
// bits and an empty value give 0.
uint64_t KroConfigData::ToUInt64() const {
    uint64_t uValue = 0;
    if (const auto* pText = std::get_if<std::string>(&m_value)) {
        std::from_chars(pText->data(), pText->data() + pText->size(), uValue);
    } else if (!IsEmpty()) {
        uValue = std::get<uint64_t>(m_value);
    }
    return uValue;
}

std::string KroConfigData::ToString() const {
    if (const auto* pText = std::get_if<std::string>(&m_value)) {
        return *pText;
    }
    return IsEmpty() ? std::string() : std::to_string(ToUInt64());
}

KroConfigHelper::~KroConfigHelper() {
    UnsubscribeAll();
}

KroResult KroConfigHelper::InitKroConfig(uint32_t uCallId, KroSessionType eSessionType) {
    YQ_PROBE("KroConfigHelper::InitKroConfig", uCallId, eSessionType);
    SetCallId(uCallId);
    return KRO_S_OK;
}

void KroConfigHelper::SetKroConfig(uint32_t uGroup, const std::string& key, const KroConfigData& value) {
    const uint32_t uCallId = GetCallId();
    // Announcing under the lock keeps the callbacks in the order in which the values were stored.
    const auto values = TheStore().values.Lock();
    (*values)[{uCallId, uGroup, key}] = value;
    Announce(uCallId, {key, uGroup, value});
}

// The result code is dropped, so a missing value comes back as a default-constructed
// KroConfigData.
KroConfigData KroConfigHelper::GetKroConfig(uint32_t uGroup, const std::string& key) const {
    KroConfigData value;
    GetKroConfigValue(GetCallId(), key, value, uGroup);
    return value;
}

KroConfigData KroConfigHelper::GetFeatureToggle(uint32_t uToggle) const {
    return KroConfigData(TheStore().togglesOn.Lock()->count(uToggle));
}

KroSubscriptionId KroConfigHelper::SubscribeConfig(const std::string& key, KroConfigCallback callback,
                                                   uint32_t uGroup) {
    // Tells nothing of a value already stored; the subscriber has to read that itself.
    const KroSubscriptionId id = ++TheStore().lastId;
    TheStore().subscriptions.Add(
        std::make_shared<const Subscription>(Subscription{id, this, key, uGroup, std::move(callback)}));
    return id;
}

void KroConfigHelper::UnsubscribeConfig(KroSubscriptionId id) {
    Unsubscribe([&](const SubscriptionPtr& p) { return p->pHelper == this && p->id == id; });
}

void KroConfigHelper::UnsubscribeAll() {
    Unsubscribe([&](const SubscriptionPtr& p) { return p->pHelper == this; });
}

// Looks up the exact address, so kAnyGroup is no wildcard here as it is for subscriptions. When
// nothing is found, `value` keeps what the caller had in it.
KroResult GetKroConfigValue(uint32_t uCallId, const std::string& key, KroConfigData& value, uint32_t uGroup) {
    const auto values = TheStore().values.Lock();
    const auto it = values->find({uCallId, uGroup, key});
    if (it == values->end()) {
        return KRO_E_NOTFOUND;
    }
    value = it->second;
    return KRO_S_OK;
}

}  // namespace kroStore

namespace configControl {

using kroStore::TheStore;

void SetFeatureToggle(uint32_t uToggle, bool bOn) {
    const auto toggles = TheStore().togglesOn.Lock();
    if (bOn) {
        toggles->insert(uToggle);
    } else {
        toggles->erase(uToggle);
    }
}

// Subscriptions stay and are not told.
void Reset() {
    TheStore().values.Store({});
    TheStore().togglesOn.Store({});
}

size_t LiveSubscriptions() {
    return TheStore().subscriptions.Size();
}

}  // namespace configControl
