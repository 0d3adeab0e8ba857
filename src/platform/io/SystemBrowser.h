#pragma once

#include <functional>
#include <string>

namespace tess {

// Opens a web address in the player's browser. Only https addresses are opened, and the browser is
// started directly with the address as its single argument (no shell), so nothing in an address can
// become a command. Only a game with a window starts a browser; without one (headless, control,
// replays, tests) the address is logged and traced instead.
class SystemBrowser {
public:
    static bool IsOpenable(const std::string& url);
    // True when the address was handled: opened, or (without a window) logged.
    static bool Open(const std::string& url);
    // The windowed game turns this on; off by default.
    static void SetLaunching(bool launching);
    static bool Launching();
    // Tests put a recorder in place of the browser (it sees only addresses that pass IsOpenable);
    // an empty function restores the browser.
    static void SetLauncherForTests(std::function<bool(const std::string&)> launcher);

private:
    // Shows a checked address: the desktop starts xdg-open (SystemBrowserXdg.cpp), a browser page opens
    // a new tab (platform/web/TabSystemBrowser.cpp).
    static bool Launch(const std::string& url);
};

}  // namespace tess
