#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace tess {

// A lock file beside the match database, held for as long as this copy of the game has the database
// open. A match names the lock of the copy that plays it, so another copy can tell a match under way
// from one whose copy is gone: the system lets go of the lock when a process ends, however it ends.
class OwnerLock {
public:
    // Creates and locks "<database>.owner-<pid>-<random>"; null when the folder takes no file.
    static std::unique_ptr<OwnerLock> Take(const std::filesystem::path& database);
    ~OwnerLock();
    OwnerLock(const OwnerLock&) = delete;
    OwnerLock& operator=(const OwnerLock&) = delete;

    // The file's name (not its path), as the records keep it.
    const std::string& Name() const { return name_; }

    // Whether a copy of the game still holds the lock `name` beside `database`. A name that is not one
    // this class makes (the records may have been edited) is never opened, and counts as gone.
    static bool Held(const std::filesystem::path& database, const std::string& name);
    // Removes a lock file that nobody holds.
    static void RemoveStale(const std::filesystem::path& database, const std::string& name);

private:
    OwnerLock(std::filesystem::path path, std::string name, int fd);
    static bool IsOwnName(const std::filesystem::path& database, const std::string& name);

    std::filesystem::path path_;
    std::string name_;
    int fd_ = -1;
};

}  // namespace tess
