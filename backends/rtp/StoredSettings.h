#pragma once

#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "backends/rtp/WireBytes.h"

namespace nasp {

/// The tuning values that nothing here acts on, each as the bytes of its fields. A value goes by the name of its
/// setter, and by an index where one setter serves several. Plain data: the owner locks.
class StoredSettings {
public:
    template <class... Fields>
    void Set(const char* pName, uint32_t uIndex, const Fields&... fields) {
        std::vector<uint8_t> value;
        (Append(value, fields), ...);
        m_values[{pName, uIndex}] = std::move(value);
    }

    /// Empty for a value that was never set.
    std::vector<uint8_t> Get(const std::string& sName, uint32_t uIndex) const {
        const auto found = m_values.find({sName, uIndex});
        return found == m_values.end() ? std::vector<uint8_t>() : found->second;
    }

private:
    static void Append(std::vector<uint8_t>& value, Bytes bytes) {
        for (const uint8_t uByte : bytes) {
            value.push_back(uByte);
        }
    }

    template <class Field>
    static void Append(std::vector<uint8_t>& value, const Field& field) {
        static_assert(std::has_unique_object_representations_v<Field> && !std::is_pointer_v<Field>);
        Append(value, Bytes(reinterpret_cast<const uint8_t*>(&field), sizeof(field)));
    }

    std::map<std::pair<std::string, uint32_t>, std::vector<uint8_t>> m_values;
};

}  // namespace nasp
