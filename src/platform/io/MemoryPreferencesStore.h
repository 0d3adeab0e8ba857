#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

#include "platform/io/PreferencesStore.h"

namespace tess {

// Preferences that live only as long as the process: the default store, and a stand-in for tests.
class MemoryPreferencesStore final : public PreferencesStore {
public:
    int GetInt(std::string_view key, int def = 0) override;
    void SetInt(std::string_view key, int value) override;
    float GetFloat(std::string_view key, float def = 0) override;
    void SetFloat(std::string_view key, float value) override;
    std::string GetString(std::string_view key, std::string_view def = "") override;
    void SetString(std::string_view key, std::string_view value) override;
    bool HasKey(std::string_view key) override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;

private:
    using Value = std::variant<int, float, std::string>;

    template <typename T>
    T Get(std::string_view key, T def);
    void Set(std::string_view key, Value value);

    std::mutex mutex_;
    // std::less<> lets string_view keys be looked up without building a std::string.
    std::map<std::string, Value, std::less<>> values_;
};

}  // namespace tess
