/*
 * Keeps settings in a map from key to a variant of int, float or string. The typed getters and
 * setters go through Get and Set, which take the lock, as do the remaining methods themselves. The
 * mutex is not recursive, so code holding it must not call another method of the store.
 */
#include "platform/io/MemoryPreferencesStore.h"

namespace tess {

template <typename T>
T MemoryPreferencesStore::Get(std::string_view key, T def) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    // The type must match exactly, with no conversion: a key set to int 5 gives def when read as
    // float.
    if (const T* value = std::get_if<T>(&it->second)) return *value;
    return def;
}

void MemoryPreferencesStore::Set(std::string_view key, Value value) {
    std::lock_guard lock(mutex_);
    // Looked up first so that a key string is built only for a new entry.
    auto it = values_.find(key);
    if (it == values_.end())
        values_.emplace(std::string(key), std::move(value));
    else
        it->second = std::move(value);
}

int MemoryPreferencesStore::GetInt(std::string_view key, int def) {
    return Get<int>(key, def);
}
void MemoryPreferencesStore::SetInt(std::string_view key, int value) {
    Set(key, value);
}

float MemoryPreferencesStore::GetFloat(std::string_view key, float def) {
    return Get<float>(key, def);
}
void MemoryPreferencesStore::SetFloat(std::string_view key, float value) {
    Set(key, value);
}

std::string MemoryPreferencesStore::GetString(std::string_view key, std::string_view def) {
    return Get<std::string>(key, std::string(def));
}
void MemoryPreferencesStore::SetString(std::string_view key, std::string_view value) {
    Set(key, std::string(value));
}

bool MemoryPreferencesStore::HasKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    return values_.find(key) != values_.end();
}

void MemoryPreferencesStore::DeleteKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    // Erasing by iterator reuses the string_view lookup, with no std::string built for the key.
    if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
}

void MemoryPreferencesStore::DeleteAll() {
    std::lock_guard lock(mutex_);
    values_.clear();
}

}  // namespace tess
