#include "core/KroJson.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace kro {
namespace {

template <class... Callables>
struct Overloaded : Callables... {
    using Callables::operator()...;
};
template <class... Callables>
Overloaded(Callables...) -> Overloaded<Callables...>;

std::string Quoted(const std::string& text) {
    return '"' + text + '"';
}

/// Six decimals, and a point whatever locale the host has set.
std::string WriteReal(double value) {
    constexpr int kDecimals = 6;
    char text[500];
    return {text, std::to_chars(text, std::end(text), value, std::chars_format::fixed, kDecimals).ptr};
}

template <class Items, class Write>
std::string Join(char open, const Items& items, char close, Write write) {
    std::string text(1, open);
    for (const auto& item : items) {
        if (&item != items.data()) {
            text += ',';
        }
        text += write(item);
    }
    return text + close;
}

}  // namespace

// Defined here because they need KeyedValue to be complete.
JsonValue::JsonValue() = default;
JsonValue::JsonValue(const char* text) : m_value(std::string(text)) {}
JsonValue::JsonValue(std::string text) : m_value(std::move(text)) {}
JsonValue::JsonValue(int32_t value) : m_value(value) {}
JsonValue::JsonValue(uint32_t value) : m_value(value) {}
JsonValue::JsonValue(double value) : m_value(value) {}
JsonValue::JsonValue(bool value) : m_value(value) {}

template <class Container>
Container& JsonValue::Become() {
    auto* pContainer = std::get_if<Container>(&m_value);
    return pContainer ? *pContainer : m_value.emplace<Container>();
}

JsonValue JsonValue::Object() {
    JsonValue value;
    value.Become<Members>();
    return value;
}

JsonValue JsonValue::Array() {
    JsonValue value;
    value.Become<Elements>();
    return value;
}

JsonValue& JsonValue::Member(const char* key) {
    Members& members = Become<Members>();
    auto it = std::find_if(members.begin(), members.end(), [key](const KeyedValue& m) { return m.key >= key; });
    if (it == members.end() || it->key != key) {
        it = members.insert(it, KeyedValue{key, JsonValue()});
    }
    return it->value;
}

void JsonValue::Append(JsonValue element) {
    Become<Elements>().push_back(std::move(element));
}

JsonValue& JsonValue::ElementAt(size_t index) {
    return Become<Elements>()[index];
}

std::string JsonValue::ToString() const {
    return std::visit(
        Overloaded{[](std::monostate) { return std::string("null"); },
                   [](const std::string& text) { return Quoted(text); },
                   [](int32_t value) { return std::to_string(value); },
                   [](uint32_t value) { return std::to_string(value); }, [](double value) { return WriteReal(value); },
                   [](bool value) { return std::string(value ? "true" : "false"); },
                   [](const Members& members) { return WriteObject(members); },
                   [](const Elements& elements) { return WriteArray(elements); }},
        m_value);
}

std::string JsonValue::WriteObject(const Members& members) {
    return Join('{', members, '}', [](const KeyedValue& m) { return Quoted(m.key) + ':' + m.value.ToString(); });
}

std::string JsonValue::WriteArray(const Elements& elements) {
    return Join('[', elements, ']', [](const JsonValue& element) { return element.ToString(); });
}

}  // namespace kro
