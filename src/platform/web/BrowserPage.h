#pragma once

#include <functional>
#include <string>

namespace tess {

// What the game needs from the browser page it runs in: a data folder that outlives the page (an
// IndexedDB-backed file system, written back after every change), and a frame loop driven by the
// browser's animation frames.
class BrowserPage {
public:
    // Mounts the persistent file system at folder and starts reading the stored files back into it;
    // DataFolderReady() turns true once they are there (or the browser keeps no storage, in which case
    // the folder works for this visit only).
    static void MountDataFolder(const std::string& folder);
    static bool DataFolderReady();
    // Writes changed files back to IndexedDB; only one write-back runs at a time, and changes made
    // meanwhile are written by the next one. Cheap when nothing changed.
    static void SyncDataFolder();

    // Starts finding out which tournament server the page plays on; ServerChosen() turns true once
    // that is known. ServerParameter() is the page's `server` address parameter (empty when none);
    // ServedByServer() whether the page came from a tessaroo-server; Origin() is location.origin.
    static void ChooseServer();
    static bool ServerChosen();
    static std::string ServerParameter();
    static bool ServedByServer();
    static std::string Origin();

    // Runs frame(nowSeconds) once per animation frame, for the life of the page; never returns.
    [[noreturn]] static void RunFrames(std::function<void(double nowSeconds)> frame);
};

}  // namespace tess
