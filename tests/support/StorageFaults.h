#pragma once

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "support/FaultyVfs.h"

namespace tess::test {

// The folder and file a fault is applied to, and what applying it needed.
struct FaultPlace {
    FaultyVfs& vfs;
    std::filesystem::path folder;
    std::filesystem::path file;
    sqlite3* other = nullptr;  // another process's connection, for locks
};

// One way a healthy data file becomes impossible to write, and the way back. Where chmod cannot protect
// anything (running as root) the file layer plays the part instead, and says so on the test's output.
struct StorageFault {
    const char* name;
    std::function<void(FaultPlace&)> apply;
    std::function<void(FaultPlace&)> heal;
};

inline void PrintTo(const StorageFault& fault, std::ostream* out) {
    *out << fault.name;
}

namespace faults {

namespace fs = std::filesystem;

inline bool Writable(const fs::path& path) {
    return ::access(path.c_str(), W_OK) == 0;
}

inline void Note(const char* what) {
    std::cout << "[   NOTE   ] chmod does not protect " << what
              << " for this user (root?): the file layer refuses the writes instead\n";
}

inline void OtherConnection(FaultPlace& place, const char* sql) {
    if (sqlite3_open(place.file.c_str(), &place.other) != SQLITE_OK ||
        sqlite3_exec(place.other, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("cannot take the lock: ") + sqlite3_errmsg(place.other));
}

inline void CloseOther(FaultPlace& place) {
    if (!place.other) return;
    sqlite3_exec(place.other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(place.other);
    place.other = nullptr;
}

inline StorageFault FullDisk() {
    return {"FullDisk", [](FaultPlace& p) { p.vfs.Fail(FaultyVfs::FullDisk, SQLITE_FULL); },
            [](FaultPlace& p) { p.vfs.Heal(); }};
}

inline StorageFault IoError() {
    return {"IoError",
            [](FaultPlace& p) { p.vfs.Fail(FaultyVfs::Write | FaultyVfs::Sync | FaultyVfs::Truncate, SQLITE_IOERR_WRITE); },
            [](FaultPlace& p) { p.vfs.Heal(); }};
}

// A failing disk: reads fail too, so a write it refuses cannot even be kept in a copy in memory.
inline StorageFault FailingDisk() {
    return {"FailingDisk",
            [](FaultPlace& p) {
                p.vfs.Fail(FaultyVfs::FullDisk | FaultyVfs::Read, SQLITE_IOERR);
            },
            [](FaultPlace& p) { p.vfs.Heal(); }};
}

inline StorageFault ReadOnlyFile() {
    return {"ReadOnlyFile",
            [](FaultPlace& p) {
                fs::permissions(p.file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
                if (!Writable(p.file)) return;
                fs::permissions(p.file, fs::perms::owner_read | fs::perms::owner_write);
                Note("a file");
                p.vfs.SetReadOnlyFiles(true, std::filesystem::absolute(p.file).string());
            },
            [](FaultPlace& p) {
                fs::permissions(p.file, fs::perms::owner_read | fs::perms::owner_write);
                p.vfs.Heal();
            }};
}

inline StorageFault ReadOnlyFolder() {
    return {"ReadOnlyFolder",
            [](FaultPlace& p) {
                fs::permissions(p.folder, fs::perms::owner_read | fs::perms::owner_exec);
                if (!Writable(p.folder)) return;
                fs::permissions(p.folder, fs::perms::owner_all);
                Note("a folder");
                p.vfs.SetReadOnlyFolder(true);
            },
            [](FaultPlace& p) {
                fs::permissions(p.folder, fs::perms::owner_all);
                p.vfs.Heal();
            }};
}

// Another copy of the game in the middle of a write.
inline StorageFault WriteLocked() {
    return {"WriteLocked", [](FaultPlace& p) { OtherConnection(p, "BEGIN IMMEDIATE"); }, CloseOther};
}

// Another program holding the file for itself: not even reading gets through.
inline StorageFault Locked() {
    return {"Locked",
            [](FaultPlace& p) { OtherConnection(p, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT"); },
            CloseOther};
}

// Every fault that can meet the game as it starts; those among them that stop a file from being opened
// for writing at all; and those that can also strike a file already open.
inline std::vector<StorageFault> AtStart() {
    return {FullDisk(), IoError(), ReadOnlyFile(), ReadOnlyFolder(), WriteLocked(), Locked()};
}
inline std::vector<StorageFault> AtOpening() {
    return {FullDisk(), ReadOnlyFile(), ReadOnlyFolder(), Locked()};
}
inline std::vector<StorageFault> MidRun() {
    return {FullDisk(), IoError(), WriteLocked()};
}

// Files beside `file` that a setting-aside would have made.
inline std::vector<std::string> SetAside(const fs::path& file) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().find(".corrupt") != std::string::npos)
            found.push_back(entry.path().filename().string());
    return found;
}

}  // namespace faults

}  // namespace tess::test
