#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "kro/KroResult.h"
#include "kro/KroTypes.h"
#include "platform/PlatformExport.h"

namespace kroStore {

/// The group of a value is the session type that it concerns. A subscription may name every group.
inline constexpr uint32_t kAnyGroup = 0xFFFFFFFF;
/// The call id of a helper that is not bound to a call yet.
inline constexpr uint32_t kNoCall = 0xFFFFFFFF;

/// A value of the store: nothing, a number (booleans are 0 and 1), or text, which also carries raw bytes.
class KRO_PLATFORM_API KroConfigData {
public:
    KroConfigData() = default;
    explicit KroConfigData(uint64_t uValue) : m_value(uValue) {}
    explicit KroConfigData(std::string text) : m_value(std::move(text)) {}

    bool IsEmpty() const { return std::holds_alternative<std::monostate>(m_value); }
    /// 0 for nothing and for text that is no decimal number.
    uint64_t ToUInt64() const;
    uint32_t ToUInt32() const { return static_cast<uint32_t>(ToUInt64()); }
    bool ToBool() const { return ToUInt64() != 0; }
    /// Empty for nothing.
    std::string ToString() const;

private:
    std::variant<std::monostate, uint64_t, std::string> m_value;
};

struct KroConfigEvent {
    std::string key;
    uint32_t uGroup = 0;
    KroConfigData value;
};

using KroConfigCallback = std::function<void(const KroConfigEvent&)>;
using KroSubscriptionId = uint64_t;

/// One call's view of the process-wide store, whose values outlive every helper. It needs no initialisation of any
/// library, and every method works from any thread.
class KRO_PLATFORM_API KroConfigHelper {
public:
    explicit KroConfigHelper(uint32_t uCallId = kNoCall) : m_uConfigCallId(uCallId) {}
    KroConfigHelper(const KroConfigHelper&) = delete;
    KroConfigHelper& operator=(const KroConfigHelper&) = delete;
    /// Ends the subscriptions. An owner whose callbacks use its own members calls UnsubscribeAll before they go.
    virtual ~KroConfigHelper();

    kro::KroResult InitKroConfig(uint32_t uCallId, kro::KroSessionType eSessionType);
    /// Subscriptions follow the helper to its new call.
    void SetCallId(uint32_t uCallId) { m_uConfigCallId = uCallId; }
    uint32_t GetCallId() const { return m_uConfigCallId; }

    /// Stores the value and tells the key's subscribers of this call.
    void SetKroConfig(uint32_t uGroup, const std::string& key, const KroConfigData& value);
    /// Empty when nothing is stored.
    KroConfigData GetKroConfig(uint32_t uGroup, const std::string& key) const;
    /// Off unless set. Cheap enough to ask once per video frame.
    KroConfigData GetFeatureToggle(uint32_t uToggle) const;

    /// The callback runs on the store's thread each time the key is set from now on.
    KroSubscriptionId SubscribeConfig(const std::string& key, KroConfigCallback callback, uint32_t uGroup = kAnyGroup);
    /// Both wait for a running callback, unless called from it.
    void UnsubscribeConfig(KroSubscriptionId id);
    void UnsubscribeAll();

private:
    std::atomic<uint32_t> m_uConfigCallId;
};

/// Reads a value without a helper; KRO_E_NOTFOUND when nothing is stored.
KRO_PLATFORM_API kro::KroResult GetKroConfigValue(uint32_t uCallId, const std::string& key, KroConfigData& value,
                                                  uint32_t uGroup);

}  // namespace kroStore
