#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace kro {

/// A JSON value that can be written as compact text. Copies are deep; there is no lock and no parser.
///
/// Keys and strings are written as they are, without escaping: give it only text that needs none.
class JsonValue {
public:
    using Elements = std::vector<JsonValue>;

    /// Null.
    JsonValue();
    explicit JsonValue(const char* text);
    explicit JsonValue(std::string text);
    explicit JsonValue(int32_t value);
    explicit JsonValue(uint32_t value);
    explicit JsonValue(double value);
    explicit JsonValue(bool value);

    static JsonValue Object();
    static JsonValue Array();

    /// The member with that key, inserted as null when there is none. Any other value becomes an object first.
    /// The reference lasts until the next member is inserted.
    JsonValue& Member(const char* key);
    /// Adds an element at the end. Any other value becomes an array first.
    void Append(JsonValue element);
    /// The caller keeps `index` below the number of elements of this array.
    JsonValue& ElementAt(size_t index);

    /// The value without any blank, members in ascending byte order of their keys.
    std::string ToString() const;

private:
    struct KeyedValue;
    /// Sorted by key. Unlike a map, a vector may be declared over an incomplete type.
    using Members = std::vector<KeyedValue>;

    template <class Container>
    Container& Become();

    static std::string WriteObject(const Members& members);
    static std::string WriteArray(const Elements& elements);

    std::variant<std::monostate, std::string, int32_t, uint32_t, double, bool, Members, Elements> m_value;
};

struct JsonValue::KeyedValue {
    std::string key;
    JsonValue value;
};

}  // namespace kro
