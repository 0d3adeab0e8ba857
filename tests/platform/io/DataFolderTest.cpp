/*
 * Checks how the data folder is resolved: a given override first, then an absolute XDG_DATA_HOME,
 * then .local/share under HOME. The folder is created along the way, and a failure to do so is
 * logged while the path is still returned. The tests work in a temporary folder, with ScopedEnv
 * pointing the variables into it for as long as a scope lasts.
 */
#include "support/TempFolder.h"
#include "platform/io/DataFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/core/Log.h"

namespace fs = std::filesystem;

namespace tess {
namespace {

using test::TempFolder;


// Sets (or unsets, with nullopt) an environment variable for the scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // Copied before the variable changes. An empty optional means it was unset, so the
        // destructor removes it instead of leaving an empty value.
        if (const char* old = getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept and the destructor reads it again, so the name must outlive the
    // scope; the tests pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DataFolder, OverrideWinsAndIsCreated) {
    TempFolder temp;
    // Gives the override a rival that would otherwise be used.
    ScopedEnv xdg("XDG_DATA_HOME", (temp.Path() / "xdg").string());
    const fs::path wanted = temp.Path() / "nested" / "data";

    const fs::path folder = DataFolder::Resolve(wanted);
    EXPECT_EQ(folder, wanted);
    EXPECT_TRUE(fs::is_directory(wanted));
    EXPECT_EQ(DataFolder::PreferencesFile(folder), wanted / "preferences.db");
}

TEST(DataFolder, XdgDataHomeIsUsedWhenSet) {
    TempFolder temp;
    ScopedEnv home("HOME", (temp.Path() / "home").string());
    ScopedEnv xdg("XDG_DATA_HOME", (temp.Path() / "xdg").string());

    const fs::path folder = DataFolder::Resolve(std::nullopt);
    EXPECT_EQ(folder, temp.Path() / "xdg" / "tessaroo");
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST(DataFolder, HomeIsUsedWhenXdgDataHomeIsUnsetOrRelative) {
    TempFolder temp;
    ScopedEnv home("HOME", (temp.Path() / "home").string());
    const fs::path expected = temp.Path() / "home" / ".local" / "share" / "tessaroo";
    {
        ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
        EXPECT_EQ(DataFolder::Resolve(std::nullopt), expected);
        EXPECT_TRUE(fs::is_directory(expected));
    }
    {
        // A relative value counts as unset, so the result is the same folder under HOME.
        ScopedEnv xdg("XDG_DATA_HOME", "relative/data");
        EXPECT_EQ(DataFolder::Resolve(std::nullopt), expected);
    }
}

TEST(DataFolder, FolderThatCannotBeCreatedIsLogged) {
    TempFolder temp;
    // A regular file as parent makes creation fail whatever the user's permissions.
    std::ofstream(temp.Path() / "file") << "in the way";
    const fs::path wanted = temp.Path() / "file" / "data";

    LogCapture log;
    EXPECT_EQ(DataFolder::Resolve(wanted), wanted);
    EXPECT_TRUE(log.ContainsError(wanted.string()));
}

}  // namespace
}  // namespace tess
