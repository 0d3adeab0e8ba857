#include "platform/core/HeapCounter.h"

namespace tess {

namespace {
// Set once, by the hook's static initialisation, before main and before any thread.
HeapCounter::Reader allReader = nullptr;
HeapCounter::Reader sdlReader = nullptr;
HeapCounter::Watcher watcher = nullptr;
}  // namespace

void HeapCounter::Install(Reader all, Reader sdl, Watcher watch) {
    allReader = all;
    sdlReader = sdl;
    watcher = watch;
}

void HeapCounter::Watch(bool on) {
    if (watcher) watcher(on);
}

bool HeapCounter::Available() { return allReader != nullptr; }

HeapCalls HeapCounter::SoFar() {
    return {allReader ? allReader() : 0, sdlReader ? sdlReader() : 0};
}

}  // namespace tess
