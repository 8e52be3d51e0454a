/*
 * Stores setter arguments as lists of 64-bit numbers under a name and a key, from which getters
 * read them back by position. Bytes go the same way, one number for each, and that is how the
 * process-wide options at the end are kept. Editors are held apart from the values and may change
 * an answer after it has been worked out.
 */
#include "backends/audio/ZubSettings.h"

#include <cstring>

#include "platform/audio/ZubAudioEngine.h"
#include "platform/util/YqNeverDestroyed.h"

namespace zub {

int64_t CSettings::Value(const Source& source) const {
    const Values values = Get(source.pSetter, source.iKey);
    return source.uFirstArgument < values.size() ? values[source.uFirstArgument] : source.iDefault;
}

CSettings::Values CSettings::Get(const std::string& setter, int64_t iKey) const {
    const auto values = m_values.Lock();
    const auto it = values->find(std::tie(setter, iKey));
    return it == values->end() ? Values() : it->second;
}

void CSettings::Assign(std::string_view setter, int64_t iKey, std::span<const int64_t> values) {
    const auto stored = m_values.Lock();
    const auto it = stored->find(std::tuple(setter, iKey));
    Values& target = it != stored->end() ? it->second : (*stored)[{std::string(setter), iKey}];
    target.assign(values.begin(), values.end());
}

ZubResult CSettings::PutBytes(const char* pSetter, int64_t iKey, const void* pBytes, size_t uSize) {
    if (!pBytes) {
        return ZUB_E_INVALID_PARAMETER;
    }
    const auto* pFirst = static_cast<const uint8_t*>(pBytes);
    Assign(pSetter, iKey, Values(pFirst, pFirst + uSize));
    return ZUB_OK;
}

void CSettings::SwitchBits(const char* pSetter, uint32_t uBits, bool bOn) {
    const auto values = m_values.Lock();
    // The first call creates an empty list, and resize fills it with 0. Switching on bits 6 then
    // gives 6, and switching off bits 2 leaves 4.
    Values& mask = (*values)[{pSetter, 0}];
    mask.resize(1);
    mask[0] = bOn ? mask[0] | uBits : mask[0] & ~uBits;
}

void CSettings::SetEditor(const std::string& getter, Editor editor) {
    m_editors.Lock()->insert_or_assign(getter, std::move(editor));
    // Raised after the editor is in the map, so that a getter that sees the flag also finds the
    // editor.
    m_bEdited = true;
}

void CSettings::Edit(const char* pGetter, int32_t iKey, void* pAnswer) const {
    Editor editor;
    if (m_bEdited) {
        const auto editors = m_editors.Lock();
        if (const auto it = editors->find(pGetter); it != editors->end()) {
            editor = it->second;
        }
    }
    // Runs on a copy after the lock is gone, so an editor may itself use the settings.
    if (editor) {
        editor(pAnswer, iKey);
    }
}

CSettings& ProcessSettings() {
    static CYqNeverDestroyed<CSettings> s_settings;
    return *s_settings;
}

std::string ProcessOption(int32_t eOption) {
    // The literal has to match the name of SetAudioEngineOption, which stores under its own
    // __func__. An option never set gives an empty string.
    const CSettings::Values bytes = ProcessSettings().Get("SetAudioEngineOption", eOption);
    return {bytes.begin(), bytes.end()};
}

}  // namespace zub

ZubResult SetAudioEngineOption(int32_t eOption, const void* pValue, uint32_t uSize) {
    YQ_PROBE(__func__, eOption, uSize);
    if (eOption < ZubProcessOption_DisableIOSSessionControl || eOption > ZubProcessOption_TrackValue ||
        (eOption == ZubProcessOption_ECType && uSize != sizeof(ZubECType))) {
        return ZUB_E_INVALID_PARAMETER;
    }
    return zub::ProcessSettings().PutBytes(__func__, eOption, pValue, uSize);
}

ZubResult GetAudioEngineOption(int32_t eOption, void* pValue, uint32_t uSize) {
    YQ_PROBE(__func__, eOption, uSize);
    std::string bytes = zub::ProcessOption(eOption);
    if (!pValue || bytes.size() > uSize) {
        return ZUB_E_INVALID_PARAMETER;
    }
    // Fills up with zeros: 4 stored bytes read into 8 leave the last four at zero. A value longer
    // than the caller's buffer was refused above, not cut.
    bytes.resize(uSize);
    std::memcpy(pValue, bytes.data(), uSize);
    return ZUB_OK;
}
