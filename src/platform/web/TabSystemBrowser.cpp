// SystemBrowser in a browser page: the address opens in a new tab, cut off from this page (noopener),
// so the opened site cannot script the game. The checks and the trace are shared
// with the desktop (platform/io/SystemBrowser.cpp).
#include "platform/io/SystemBrowser.h"

#include <emscripten.h>

#include "platform/core/Log.h"

namespace tess {

bool SystemBrowser::Launch(const std::string& url) {
    // The address is handed over as a string value, never pasted into script text.
    EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, url.c_str());
    Log::Info("opened " + url);
    return true;
}

}  // namespace tess
