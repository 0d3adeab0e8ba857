#include "platform/web/BrowserPage.h"

#include <emscripten.h>

#include <utility>

namespace tess {

namespace {

std::function<void(double)>& FrameCallback() {
    static std::function<void(double)> frame;
    return frame;
}

void OneFrame() { FrameCallback()(emscripten_get_now() / 1000.0); }

}  // namespace

void BrowserPage::MountDataFolder(const std::string& folder) {
    // The page script (page.js) owns the file system side: mounting, write tracking and syncing.
    EM_ASM({ Module.tessaroo.mountData(UTF8ToString($0)); }, folder.c_str());
}

bool BrowserPage::DataFolderReady() { return EM_ASM_INT({ return Module.tessaroo.dataReady ? 1 : 0; }) != 0; }

void BrowserPage::SyncDataFolder() { EM_ASM({ Module.tessaroo.syncData(); }); }

void BrowserPage::RunFrames(std::function<void(double nowSeconds)> frame) {
    FrameCallback() = std::move(frame);
    // 0 fps: the browser's animation frames; simulate_infinite_loop keeps main's stack objects alive.
    emscripten_set_main_loop(&OneFrame, 0, 1);
    __builtin_unreachable();
}

}  // namespace tess
