#pragma once

#include "audio_send/KroAudioDataTransport.h"
#include "platform/audio/ZubAudioEngine.h"
#include "platform/audio/ZubChannelManager.h"
#include "track/KroTrackOptionTable.h"

/// A line of a row's handler: "Class::Operation(option name)", the operands and the track.
#define KRO_OPTION_TRACE(call, level, message) \
    KRO_TRACE(level, (call).pOperation << "(" << (call).pName << ")" << message << (call).tag)
#define KRO_OPTION_INFO(call, message) KRO_OPTION_TRACE(call, ::kro::KroTraceLevel_Info, message)

namespace kro {

/// The flags of a row of a sending audio track, beside its RefusalForm.
enum AudioOptionFlag : uint32_t {
    kRaw = 0x100,              ///< The handler's result is the answer; otherwise all but success is KRO_E_FAIL.
    kNeedsChannel = 0x200,     ///< KRO_E_FAIL without a channel.
    kNeedsManager = 0x400,     ///< KRO_E_INVALIDPOINTER without the channel manager.
    kNeedsTransport = 0x800,   ///< Without a transport the value is refused.
    kNamesChannel = 0x1000,    ///< Without a channel the value is refused, and a refusal names the channel.
    kRefuseSquashed = 0x2000,  ///< The refusal lacks two blanks, as log readers know it.
    kRefuseSizeless = 0x4000,  ///< The refusal names no size.
};

/// One SetOption or GetOption of a sending audio track, with the objects that its rows reach. A track derives the owner
/// of its tables from it. It lives on the caller's stack.
struct AudioOptionCall {
    const char* pOperation;  ///< "Class::Method"
    ThisTag tag;
    AudioEnginePtr pEngine;
    std::shared_ptr<AudioChannelManagerInterface> pManager;
    std::shared_ptr<CAudioDataTransport> pTransport;
    int32_t iChannel;
    void* pValue;
    uint32_t uSize;
    const char* pName = nullptr;  ///< Of the row that is being applied, like the flags.
    uint32_t uFlags = 0;

    bool HasChannel() const { return iChannel != kZubNoChannel; }

    /// Checks the value and the row's needs. Nothing when the handler may run, else the answer.
    std::optional<KroResult> Admit(const SizeRule& rule) const;
    /// Logs that the value is refused and answers KRO_E_INVALIDARG.
    KroResult Refuse(const OptionFault& fault = {}) const;
    /// Logs that there is no channel manager and answers KRO_E_INVALIDPOINTER.
    KroResult MissingManager() const;

    // The rows that all sending tracks have.
    void SetSendingData(uint8_t uEnable) const;
    bool GetSendingData() const;
    void SetVids(const KroVidList& list) const;
};

/// Applies the row of that id; nothing when the table has none.
template <typename Call>
std::optional<KroResult> ApplyAudioOption(OptionTable<Call> rows, Call& call, uint32_t uId) {
    const OptionRow<Call>* pRow = FindOption(rows, uId);
    if (!pRow) {
        return std::nullopt;
    }
    call.pName = pRow->pName;
    call.uFlags = pRow->uFlags;
    if (const auto refusal = call.Admit(pRow->handler.rule)) {
        return refusal;
    }
    const KroResult result = pRow->handler.pInvoke(call, call.pValue, call.uSize);
    return (pRow->uFlags & kRaw) != 0 ? result : OkOrFail(result);
}

namespace detail {

template <typename... Params, typename... Args>
ZubResult CallAudio(const AudioOptionCall& call, ZubResult (IZubAudioEngine::*pMethod)(Params...), Args... args) {
    return (*call.pEngine.*pMethod)(args...);
}

template <typename... Params, typename... Args>
ZubResult CallAudio(const AudioOptionCall& call, ZubResult (AudioChannelManagerInterface::*pMethod)(Params...),
                    Args... args) {
    return (*call.pManager.*pMethod)(args...);
}

/// The host's side of a T. A flag is a byte, so that one which is not written stays what it was.
template <typename T>
using HostValue = std::conditional_t<std::is_same_v<T, bool>, uint8_t, T>;

}  // namespace detail

/// A setter that hands a T, followed by kArgs, to a method of the engine or the channel manager.
template <typename T, auto pSet, auto... kArgs>
constexpr auto Passes() {
    return Exactly<T>(
        [](const AudioOptionCall& call, T value) { return detail::CallAudio(call, pSet, value, kArgs...); });
}

/// A getter of the T that ask(call, T*) gives, which is written when that succeeds.
template <typename T, typename Ask>
constexpr auto AsksWith(Ask) {
    return Fills<detail::HostValue<T>>([](const AudioOptionCall& call, detail::HostValue<T>& out) {
        T value{};
        const ZubResult result = Ask{}(call, &value);
        out = result == ZUB_OK ? value : out;
        return result;
    });
}

/// Such a getter that asks a method of the engine or the channel manager.
template <typename T, auto pGet, auto... kArgs>
constexpr auto Asks() {
    return AsksWith<T>(
        [](const AudioOptionCall& call, T* pValue) { return detail::CallAudio(call, pGet, pValue, kArgs...); });
}

/// The same, but it also writes after a failure: kPreset, unless the method has changed it.
template <auto kPreset, auto pGet, auto... kArgs>
constexpr auto AsksOr() {
    using T = decltype(kPreset);
    return Fills<detail::HostValue<T>>([](const AudioOptionCall& call, detail::HostValue<T>& out) {
        T value = kPreset;
        const ZubResult result = detail::CallAudio(call, pGet, &value, kArgs...);
        out = value;
        return result;
    });
}

}  // namespace kro
