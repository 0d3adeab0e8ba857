#include "platform/io/PreferencesStore.h"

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

void PreferencesStore::Install(std::unique_ptr<PreferencesStore> store) {
    if (!store) store = std::make_unique<MemoryPreferencesStore>();
    CurrentSlot() = std::move(store);
}

}  // namespace tess
