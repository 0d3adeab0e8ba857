#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tess {

// Persisted key-value settings (volume, high score, last level...). A key holds one value of one type;
// reading it as another type gives the default, and setting it replaces both the value and its type.
// Stores are safe to call from any thread.
class PreferencesStore {
public:
    PreferencesStore() = default;
    virtual ~PreferencesStore() = default;
    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    virtual int GetInt(std::string_view key, int def = 0) = 0;
    virtual void SetInt(std::string_view key, int value) = 0;
    virtual float GetFloat(std::string_view key, float def = 0) = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;
    virtual std::string GetString(std::string_view key, std::string_view def = "") = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual bool HasKey(std::string_view key) = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    virtual void DeleteAll() = 0;
    // Stores that batch their disk work do it here (between scenes); others do nothing.
    virtual void Checkpoint() {}

    // The store the game reads and writes. Until one is installed this is a process-wide in-memory store.
    // The reference stays valid until the next Install().
    static PreferencesStore& Current();
    // Replaces the current store (destroying the previous one). nullptr installs a fresh, empty in-memory
    // store, which is how tests get a clean slate. Not synchronised with Current(): call it at startup,
    // shutdown or between tests.
    static void Install(std::unique_ptr<PreferencesStore> store);
    // Counts Install() calls, so a value cached from the store can tell it was replaced.
    static uint64_t Generation();
};

}  // namespace tess
