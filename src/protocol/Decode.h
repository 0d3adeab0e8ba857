#pragma once

#include <optional>

#include <nlohmann/json.hpp>

namespace tess::protocol {

// A message read from a JSON document, or nothing when the document does not have its shape (a field
// missing or of another type): an answer the reader cannot use is one it must not half-trust.
template <class Message>
std::optional<Message> Decode(const nlohmann::json& document) {
    try {
        return document.get<Message>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// Optional fields: absent and null both read as nothing; present ones must have the field's type.
template <class T>
void ReadOptional(const nlohmann::json& j, const char* key, std::optional<T>& out) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) {
        out.reset();
        return;
    }
    out = it->template get<T>();
}

template <class T>
nlohmann::json Nullable(const std::optional<T>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

}  // namespace tess::protocol
