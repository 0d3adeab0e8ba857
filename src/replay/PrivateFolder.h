#pragma once

#include <filesystem>
#include <string>

namespace tess {

// A fresh folder under the system temp dir that only this user can enter (mkdtemp: made atomically,
// mode 0700, never an existing folder or link), removed with everything in it when this goes.
class PrivateFolder {
public:
    // Throws std::runtime_error when no folder can be made.
    explicit PrivateFolder(const std::string& prefix);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Writes a new file in the folder; false when it exists already or cannot be written whole.
    bool WriteNew(const std::string& name, const std::string& text) const;

private:
    std::filesystem::path path_;
};

}  // namespace tess
