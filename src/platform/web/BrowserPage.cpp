/*
 * Passes requests to the page script through Module.tessaroo and reads back the flags it keeps
 * there, so a caller starts work with one call and polls the matching query until it turns true.
 * The frame loop needs a detour: emscripten takes a plain function pointer, which can carry no
 * state, so RunFrames parks its callback in a function-local static where OneFrame finds it.
 */
#include "platform/web/BrowserPage.h"

#include <emscripten.h>

#include <utility>

namespace tess {

namespace {

std::function<void(double)>& FrameCallback() {
    static std::function<void(double)> frame;
    return frame;
}

void OneFrame() {
    // emscripten_get_now counts milliseconds and the callback takes seconds: 2500 becomes 2.5.
    FrameCallback()(emscripten_get_now() / 1000.0);
}

}  // namespace

void BrowserPage::MountDataFolder(const std::string& folder) {
    // The page script (page.js) owns the file system side: mounting, write tracking and syncing.
    EM_ASM({ Module.tessaroo.mountData(UTF8ToString($0)); }, folder.c_str());
}

bool BrowserPage::DataFolderReady() {
    return EM_ASM_INT({ return Module.tessaroo.dataReady ? 1 : 0; }) != 0;
}

void BrowserPage::SyncDataFolder() {
    EM_ASM({ Module.tessaroo.syncData(); });
}

void BrowserPage::ChooseServer() {
    EM_ASM({ Module.tessaroo.chooseServer(); });
}

bool BrowserPage::ServerChosen() {
    return EM_ASM_INT({ return Module.tessaroo.serverChosen ? 1 : 0; }) != 0;
}

bool BrowserPage::ServedByServer() {
    return EM_ASM_INT({ return Module.tessaroo.servedByServer ? 1 : 0; }) != 0;
}

std::string BrowserPage::ServerParameter() {
    // The page first reports the length in UTF-8 bytes, then copies into a buffer one byte larger,
    // because stringToUTF8 also writes a terminator. The last resize drops that byte: "abc" gives
    // n = 3, a buffer of 4 and a result of 3.
    const int n = EM_ASM_INT({ return lengthBytesUTF8(String(Module.tessaroo.serverGiven)); });
    std::string out(static_cast<size_t>(n) + 1, '\0');
    EM_ASM({ stringToUTF8(String(Module.tessaroo.serverGiven), $0, $1); }, out.data(), n + 1);
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string BrowserPage::Origin() {
    const int n = EM_ASM_INT({ return lengthBytesUTF8(String(location.origin)); });
    std::string out(static_cast<size_t>(n) + 1, '\0');
    EM_ASM({ stringToUTF8(String(location.origin), $0, $1); }, out.data(), n + 1);
    out.resize(static_cast<size_t>(n));
    return out;
}

void BrowserPage::RunFrames(std::function<void(double nowSeconds)> frame) {
    FrameCallback() = std::move(frame);
    // 0 fps: the browser's animation frames; simulate_infinite_loop keeps main's stack objects alive.
    emscripten_set_main_loop(&OneFrame, 0, 1);
    __builtin_unreachable();
}

}  // namespace tess
