// SystemBrowser in a browser page: the address opens in a new tab, cut off from this page (noopener),
// so the opened site cannot script the game. The rest is as on the desktop.
#include "platform/io/SystemBrowser.h"

#include <emscripten.h>

#include <cctype>

#include "platform/core/Log.h"
#include "platform/core/Trace.h"

namespace tess {

namespace {
std::function<bool(const std::string&)>& Launcher() {
    static std::function<bool(const std::string&)> launcher;
    return launcher;
}
bool launching = false;
}  // namespace

void SystemBrowser::SetLauncherForTests(std::function<bool(const std::string&)> launcher) {
    Launcher() = std::move(launcher);
}

bool SystemBrowser::IsOpenable(const std::string& url) {
    if (url.rfind("https://", 0) != 0 || url.size() <= 8 || url.size() > 2048) return false;
    for (unsigned char c : url)
        if (std::iscntrl(c) || std::isspace(c)) return false;
    return true;
}

void SystemBrowser::SetLaunching(bool on) { launching = on; }

bool SystemBrowser::Launching() { return launching; }

bool SystemBrowser::Open(const std::string& url) {
    if (!IsOpenable(url)) {
        Log::Error("refusing to open an address that is not a plain https address: " + url.substr(0, 200));
        return false;
    }
    Trace::Emit("open_url", {{"url", url}});
    if (Launcher()) return Launcher()(url);
    if (!launching) {
        Log::Info("no window: not opening " + url);
        return true;
    }
    // The address is handed over as a string value, never pasted into script text.
    EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, url.c_str());
    Log::Info("opened " + url);
    return true;
}

}  // namespace tess
