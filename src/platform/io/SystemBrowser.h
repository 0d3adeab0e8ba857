#pragma once

#include <functional>
#include <string>

namespace tess {

// Opens a web address in the player's browser. Only https addresses are opened, and the browser is
// started directly with the address as its single argument (no shell), so nothing in an address can
// become a command.
class SystemBrowser {
public:
    static bool IsOpenable(const std::string& url);
    static bool Open(const std::string& url);
    // Tests put a recorder in place of the browser (it sees only addresses that pass IsOpenable);
    // an empty function restores the browser.
    static void SetLauncherForTests(std::function<bool(const std::string&)> launcher);
};

}  // namespace tess
