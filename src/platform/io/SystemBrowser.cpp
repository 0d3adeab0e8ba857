#include "platform/io/SystemBrowser.h"

#include <cctype>

#include "platform/core/Log.h"
#include "platform/core/ServiceContext.h"
#include "platform/core/Trace.h"

namespace tess {

namespace {
std::function<bool(const std::string&)>& Launcher() {
    static std::function<bool(const std::string&)> launcher;
    return launcher;
}
}  // namespace

void SystemBrowser::SetLauncherForTests(std::function<bool(const std::string&)> launcher) {
    Launcher() = std::move(launcher);
}

bool SystemBrowser::IsOpenable(const std::string& url) {
    // The scheme must be lower case, and the bare scheme is 8 characters long, so something has to
    // follow it.
    if (url.rfind("https://", 0) != 0 || url.size() <= 8 || url.size() > 2048) return false;
    // Unsigned, because the cctype functions are undefined for the negative values a signed char
    // can hold.
    for (unsigned char c : url)
        if (std::iscntrl(c) || std::isspace(c)) return false;
    return true;
}

namespace {
bool launching = false;
}  // namespace

void SystemBrowser::SetLaunching(bool on) { launching = on; }

bool SystemBrowser::Launching() { return launching; }

bool SystemBrowser::Open(const std::string& url) {
    if (!IsOpenable(url)) {
        Log::Error("refusing to open an address that is not a plain https address: " + url.substr(0, 200));
        return false;
    }
    // Traced either way, so a windowed run and its headless replay tell the same story.
    Trace::Emit("open_url", {{"url", url}});
    if (Launcher()) return Launcher()(url);
    if (!launching) {
        Log::Info("no window: not opening " + url);
        return true;
    }
    return Launch(url);
}

namespace {
// No browser is started for a run that did not open a window, nor through a launcher an earlier run
// installed.
[[maybe_unused]] const bool resets = ServiceContext::OnReset([] {
    Launcher() = nullptr;
    launching = false;
});
}  // namespace

}  // namespace tess
