#include "platform/io/PreferencesStore.h"

#include <atomic>

#include "platform/core/ServiceContext.h"
#include "platform/io/MemoryPreferencesStore.h"

namespace tess {

namespace {
// Every store gets a generation of its own, so caches of its values can tell a new store from the old.
std::atomic<uint64_t> generations{0};

struct InstalledStore {
    std::unique_ptr<PreferencesStore> store = std::make_unique<MemoryPreferencesStore>();
    uint64_t generation = generations.fetch_add(1) + 1;
};
InstalledStore& Installed() { return ServiceContext::Current().Get<InstalledStore>(); }
std::unique_ptr<PreferencesStore>& CurrentSlot() { return Installed().store; }
}  // namespace

PreferencesStore& PreferencesStore::Current() {
    return *CurrentSlot();
}

void PreferencesStore::Install(std::unique_ptr<PreferencesStore> store) {
    if (!store) store = std::make_unique<MemoryPreferencesStore>();
    InstalledStore& installed = Installed();
    installed.store = std::move(store);
    installed.generation = generations.fetch_add(1) + 1;
}

uint64_t PreferencesStore::Generation() {
    return Installed().generation;
}

}  // namespace tess
