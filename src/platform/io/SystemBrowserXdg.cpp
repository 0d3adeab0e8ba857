// SystemBrowser on the desktop: the address goes to xdg-open as its single argument, no shell.
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "platform/core/Log.h"
#include "platform/io/SystemBrowser.h"

extern char** environ;

namespace tess {

bool SystemBrowser::Launch(const std::string& url) {
    char program[] = "xdg-open";
    std::string arg = url;
    char* argv[] = {program, arg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) {
        Log::Error("could not start the browser for " + url);
        return false;
    }
    // xdg-open hands the address over and exits; reap it off the main thread so no zombie is left.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    Log::Info("opened " + url);
    return true;
}

}  // namespace tess
