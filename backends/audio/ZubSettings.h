#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "backends/util/YqProbe.h"
#include "platform/audio/ZubTypes.h"
#include "platform/util/YqGuarded.h"

namespace zub {

/// The tuning values that the backend only stores: the arguments of each setter's last call, under its name and a
/// key. Any thread; each map has a leaf lock.
class CSettings {
public:
    using Values = std::vector<int64_t>;
    using Editor = std::function<void(void* pAnswer, int32_t iKey)>;

    /// Where a getter finds its values. iDefault stands for each one that was never set.
    struct Source {
        const char* pSetter;
        int64_t iDefault = 0;
        int64_t iKey = 0;
        size_t uFirstArgument = 0;
    };

    /// The whole of a setter: journals the call and stores its arguments.
    template <typename... Args>
    ZubResult Keep(int64_t iKey, const char* pSetter, Args... args) {
        YQ_PROBE(pSetter, args...);
        Put(pSetter, iKey, {static_cast<int64_t>(args)...});
        return ZUB_OK;
    }

    /// The whole of a getter: journals the call and writes one stored argument after the other.
    template <typename... Outputs>
    ZubResult Recall(const char* pGetter, const Source& source, Outputs*... pOutputs) const {
        YQ_PROBE(pGetter);
        if (!(pOutputs && ...)) {
            return ZUB_E_INVALID_PARAMETER;
        }
        const Values values = Get(source.pSetter, source.iKey);
        size_t uIndex = source.uFirstArgument;
        ((*pOutputs = static_cast<Outputs>(uIndex < values.size() ? values[uIndex] : source.iDefault), ++uIndex), ...);
        return ZUB_OK;
    }

    /// The whole of a getter whose answer the backend works out: fill(answer) gives the result.
    template <typename Answer, typename Fill>
    ZubResult Report(const char* pGetter, int32_t iKey, Answer* pAnswer, Fill fill) const {
        YQ_PROBE(pGetter, iKey);
        const ZubResult result = pAnswer ? fill(*pAnswer) : ZUB_E_INVALID_PARAMETER;
        if (result == ZUB_OK) {
            Edit(pGetter, iKey, pAnswer);
        }
        return result;
    }

    /// The same for an answer that is always there.
    template <typename Answer>
    ZubResult ReportValue(const char* pGetter, int32_t iKey, Answer* pAnswer, const Answer& value) const {
        return Report(pGetter, iKey, pAnswer, [&](Answer& answer) {
            answer = value;
            return ZUB_OK;
        });
    }

    int64_t Value(const Source& source) const;
    Values Get(const std::string& setter, int64_t iKey) const;
    /// Allocates nothing when it replaces as many values, as the reports of a running call do every second.
    void Assign(std::string_view setter, int64_t iKey, std::span<const int64_t> values);
    void Put(std::string_view setter, int64_t iKey, std::initializer_list<int64_t> values) {
        Assign(setter, iKey, values);
    }
    ZubResult PutBytes(const char* pSetter, int64_t iKey, const void* pBytes, size_t uSize);
    /// Sets or clears bits of the one value under that name.
    void SwitchBits(const char* pSetter, uint32_t uBits, bool bOn);
    void Clear() { m_values.Store({}); }

    void SetEditor(const std::string& getter, Editor editor);

private:
    void Edit(const char* pGetter, int32_t iKey, void* pAnswer) const;

    /// Lets a look-up name the setter without building a string.
    struct KeyOrder {
        using is_transparent = void;
        using View = std::tuple<std::string_view, int64_t>;
        bool operator()(const View& a, const View& b) const { return a < b; }
    };

    CYqGuarded<std::map<std::tuple<std::string, int64_t>, Values, KeyOrder>> m_values;
    CYqGuarded<std::map<std::string, Editor, std::less<>>> m_editors;
    std::atomic<bool> m_bEdited = false;  ///< Spares the per-packet getters the lock.
};

/// The values of SetAudioEngineOption.
CSettings& ProcessSettings();
std::string ProcessOption(int32_t eOption);

}  // namespace zub
