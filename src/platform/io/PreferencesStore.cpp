#include "platform/io/PreferencesStore.h"

#include <atomic>

#include "platform/io/MemoryPreferencesStore.h"

namespace tess {

namespace {
std::unique_ptr<PreferencesStore>& CurrentSlot() {
    static std::unique_ptr<PreferencesStore> store = std::make_unique<MemoryPreferencesStore>();
    return store;
}
}  // namespace

PreferencesStore& PreferencesStore::Current() {
    return *CurrentSlot();
}

namespace {
std::atomic<uint64_t> generation{0};
}  // namespace

void PreferencesStore::Install(std::unique_ptr<PreferencesStore> store) {
    if (!store) store = std::make_unique<MemoryPreferencesStore>();
    CurrentSlot() = std::move(store);
    generation.fetch_add(1);
}

uint64_t PreferencesStore::Generation() {
    return generation.load();
}

}  // namespace tess
