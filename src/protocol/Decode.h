#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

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

// A whole-number field takes a whole number that fits it. nlohmann would cast a fraction, or a number
// beyond the field's range (1e30 from a broken or hostile server), which for the latter is undefined.
template <class T>
T Whole(const nlohmann::json& v) {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    using Limits = std::numeric_limits<T>;
    if (v.is_number_unsigned()) {
        const auto u = v.get<uint64_t>();
        if (u <= static_cast<uint64_t>(Limits::max())) return static_cast<T>(u);
    } else if (v.is_number_integer()) {
        const auto i = v.get<int64_t>();
        if constexpr (std::is_signed_v<T>) {
            if (i >= static_cast<int64_t>(Limits::min()) && i <= static_cast<int64_t>(Limits::max()))
                return static_cast<T>(i);
        } else {
            if (i >= 0 && static_cast<uint64_t>(i) <= static_cast<uint64_t>(Limits::max()))
                return static_cast<T>(i);
        }
    }
    throw nlohmann::json::type_error::create(302, "not a whole number of the field's range", &v);
}

// A required whole-number field.
template <class T>
void ReadWhole(const nlohmann::json& j, const char* key, T& out) {
    out = Whole<T>(j.at(key));
}

// An optional whole-number field with its default when absent (null is of the wrong type).
template <class T>
T WholeOr(const nlohmann::json& j, const char* key, T fallback) {
    const auto it = j.find(key);
    return it == j.end() ? fallback : Whole<T>(*it);
}

template <class T>
std::vector<T> WholeList(const nlohmann::json& j, const char* key) {
    std::vector<T> out;
    const auto it = j.find(key);
    if (it == j.end()) return out;
    if (!it->is_array()) throw nlohmann::json::type_error::create(302, "not a list", &*it);
    for (const auto& v : *it) out.push_back(Whole<T>(v));
    return out;
}

// Optional fields: absent and null both read as nothing; present ones must have the field's type.
template <class T>
void ReadOptional(const nlohmann::json& j, const char* key, std::optional<T>& out) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) {
        out.reset();
        return;
    }
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        out = Whole<T>(*it);
    } else {
        out = it->template get<T>();
    }
}

template <class T>
nlohmann::json Nullable(const std::optional<T>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

}  // namespace tess::protocol
