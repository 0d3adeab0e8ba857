#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include <boost/beast/core/file.hpp>

namespace tess::server {

// The web game's files under one folder. A request path is split into names; "..", a backslash or an
// unreadable name refuses it outright instead of being resolved, and what the names lead to (symlinks
// followed) must still lie inside the folder. The folder is resolved again for every request, so a
// deployment can swap a symlinked release folder under a running server.
class StaticSite {
public:
    enum class Outcome { Found, NotFound, TooLarge };
    struct Lookup {
        Outcome outcome = Outcome::NotFound;
        boost::beast::file file;  // open for reading when found
        std::uint64_t size = 0;
        std::string_view contentType;
    };

    static constexpr std::uint64_t kMaxFileBytes = std::uint64_t{64} << 20;

    explicit StaticSite(std::filesystem::path root, std::uint64_t maxFileBytes = kMaxFileBytes);

    // `path` is the decoded request path ("/" and folders serve their index.html).
    Lookup Open(std::string_view path) const;

private:
    std::filesystem::path root_;
    std::uint64_t maxFileBytes_;
};

}  // namespace tess::server
